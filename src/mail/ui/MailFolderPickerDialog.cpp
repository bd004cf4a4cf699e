/*
 * Shows the folders of a mail account as a tree and hands back the full mailbox name of the chosen
 * node. Showing the window starts a short timer, whose handler calls LoadFolders and lets
 * addFolders build the tree and select InitialFolder. FormCloseQuery then checks the selection
 * before OK may close the window. A new folder goes through NewFolder and the same load again.
 * AllowInbox, InitialFolder and the account must be set before the dialog runs, because the load
 * and the check read them.
 */
#include "mail/ui/MailFolderPickerDialog.h"

#include "mail/MailAccount.h"
#include "mail/MailStore.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/ImapClient.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"

#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

// Both roles sit on column 0. The visible text may be just the last part of a mailbox name, so the
// full name is kept here and the selection is read from it; the account node has none.
const int kFolderRole = Qt::UserRole;
const int kSelectableRole = Qt::UserRole + 1;

// INBOX is recognised by its name, the other special folders by their special-use attribute; the
// first match wins, and a plain folder icon is the fallback.
QIcon FolderIcon(const ImapMailbox &box)
{
    QStyle *style = QApplication::style();
    const QString use = box.SpecialUse();
    if (box.Name == QStringLiteral("INBOX"))
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    if (use == QStringLiteral("\\Trash"))
        return style->standardIcon(QStyle::SP_TrashIcon);
    if (use == QStringLiteral("\\Sent"))
        return style->standardIcon(QStyle::SP_ArrowForward);
    if (use == QStringLiteral("\\Drafts"))
        return style->standardIcon(QStyle::SP_FileIcon);
    if (use == QStringLiteral("\\Junk"))
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    return style->standardIcon(QStyle::SP_DirIcon);
}

// "user@server", the account's node.
QString AccountText(const ImapServerSettings &account)
{
    return account.UserName.isEmpty() ? account.Server : account.UserName + QLatin1Char('@') + account.Server;
}

} // namespace

MailFolderPickerDialog::MailFolderPickerDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgGetOLFolder"));
    setWindowTitle(QStringLiteral("Select Mail Account Folder"));
    // Wide enough for the caption in a window manager's title bar.
    resize(440, 400);

    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);

    lblLoadError = new QLabel(this);
    lblLoadError->setObjectName(QStringLiteral("lblLoadError"));
    lblLoadError->setWordWrap(true);
    // Error texts are shown here, and plain text keeps characters that look like markup from being
    // rendered.
    lblLoadError->setTextFormat(Qt::PlainText);
    lblLoadError->setContentsMargins(0, 6, 0, 2);
    lblLoadError->hide();

    trvOutlookFolders = new QTreeWidget(this);
    trvOutlookFolders->setObjectName(QStringLiteral("trvOutlookFolders"));
    trvOutlookFolders->setHeaderHidden(true);
    trvOutlookFolders->setRootIsDecorated(true);
    trvOutlookFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvOutlookFolders->setSelectionMode(QAbstractItemView::SingleSelection);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnNewFolder = new QPushButton(QStringLiteral("New Folder..."), this);
    btnNewFolder->setObjectName(QStringLiteral("btnNewFolder"));
    btnNewFolder->setToolTip(QStringLiteral("Creates a new sub-folder of the currently selected folder"));

    tmrLoadFolders = new QTimer(this);
    tmrLoadFolders->setObjectName(QStringLiteral("tmrLoadFolders"));
    // The short wait lets the window come up before the load, which runs in the user interface
    // thread and holds it until the folders are read.
    tmrLoadFolders->setInterval(10);
    tmrLoadFolders->setSingleShot(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNewFolder);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblLoadError);
    layout->addWidget(trvOutlookFolders, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnNewFolder, &QPushButton::clicked, this, &MailFolderPickerDialog::btnNewFolderClick);
    connect(tmrLoadFolders, &QTimer::timeout, this, &MailFolderPickerDialog::tmrLoadFoldersTimer);
    // A double click on a folder ends the dialog as OK does. The account node has no parent, so
    // there it only opens or closes the branch.
    connect(trvOutlookFolders, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            done(mrOK);
    });

    // Sets LoadFolders, NewFolder and AccountTitle to the Options' account, so the dialog works as
    // built; a caller may replace them before showing it.
    UseAccount(Options().ImapServer);
}

// The account is captured by value in both functions, so they keep working when the caller's
// settings change or go away. Loading, creating and the title are switched together, which keeps a
// new folder from landing in another account than the one shown.
void MailFolderPickerDialog::UseAccount(const ImapServerSettings &Account)
{
    LoadFolders = [Account] {
        ImapStore store;
        store.Open(Account);
        const QList<ImapMailbox> folders = store.Folders();
        store.Close();
        return folders;
    };
    NewFolder = [Account](const QString &parent, const QString &name) {
        return CreateMailAccountFolder(Account, parent, name, false, true);
    };
    AccountTitle = AccountText(Account);
}

void MailFolderPickerDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    // Showing the window again does not read the folders a second time.
    if (!m_loaded)
        tmrLoadFolders->start();
}

