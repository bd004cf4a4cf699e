// "Select Mail Account Folder" driven as a user would: the account's folders as a
// tree, the refusals of OK, and a new folder under the selected one or at the
// top of the account.

#include "ScriptedImapServer.h"
#include "ScriptedPrompter.h"
#include "KeptScreenshot.h"
#include "TestUtil.h"
#include "WaitFor.h"
#include "mail/ui/MailFolderPicker.h"
#include "mail/ui/MailFolderPickerDialog.h"
#include "platform/ImapClient.h"
#include "shared/MailRecords.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Builds a mailbox as a server listing would give it, with "/" as the hierarchy delimiter, so
// "Done/2024" means 2024 below Done. The flags are the listing's attributes and default to none.
ImapMailbox Box(const QString &name, QStringList flags = {})
{
    ImapMailbox b;
    b.Name = name;
    b.Delimiter = QLatin1Char('/');
    b.Flags = flags;
    return b;
}

// Searches every level of the tree, not just the top, for an item whose text matches in full, and
// returns the first hit or null. Items carry only the last part of a folder's path, so a name used
// at two levels would be ambiguous here.
QTreeWidgetItem *Find(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// Lists the direct children only, in display order, so a comparison checks both nesting and
// sorting. The node is dereferenced unchecked: a Find passed straight in has to have matched.
QStringList Texts(QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

} // namespace

// One dialog goes through the whole sequence, and each step starts from the selection and the
// folders the previous one left. Reordering the steps changes the expected lists.
TEST(MailFolderPickerDialog, TreeRefusalsAndNewFolder)
{
    // The prompter is never handed to the dialog, yet it answers its questions and records its
    // messages, so it has to exist before the dialog does anything.
    ScriptedPrompter prompter;
    // The order is deliberately unsorted, and "Done/2024" comes before its parent "Done", so the
    // tree can rely neither on sorted input nor on parents arriving first.
    QList<ImapMailbox> folders = {Box(QStringLiteral("zeta")),
                                   Box(QStringLiteral("Done/2024")),
                                   Box(QStringLiteral("Trash"), {QStringLiteral("\\Trash")}),
                                   Box(QStringLiteral("INBOX")),
                                   Box(QStringLiteral("Done"), {QStringLiteral("\\HasChildren")}),
                                   Box(QStringLiteral("Archive"), {QStringLiteral("\\Noselect")})};
    QStringList created;

    MailFolderPickerDialog dlg;
    dlg.AccountTitle = QStringLiteral("alice@mail.example");
    // Captured by reference: a folder that NewFolder appends to the list turns up the next time
    // the dialog reads the folders.
    dlg.LoadFolders = [&] { return folders; };
    // Stands in for the account: an empty parent means the top level, otherwise the path is joined
    // with the delimiter Box uses. The returned full name is the one the dialog is later expected
    // to have selected, as in "Done/Invoices".
    dlg.NewFolder = [&](const QString &parent, const QString &name) {
        const QString full = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
        created << full;
        folders << Box(full);
        return full;
    };
    dlg.lblHeading->setText(QStringLiteral("Select a mail account folder to move the original message"));
    dlg.AllowInbox = false;
    // Needs to be set before the load below, which is where the initial selection is made.
    dlg.InitialFolder = QStringLiteral("Done/2024");
    dlg.show();
    // Runs the load step directly, so the tree is filled on return without waiting for the event
    // loop.
    dlg.tmrLoadFoldersTimer();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Select Mail Account Folder"));

    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("trvOutlookFolders"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("alice@mail.example"));
    // INBOX is shown as "Inbox" and leads the list. The others follow alphabetically without
    // regard to case, which puts "zeta" last although it was supplied first.
    EXPECT_EQ(Texts(root), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Archive"), QStringLiteral("Done"),
                                        QStringLiteral("Trash"), QStringLiteral("zeta")}));
    EXPECT_EQ(Texts(Find(tree, QStringLiteral("Done"))), QStringList{QStringLiteral("2024")});
    // The initial folder is selected.
    EXPECT_EQ(dlg.SelectedFolder(), QStringLiteral("Done/2024"));
    KeepScreenshot(&dlg, QStringLiteral("m1-folder-picker"));

    auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOK"));
    // The account's own node is not a folder, and Archive carries \Noselect, so both get the same
    // message. Inbox has its own message because AllowInbox is false.
    const struct {
        QString node;
        QString message;
    } refused[] = {
        {QStringLiteral("alice@mail.example"), QStringLiteral("Select a message folder.")},
        {QStringLiteral("Archive"), QStringLiteral("Select a message folder.")},
        {QStringLiteral("Inbox"), QStringLiteral("You cannot select the Inbox.  Choose a different folder.")},
    };
    for (const auto &c : refused) {
        // Drops the previous case's message, so the comparison below sees only what this click
        // produced.
        prompter.clear();
        tree->setCurrentItem(Find(tree, c.node));
        ok->click();
        EXPECT_TRUE(dlg.isVisible()) << c.node.toStdString();
        EXPECT_EQ(prompter.messages(), QStringList{c.message}) << c.node.toStdString();
    }

    // A new sub-folder of Done: created, listed and selected.
    tree->setCurrentItem(Find(tree, QStringLiteral("Done")));
    // The answer has to be queued before the click, because the dialog asks for the name while the
    // click is being handled.
    prompter.answerText(QStringLiteral("Invoices"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnNewFolder"))->click();
    EXPECT_EQ(created, QStringList{QStringLiteral("Done/Invoices")});
    EXPECT_EQ(Texts(Find(tree, QStringLiteral("Done"))),
              (QStringList{QStringLiteral("2024"), QStringLiteral("Invoices")}));
    EXPECT_EQ(dlg.SelectedFolder(), QStringLiteral("Done/Invoices"));

    // With the account's own node selected (the tree was read again): a
    // folder at the top.
    root = tree->topLevelItem(0);
    tree->setCurrentItem(root);
    prompter.clear();
    prompter.answerText(QStringLiteral("Projects"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnNewFolder"))->click();
    // The question for the folder name does not count as a message, so an empty list means that
    // nothing was refused.
    EXPECT_EQ(prompter.messages(), QStringList()) << "no refusal";
    EXPECT_EQ(created, (QStringList{QStringLiteral("Done/Invoices"), QStringLiteral("Projects")}));
    root = tree->topLevelItem(0);
    EXPECT_EQ(Texts(root), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Archive"), QStringLiteral("Done"),
                                        QStringLiteral("Projects"), QStringLiteral("Trash"), QStringLiteral("zeta")}));
    EXPECT_EQ(dlg.SelectedFolder(), QStringLiteral("Projects"));
    KeepScreenshot(&dlg, QStringLiteral("m1-folder-picker-top-folder"));

    prompter.clear();
    // Projects is still selected from its creation. It is neither the Inbox nor \Noselect, so this
    // time OK closes the window.
    ok->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ModalResult(), mrOK);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// A folder the account already has: the server's refusal reaches the user as
// its words, without the timings some servers append to every answer.
TEST(MailFolderPickerDialog, NewFolderRefusedShowsTheServersWordsWithoutItsTimings)
{
    ScriptedPrompter prompter;
    ScriptedImapServer server;
    // Answers by the first word of the command, upper-cased so that its case does not matter. The
    // tagged line ends each reply, since it is what tells an IMAP client that the command is
    // complete.
    server.Reply = [](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        const QByteArray name = command.split(' ').value(0).toUpper();
        if (name == "LIST")
            return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\HasNoChildren) \"/\" Archive\r\n" + tag +
                    " OK List completed (0.001 + 0.000 secs).\r\n"};
        // CREATE is refused whatever the name, with a response code in brackets before the text
        // and a timing after it; neither may reach the user.
        if (name == "CREATE")
            return {tag + " NO [ALREADYEXISTS] Mailbox already exists (0.002 + 0.000 + 0.001 secs).\r\n"};
        return ScriptedImapServer::Ok(tag, "Done (0.001 secs).");
    };
    ImapServerSettings account;
    server.ServeAccount(account);

    MailFolderPickerDialog dlg;
    // Connects the dialog to a real IMAP conversation with the scripted server, in place of the
    // LoadFolders and NewFolder callbacks set by hand in the other tests.
    dlg.UseAccount(account);
    dlg.show();
    dlg.tmrLoadFoldersTimer();
    // The load has to be silent: the prompter is not cleared afterwards, so the single message
    // counted below can only come from the refused creation.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("trvOutlookFolders"));
    ASSERT_TRUE(tree && tree->topLevelItemCount() == 1);
    EXPECT_EQ(Texts(tree->topLevelItem(0)), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Archive")}));

    tree->setCurrentItem(tree->topLevelItem(0));
    prompter.answerText(QStringLiteral("Archive"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnNewFolder"))->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    // Only the beginning and the end of the message are compared; the part between them, where the
    // server is named, is left open.
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered creating the mail account folder, Archive: The IMAP server ")))
        << prompter.messages().first().toStdString();
    // The server's "[ALREADYEXISTS] Mailbox already exists (0.002 + 0.000 + 0.001 secs)." is
    // reduced to "Mailbox already exists.": the code and the timing go, the closing full stop
    // stays.
    EXPECT_TRUE(prompter.messages().first().endsWith(QStringLiteral(" refused: Mailbox already exists.")))
        << prompter.messages().first().toStdString();
    EXPECT_TRUE(dlg.isVisible());
}

// Folders that cannot be read: the message tells it, and the window keeps
// saying why its tree is empty; a later load that works takes the reason away.
TEST(MailFolderPickerDialog, AnEmptyTreeSaysWhy)
{
    ScriptedPrompter prompter;
    bool fail = true;
    MailFolderPickerDialog dlg;
    dlg.AccountTitle = QStringLiteral("alice@mail.example");
    // Reads the flag through a reference, so the same callback fails on the first load and works
    // on the second. The exception has to be caught inside the dialog's load step, or it would end
    // the test.
    dlg.LoadFolders = [&fail] {
        if (fail)
            throw EImapError(EImapError::ConnectFailed, QStringLiteral("Unable to reach the IMAP server mail.example:993"));
        return QList<ImapMailbox>{Box(QStringLiteral("INBOX"))};
    };
    dlg.NewFolder = [](const QString &, const QString &name) { return name; };
    dlg.lblHeading->setText(QStringLiteral("Select the mail account folder"));
    dlg.show();
    dlg.tmrLoadFoldersTimer();
    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("trvOutlookFolders"));
    auto *why = dlg.findChild<QLabel *>(QStringLiteral("lblLoadError"));
    ASSERT_TRUE(tree && why);
    // After a failed load not even the account's own node is shown.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // isHidden reports the label's own state, whether or not its window is on screen.
    EXPECT_FALSE(why->isHidden());
    EXPECT_EQ(why->text(), QStringLiteral("The folders of your mail account could not be read: Unable to reach the "
                                          "IMAP server mail.example:993"));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().endsWith(QStringLiteral("Unable to reach the IMAP server mail.example:993")));
    KeepScreenshot(&dlg, QStringLiteral("m1-folder-picker-unread"));

    fail = false;
    // The load step can be run again on an open dialog; success fills the tree and hides the
    // reason.
    dlg.tmrLoadFoldersTimer();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(why->isHidden());
}

