#pragma once
// "Select Mail Account Folder": the folders of the user's mail account as a tree
// (the account on top, its mailboxes below by their hierarchy), returning the
// chosen mailbox name; "New Folder..." creates a sub-folder of the selected
// one, or a folder at the top when the account itself is selected.

#include "platform/ImapClient.h"
#include "shared/ui/DialogBase.h"

#include <functional>

struct ImapServerSettings;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class MailFolderPickerDialog : public DialogBase {
    Q_OBJECT
public:
    explicit MailFolderPickerDialog(QWidget *parent = nullptr);

    bool AllowInbox = true;
    QString InitialFolder;
    // Where the folders come from; by default the account of the Options.
    std::function<QList<ImapMailbox>()> LoadFolders;
    // Creates Name under Parent; the new folder's name, empty on failure
    // (shown by the routine). By default through the account.
    std::function<QString(const QString &Parent, const QString &Name)> NewFolder;
    // The title of the top node (the account).
    QString AccountTitle;
    // Shows the folders of Account instead of the Options' account.
    void UseAccount(const ImapServerSettings &Account);

    QLabel *lblHeading = nullptr;
    // Why the tree is empty: the folders could not be read.
    QLabel *lblLoadError = nullptr;
    QTreeWidget *trvOutlookFolders = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnNewFolder = nullptr;
    QTimer *tmrLoadFolders = nullptr;

    // The folder of the selected node (its mailbox name); empty for none.
    QString SelectedFolder() const;
    // Loads the tree now (the timer's work).
    void tmrLoadFoldersTimer();
    void btnNewFolderClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery(int result) override;

private:
    void addFolders(const QList<ImapMailbox> &folders);
    QTreeWidgetItem *m_root = nullptr;
    bool m_loaded = false;
};

// Shows the dialog; on OK FolderText receives the chosen folder and
// FolderName the node's text.
// Account: the account to show; nullptr for the Options' account.
bool SelectMailAccountFolderDialog(const QString &Heading, QString &FolderText, QString &FolderName, bool AllowInbox,
                               QWidget *Parent = nullptr, const ImapServerSettings *Account = nullptr);