void MailFolderPickerDialog::addFolders(const QList<ImapMailbox> &folders)
{
    // Clearing deletes the items of an earlier load, m_root among them, so no item pointer may be
    // kept across a reload.
    trvOutlookFolders->clear();
    m_root = new QTreeWidgetItem(trvOutlookFolders, {AccountTitle.isEmpty() ? QStringLiteral("Mail account")
                                                                            : AccountTitle});
    m_root->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
    m_root->setData(0, kSelectableRole, false);
    // Finds the node of a full mailbox name, for hanging children under their parents and for the
    // first selection.
    QHash<QString, QTreeWidgetItem *> nodes;
    // Parents first: a name's parent is the part before its last delimiter.
    QList<ImapMailbox> sorted = folders;
    // Sorting by length is enough, since a parent's name is a shorter prefix of its child's:
    // "Work" (4) comes before "Work/2024" (9). The order within one length does not matter here,
    // as the children are sorted again below.
    std::sort(sorted.begin(), sorted.end(),
              [](const ImapMailbox &a, const ImapMailbox &b) { return a.Name.size() < b.Name.size(); });
    for (const ImapMailbox &box : std::as_const(sorted)) {
        // A mailbox the server marks as non-existent gets no node; its children then find no
        // parent and go under the account node with their full names.
        if (box.Flags.contains(QStringLiteral("\\NonExistent"), Qt::CaseInsensitive))
            continue;
        QTreeWidgetItem *parent = m_root;
        QString text = box.Name;
        if (!box.Delimiter.isNull()) {
            const int cut = box.Name.lastIndexOf(box.Delimiter);
            // With "/" as delimiter, "Work/2024" is cut at 4 and becomes "2024" under "Work". When
            // "Work" has no node, it stays "Work/2024" under the account. A delimiter at the very
            // start names no parent and is left in the text.
            if (cut > 0) {
                parent = nodes.value(box.Name.left(cut), m_root);
                text = parent == m_root ? box.Name : box.Name.mid(cut + 1);
            }
        }
        // Only the visible text changes; the role below keeps "INBOX", which the sort and
        // FormCloseQuery compare with.
        if (box.Name == QStringLiteral("INBOX"))
            text = QStringLiteral("Inbox");
        auto *item = new QTreeWidgetItem(parent, {text});
        item->setIcon(0, FolderIcon(box));
        item->setData(0, kFolderRole, box.Name);
        // A mailbox that cannot be selected still gets a node, because it may hold others;
        // FormCloseQuery turns it down.
        item->setData(0, kSelectableRole, box.Selectable());
        nodes.insert(box.Name, item);
    }
    // The folder the box names, found as a move finds it; a name written in
    // another case than the account's still finds its one folder.
    QString initial = FindFolderIn(folders, InitialFolder);
    if (initial.isEmpty()) {
        QStringList sameButCase;
        for (const ImapMailbox &box : folders)
            if (box.Name.compare(InitialFolder.trimmed(), Qt::CaseInsensitive) == 0)
                sameButCase << box.Name;
        // Only a single match counts. With both "work" and "Work" in the account, "WORK" could
        // mean either, so nothing is selected.
        if (sameButCase.size() == 1)
            initial = sameButCase.first();
    }
    // Null when nothing was found. The pointer stays good through the sort below, which detaches
    // the items and puts them back without deleting them.
    QTreeWidgetItem *select = nodes.value(initial);
    // Children in the order of their names as the user's language sorts
    // them ("Ärger" beside "Angebote", not after "Trash"), without regard to
    // case; the account's INBOX first.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A std::function, because the lambda has to call itself for the deeper levels.
    std::function<void(QTreeWidgetItem *)> sortChildren = [&](QTreeWidgetItem *node) {
        QList<QTreeWidgetItem *> children = node->takeChildren();
        std::sort(children.begin(), children.end(), [&collator](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            const bool ai = a->data(0, kFolderRole).toString() == QStringLiteral("INBOX");
            const bool bi = b->data(0, kFolderRole).toString() == QStringLiteral("INBOX");
            // Decides only when exactly one of the two is INBOX; otherwise the texts do, which
            // keeps the order consistent for std::sort.
            if (ai != bi)
                return ai;
            const int order = collator.compare(a->text(0), b->text(0));
            // Names the same but for case still come in one order.
            return order != 0 ? order < 0 : a->text(0) < b->text(0);
        });
        node->addChildren(children);
        for (QTreeWidgetItem *child : std::as_const(children))
            sortChildren(child);
    };
    sortChildren(m_root);
    // Expanding and selecting come after the sort, since that takes the items out of the tree for
    // a while and the view forgets their state.
    m_root->setExpanded(true);
    if (select) {
        // Opens the branches from the parent up to the account node, so the selected folder is
        // visible.
        for (QTreeWidgetItem *p = select->parent(); p; p = p->parent())
            p->setExpanded(true);
        trvOutlookFolders->setCurrentItem(select);
        trvOutlookFolders->scrollToItem(select);
    }
}