// The picker opens on the folder its box names, found as a move finds it:
// at the top or deep down (its parents opened), "Inbox..." for "INBOX...",
// blanks around it or another case than the account's. An empty box opens
// on the Inbox; a folder the account lacks selects nothing. OK then keeps
// the account's own name of the folder.
TEST(MailFolderPickerDialog, OpensOnTheFolderTheBoxNames)
{
    ScriptedPrompter prompter;
    ScriptedImapServer server;
    // This account uses "." as its delimiter and keeps folders below INBOX. Zeta and zeta are two
    // separate folders, which makes a match that ignores case ambiguous.
    server.Reply = [](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (command.split(' ').value(0).toUpper() == "LIST")
            return {"* LIST (\\HasChildren) \".\" INBOX\r\n"
                    "* LIST (\\HasChildren) \".\" INBOX.Done\r\n"
                    "* LIST (\\HasNoChildren) \".\" INBOX.Done.2024\r\n"
                    "* LIST (\\HasNoChildren) \".\" Archive\r\n"
                    "* LIST (\\HasNoChildren) \".\" Zeta\r\n"
                    "* LIST (\\HasNoChildren) \".\" zeta\r\n" +
                    tag + " OK done\r\n"};
        return ScriptedImapServer::Ok(tag);
    };
    ImapServerSettings account;
    server.ServeAccount(account);
    // An exact name wins, so "zeta" is found although Zeta exists too. Failing that, case is
    // ignored if just one folder fits: "archive" finds Archive, while "ZETA" fits two and selects
    // nothing.
    const struct {
        const char *box;
        const char *selected;   // "" for none
    } cases[] = {
        {"Archive", "Archive"},
        {"INBOX.Done.2024", "INBOX.Done.2024"},
        {"Inbox.Done", "INBOX.Done"},
        {"  Archive ", "Archive"},
        {"archive", "Archive"},
        {"ZETA", ""},   // two folders differ from it in case alone
        {"zeta", "zeta"},
        {"", "INBOX"},
        {"inbox", "INBOX"},
        {"Gone", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        // Both start values fail the checks below, so a picker that never appeared cannot pass
        // unnoticed.
        QString selected = QStringLiteral("(not shown)");
        bool parentsOpen = false;
        // Has to be scheduled before SelectAccountFolder, which does not return until the picker
        // closes; the lambda runs inside the picker's own event loop. Its references stay valid
        // because the loop body is still waiting in that call.
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<MailFolderPickerDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            // The window reads the folders once it shows.
            ASSERT_TRUE(WaitFor([&] { return picker->trvOutlookFolders->topLevelItemCount() > 0; }));
            selected = picker->SelectedFolder();
            // Starts true and is cleared by any collapsed ancestor, up to the account's node. With
            // nothing selected there are no ancestors to check and it stays true.
            parentsOpen = true;
            if (QTreeWidgetItem *item = picker->trvOutlookFolders->currentItem())
                for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
                    parentsOpen = parentsOpen && p->isExpanded();
            if (QLatin1String(c.selected) == QLatin1String("INBOX.Done.2024"))
                KeepScreenshot(picker, QStringLiteral("folder_picker_opens_on_the_box_folder"));
            // OK is pressed only where a folder is expected to be selected; the other cases leave
            // through Cancel.
            if (*c.selected)
                picker->btnOK->click();
            // A refused OK leaves the window open.
            if (picker->isVisible())
                picker->btnCancel->click();
        });
        // Serves as input and output: OK replaces it with the account's own name, so "  Archive "
        // becomes "Archive" and an empty box becomes "INBOX". After Cancel it still holds the
        // box's text, such as "Gone".
        QString folder = QString::fromLatin1(c.box);
        MailFolderPicker picker;
        const bool chosen = picker.SelectAccountFolder(QStringLiteral("Select the mail account folder"), folder, true,
                                                       account);
        EXPECT_EQ(selected, QString::fromLatin1(c.selected));
        EXPECT_TRUE(parentsOpen);
        EXPECT_EQ(chosen, *c.selected != 0);
        EXPECT_EQ(folder, *c.selected ? QString::fromLatin1(c.selected) : QString::fromLatin1(c.box));
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    }
}

