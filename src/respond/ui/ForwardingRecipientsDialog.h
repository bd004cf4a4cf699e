#pragma once
// "Specify Forwarding Recipients": one recipient, or several typed one a line
// and picked from the quick-forwarding list; also edits an entry of that list
// (EditMode), with a group name for several recipients.
#include "respond/ForwardRecipients.h"
#include "shared/ui/DialogBase.h"

#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QWidget;
class LinkLabel;
class GlyphButton;

class ForwardingRecipientsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ForwardingRecipientsDialog(QWidget *parent = nullptr);
    ~ForwardingRecipientsDialog() override;

    // Clears the selection and shows the recipients: one on the single tab,
    // several as checked quick entries and memo lines on the multiple tab;
    // none leaves the tab used last.
    void SetRecipients(const QStringList &Recipients);
    // The group name and the mode; in EditMode the group being edited is
    // taken out of the check list.
    void SetGroupNameAndMode(const QString &GroupName, bool EditMode);
    // The recipients of the current tab, sorted, each once.
    QStringList GetRecipients() const;
    QString GetGroupName() const;
    bool EditMode() const { return m_editMode; }
    // Clears both combos, the memo and every check.
    void ClearSelection();

    QTabWidget *pgcForward;
    QWidget *tabSingleRecipient, *tabMultipleRecipients;
    QWidget *pnlSingle, *pnlMultipleTop, *pnlMultipleBottom, *pnlBottom;
    QSplitter *splMultiple;
    QLabel *lblSingleRecipHeading, *lblSingleEmail, *lblSingleName, *lblOptional;
    QComboBox *edtSingleEmail, *edtSingleName;
    QCheckBox *chkAddAddressToQuickForward;
    QLabel *lblMultipleRecipHeading, *lblQuickForwardingRecipients, *lblGroupName;
    QPlainTextEdit *memMultipleEmails;
    QListWidget *cbxQuickForwardingRecipients;
    QCheckBox *chkAddGroupToQuickForward;
    QLineEdit *edtGroupName;
    LinkLabel *lnkEditQuickForward, *lnkClearSelection;
    QMenu *popEditQuickForward;
    QAction *pukAddQuickForward, *pukEditQuickForward, *pukDeleteQuickForward;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

    // The quick-forwarding entry an item of the check list stands for.
    static QString EntryText(const QListWidgetItem *item);

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool MultipleTabActive() const;
    void FillQuickForwardList(const QStringList &CheckedEntries);
    QStringList CheckedEntries() const;
    void TabChanged();
    void ApplyTabSize();
    void UpdateGroupNameState();
    void SingleEmailChanged(const QString &text);
    void SingleNameChanged(const QString &text);
    void FillFromRecent(QComboBox *combo, const QString &text);
    void AddQuickForward();
    void EditQuickForward();
    void DeleteQuickForward();

    bool m_editMode = false;
    bool m_filling = false;          // a combo is being filled from the other
    bool m_placed = false;           // the window was sized and centred once
    QString m_excludedGroup;         // the group being edited, kept out of the check list
    QList<RecentForwardRecipient> m_recent;
};

// Asks for the recipients of a forward; true on OK with List holding them.
bool AskForwardingRecipients(QStringList &List, QWidget *Parent = nullptr);
// Edits a forwarding text (an entry of the quick-forwarding list or a
// forward-to setting). False on Cancel (Text unchanged); otherwise whether the
// new Text is not empty.
bool EditForwardingRecipients(QString &Text, QWidget *Parent = nullptr);