// Runs from the timer and directly after a folder was created. Exceptions derived from
// std::exception end here: they are logged, shown in the label and told in a message, and the
// dialog stays open.
void MailFolderPickerDialog::tmrLoadFoldersTimer()
{
    tmrLoadFolders->stop();
    // Set before the load, so a failed one is not repeated by the next show event.
    m_loaded = true;
    Hourglass hourglass = ShowHourglass();
    Log(Routine("AddFoldersToOutlookTreeView"), QStringLiteral("Start"));
    try {
        // LoadFolders finishes before addFolders clears the tree, so when it raises, the folders
        // read earlier stay in place. Without a function the tree holds just the account node.
        addFolders(LoadFolders ? LoadFolders() : QList<ImapMailbox>());
        lblLoadError->hide();
    } catch (const std::exception &e) {
        LogError(Routine("AddFoldersToOutlookTreeView"), e);
        // The window says why its tree is empty (or not read again), also
        // once the message is gone. A certificate the user did not trust was
        // the user's choice, told plainly; anything else is an error.
        const auto *imap = dynamic_cast<const EImapError *>(&e);
        if (imap && imap->kind() == EImapError::CertificateDeclined) {
            const QString text = QStringLiteral("The folders of your mail account were not read: you did not trust "
                                                "the certificate of its IMAP server.");
            lblLoadError->setText(text);
            lblLoadError->show();
            // The hourglass ends before the message, which waits for the user.
            hourglass.reset();
            Services().prompter->Message(text, MsgKind::Information, mbOK);
        } else {
            lblLoadError->setText(QStringLiteral("The folders of your mail account could not be read: ") +
                                  ErrorText(e));
            lblLoadError->show();
            hourglass.reset();
            Services().prompter->Message(
                QStringLiteral("An error was encountered while reading the folders of your mail account: ") +
                    QStringLiteral("\r\n\r\n") + ErrorText(e),
                MsgKind::Warning, mbOK);
        }
    }
    Log(Routine("AddFoldersToOutlookTreeView"), QStringLiteral("End"));
}

// Empty for the account node too, not just for no selection; btnNewFolderClick passes that on as
// the parent of a folder at the top.
QString MailFolderPickerDialog::SelectedFolder() const
{
    const QTreeWidgetItem *item = trvOutlookFolders->currentItem();
    return item ? item->data(0, kFolderRole).toString() : QString();
}

bool MailFolderPickerDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    // Only OK is checked. It needs a node that is selected, is not the account itself (which has
    // no parent) and stands for a selectable mailbox.
    const QTreeWidgetItem *item = trvOutlookFolders->currentItem();
    if (!item || !item->parent() || !item->data(0, kSelectableRole).toBool()) {
        Services().prompter->Message(QStringLiteral("Select a message folder."), MsgKind::Information, mbOK);
        return false;
    }
    if (!AllowInbox && SelectedFolder() == QStringLiteral("INBOX")) {
        Services().prompter->Message(QStringLiteral("You cannot select the Inbox.  Choose a different folder."),
                                     MsgKind::Information, mbOK);
        return false;
    }
    return true;
}

void MailFolderPickerDialog::btnNewFolderClick()
{
    // Under the selected folder, or at the top of the account when the
    // account's own node is selected.
    const QTreeWidgetItem *item = trvOutlookFolders->currentItem();
    if (!item) {
        Services().prompter->Message(QStringLiteral("Select a message folder."), MsgKind::Information, mbOK);
        return;
    }
    QString name;
    if (!Services().prompter->InputQuery(QStringLiteral("Create Mail Account Folder"),
                                         QStringLiteral("Specify the name of your new mail account folder"), name) ||
        name.trimmed().isEmpty())
        return;
    // An empty name means that nothing was created; the tree then stays as it is.
    const QString created = NewFolder ? NewFolder(SelectedFolder(), name.trimmed()) : QString();
    if (created.isEmpty())
        return;
    // The reload selects InitialFolder, so the new folder is the current one afterwards and a
    // plain OK returns it. The item read above is deleted by this reload and must not be used
    // after it.
    InitialFolder = created;
    tmrLoadFoldersTimer();
}

bool SelectMailAccountFolderDialog(const QString &Heading, QString &FolderText, QString &FolderName, bool AllowInbox,
                               QWidget *Parent, const ImapServerSettings *Account)
{
    MailFolderPickerDialog dlg(Parent);
    if (Account)
        dlg.UseAccount(*Account);
    // All of this is set before exec, because the folders are loaded once the window shows.
    // FolderText goes in as the folder to select and is changed only after OK.
    dlg.lblHeading->setText(Heading);
    dlg.AllowInbox = AllowInbox;
    dlg.InitialFolder = FolderText;
    if (dlg.exec() != mrOK)
        return false;
    FolderText = dlg.SelectedFolder();
    // The node's text can differ from the mailbox name: "Work/2024" gives "2024", and INBOX gives
    // "Inbox".
    FolderName = dlg.trvOutlookFolders->currentItem() ? dlg.trvOutlookFolders->currentItem()->text(0) : QString();
    return true;
}