// The folders come in the order a reader expects, not that of their codes:
// "Ärger-Fälle" beside the other A's, lower and upper case mixed as one
// alphabet, at every level of the tree; the account's Inbox first.
TEST(MailFolderPickerDialog, FoldersAreSortedAsTheUserReadsThem)
{
    ScriptedPrompter prompter;
    // By character code the top level would read Beta, Sent, Trash, archiv, rger and then the name
    // with the umlaut, since capitals come before small letters and accented letters after both.
    // The input follows neither that order nor the expected one.
    const QList<ImapMailbox> folders = {Box(QStringLiteral("Trash"), {QStringLiteral("\\Trash")}),
                                        Box(QStringLiteral("rger")),
                                        Box(QStringLiteral("Sent"), {QStringLiteral("\\Sent")}),
                                        Box(QString::fromUtf8("\u00c4rger-F\u00e4lle"), {QStringLiteral("\\HasChildren")}),
                                        Box(QString::fromUtf8("\u00c4rger-F\u00e4lle/\u00dcbel")),
                                        Box(QString::fromUtf8("\u00c4rger-F\u00e4lle/offen")),
                                        Box(QString::fromUtf8("\u00c4rger-F\u00e4lle/Zu")),
                                        Box(QStringLiteral("archiv")),
                                        Box(QStringLiteral("INBOX")),
                                        Box(QStringLiteral("Beta"))};
    MailFolderPickerDialog dlg;
    dlg.LoadFolders = [&] { return folders; };
    dlg.show();
    dlg.tmrLoadFoldersTimer();
    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("trvOutlookFolders"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(Texts(root), (QStringList{QStringLiteral("Inbox"), QStringLiteral("archiv"),
                                        QString::fromUtf8("\u00c4rger-F\u00e4lle"), QStringLiteral("Beta"),
                                        QStringLiteral("rger"), QStringLiteral("Sent"), QStringLiteral("Trash")}));
    // By code the children would be Zu, offen, Übel; read as one alphabet, Übel sorts as a U,
    // between offen and Zu.
    EXPECT_EQ(Texts(Find(tree, QString::fromUtf8("\u00c4rger-F\u00e4lle"))),
              (QStringList{QStringLiteral("offen"), QString::fromUtf8("\u00dcbel"), QStringLiteral("Zu")}));
    // Opens every node so that the sorted children appear in the screenshot as well.
    tree->expandAll();
    KeepScreenshot(&dlg, QStringLiteral("m1-folder-picker-sorted"));
}
