// The read-only message view and the View Message window over a test
// database: what they show of Inbox, History and Outbox records, read
// marking, embedded images, a hostile HTML message, and the window's
// commands and navigation through a message grid.
#include "HostilePage.h"
#include "KeptScreenshot.h"
#include "DataModuleFixture.h"
#include "EditorFrameFixture.h"
#include "FixedClock.h"
#include "data/FieldNames.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "mail/MailStore.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/Table.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/MessageViewWindow.h"
#include "shared/DatePeriods.h"
#include "shared/ui/UrlTextEdit.h"
#include "shared/ui/NoFocusListBox.h"
#include "shell/MessageCommands.h"
#include "RecordingMessageCommands.h"
#include "ScopedService.h"
#include "records/RecordDialogs.h"
#include "ScriptedRecordDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QDialog>
#include <QToolBar>
#include <QUrl>

namespace {

// Defaults describe a read, plain text message with no Cc, flag or attachments, so a test sets
// just the fields it checks. Add writes one of these into any of the three message tables.
struct Msg {
    QString subject = QStringLiteral("Order question");
    QString senderName = QStringLiteral("Ann Smith");
    QString sender = QStringLiteral("ann@example.com");
    // Recipients are stored one to a line with CRLF between them; the view shows the same list
    // joined with ", ".
    QString to = QStringLiteral("support@example.com\r\nsales@example.com");
    QString cc;
    QString body = QStringLiteral("Where is my order?");
    bool html = false;
    // Zero stands for no date: Add stores it as it is, and the view then shows the current day and
    // time instead.
    SerialDateTime date = 0;
    int status = 1;   // Inbox: 0 unread, 1 read, 3 pending
    // Zero means no due date, and Add then leaves PendingDueDate untouched.
    SerialDateTime due = 0;
    int flag = 0;
    int historyCode = 1;
    int internalId = 0;
    int attachmentSet = 0;
    QString header = QStringLiteral("X-Mailer: test");
};

Msg MsgWithSubject(const QString &subject)
{
    Msg m;
    m.subject = subject;
    return m;
}


// A message grid over a table's records in a fixed order, as the main
// window's grid would show them.
class FakeGrid : public MessageGridLink {
public:
    // Set by the owner before use; the methods that move through the rows go through this pointer
    // without a null check.
    Table *table = nullptr;
    QList<qint64> rows;
    // A position in rows, not a key. Tests set it directly to pretend that the user moved the
    // focus in the main window.
    int focused = 0;
    bool ShowsTable(const Table *t) const override { return t == table; }
    // A match also moves the table onto the record, so the caller can read it at once. The GotoKey
    // comes last in the chain, so a wrong table or an unfocused key leaves the table's position
    // alone.
    bool IsFocusedMessage(const Table *t, qint64 index) const override
    {
        return t == table && FocusedIndex() == index && table->GotoKey(index);
    }
    bool GotoNext() override { return Go(focused + 1); }
    bool GotoPrevious() override { return Go(focused - 1); }
    bool HasRows() const override { return !rows.isEmpty(); }
    QVector<qint64> RowKeys() const override { return QVector<qint64>(rows.begin(), rows.end()); }
    // An empty grid counts as both first and last: with focused at 0 and no rows, 0 <= 0 and 0 >=
    // -1 both hold, so neither direction is offered.
    bool FocusedIsFirst() const override { return focused <= 0; }
    bool FocusedIsLast() const override { return focused >= rows.size() - 1; }
    // Gives -1 when the focus lies outside the rows, as in an empty grid.
    qint64 FocusedIndex() const override { return rows.value(focused, -1); }
    int UISkin() const override { return 0; }
    void BeforeModalWindow() override {}
    void AfterModalWindow() override {}
    // Agrees to every overwrite, so a save in a test is not held up by a question from the grid.
    bool CheckOverwriteFile(const QString &) override { return true; }
    void Resync() override
    {
        // Records that left the table leave the grid.
        QList<qint64> left;
        // GotoKey serves as the test for existence here. It moves the table about while it looks,
        // which is why the table is put back on the focused row at the end.
        for (qint64 key : std::as_const(rows))
            if (table->GotoKey(key))
                left.append(key);
        rows = left;
        // The focus keeps its position rather than its key. If row 0 of three is removed it stays
        // 0 and now means the former second row; if row 2 is removed it drops from 2 to 1.
        focused = qBound(0, focused, int(rows.size()) - 1);
        if (!rows.isEmpty())
            table->GotoKey(rows.at(focused));
    }

private:
    // The bounds are checked before anything changes, so a step past either end returns false and
    // leaves both the focus and the table where they were.
    bool Go(int row)
    {
        if (row < 0 || row >= rows.size())
            return false;
        focused = row;
        return table->GotoKey(rows.at(row));
    }
};

class MessageViewTest : public DataModuleFixture {
protected:
    // The message grid a test puts in place of the program's.
    std::unique_ptr<ScopedService<MessageGridLink>> useGrid;
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // Deletion goes through without a question unless a test turns this on again.
        Options().ConfirmSingleItemDeletion = false;
        // With this off, an unread Inbox message is marked read as soon as it is shown; tests of
        // the delayed marking switch it on themselves.
        Options().chkOnlyProcessInboxUnread = false;
    }
    void TearDown() override
    {
        // Windows and the view go first, while the grid service and the database they work with
        // are still in place.
        for (MessageViewWindow *v : OpenMessageViews())
            delete v;
        // A test that deletes the view itself has to set the pointer to null, or this would delete
        // it a second time.
        delete view;
        // Objects released with deleteLater are destroyed now rather than in some later test,
        // after the fixture has closed the database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The grid may be a member of a derived fixture, which is destroyed before the members of
        // this class. Resetting the service here keeps it from holding a pointer to a grid that is
        // gone.
        useGrid.reset();
        DataModuleFixture::TearDown();
    }

    // Appends one record and leaves the table standing on it, so a test can go on with Edit
    // straight away. The returned key is what Load, GotoKey and the windows take.
    qint64 Add(Table *t, const Msg &m)
    {
        t->Append();
        // The three tables do not have to share all columns. Fields set through text and number
        // are skipped where the table lacks them; HTMLFormat and Date are set without asking and
        // so must exist in each table passed in.
        auto has = [&](const char *name) { return t->FindField(QString::fromLatin1(name)).IsValid(); };
        auto text = [&](const char *name, const QString &v) {
            if (has(name))
                t->FieldByName(QString::fromLatin1(name)).SetAsString(v);
        };
        auto number = [&](const char *name, qint64 v) {
            if (has(name))
                t->FieldByName(QString::fromLatin1(name)).SetAsInteger(v);
        };
        text("Subject", m.subject);
        text("SenderFullName", m.senderName);
        text("SenderEmail", m.sender);
        text("ToRecipients", m.to);
        text("CCRecipients", m.cc);
        t->FieldByName(QStringLiteral("HTMLFormat")).SetAsBoolean(m.html);
        text("Body", m.body);
        // An HTML message gets a plain text that differs from its body, so that a mix-up of the
        // two fields would show.
        text("PlainTextBody", m.html ? QStringLiteral("plain of html") : m.body);
        t->FieldByName(QStringLiteral("Date")).SetAsDateTime(m.date);
        number("Status", m.status);
        number("Flag", m.flag);
        number("HistoryCode", m.historyCode);
        text("Header", m.header);
        number("InternalMessageID", m.internalId);
        number("AttachmentSetIndex", m.attachmentSet);
        if (m.due != 0)
            t->FieldByName(QStringLiteral("PendingDueDate")).SetAsDateTime(m.due);
        t->Post();
        // Read after Post, when the new record has been stored and is the current one.
        return t->CurrentKey();
    }

    // The fixture keeps one view at a time. A test that wants another deletes the old one first,
    // since TearDown deletes just the one held here.
    ReadOnlyMessageView *NewView()
    {
        view = new ReadOnlyMessageView();
        view->resize(640, 480);
        view->show();
        return view;
    }
    // The view reads the table's current record, so the order matters: table, then position, then
    // reload. A key that is not found gives false without reloading.
    bool Load(Table *t, qint64 key)
    {
        view->SetMessageTable(t);
        return t->GotoKey(key) && view->ReloadMessage();
    }
    // Asks the database with its own query instead of reading the Table object, so the check sees
    // what was really stored and not an edit still held in a record buffer.
    int InboxStatus(qint64 key)
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT Status FROM Inbox WHERE \"Index\"=?"), {key}).toInt();
    }
    // Creates missing folders, so the name may contain a subfolder. The file is closed when f goes
    // out of scope, and its content is complete by the time the caller has the path.
    QString UserFile(const QString &name, const QByteArray &data)
    {
        const QString path = dir.path() + QStringLiteral("/user/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // The HTML editor gets ready and loads its page asynchronously, so the text has to be waited
    // for. The readiness check comes first because the second half of the condition goes through
    // HTMLEditor. The function returns void because ASSERT_TRUE needs that.
    void WaitBody(const QString &text)
    {
        ASSERT_TRUE(WaitFor([&] {
            return view->Editor->IsHTMLEditorReady() && view->Editor->HTMLEditor->GetBodySource().contains(text);
        }, 40000)) << text.toStdString();
    }

    ReadOnlyMessageView *view = nullptr;
};

// ---- the view ---------------------------------------------------------------------

TEST_F(MessageViewTest, ShowsTheRecordsOfEachMessageTable)
{
    // Holds the time still, so that nothing compared with today or now depends on when the test
    // runs.
    FixedClock clock(2024, 3, 5, 12);
    struct Case {
        const char *name;
        Table *table;
        // The expected image depends on the table: the same record with history code 1 gives 151
        // in the History and 168 in the Inbox and the Outbox.
        int historyImage;
    } cases[] = {{"Inbox", dm->tblInbox, 168}, {"History", dm->tblHistory, 151}, {"Outbox", dm->tblOutbox, 168}};
    NewView();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Msg m;
        m.subject = QStringLiteral("Subject in ") + QString::fromLatin1(c.name);
        // A blank line in the middle and a line break at the end show how the two readings of the
        // field differ, as checked below.
        m.cc = QStringLiteral("carl@example.com\r\n\r\ndora@example.com\r\n");
        m.date = EncodeDateTime(2024, 2, 1, 9, 30, 0);
        m.internalId = 77;
        m.flag = 2;
        const qint64 key = Add(c.table, m);
        ASSERT_TRUE(Load(c.table, key));
        EXPECT_EQ(view->MessageIndex(), key);
        EXPECT_EQ(view->MessageTable(), c.table);
        EXPECT_EQ(view->edtSender->text(), QStringLiteral("Ann Smith <ann@example.com>"));
        EXPECT_EQ(view->edtToRecipients->text(), QStringLiteral("support@example.com, sales@example.com"));
        // The displayed text drops the final line break but keeps the blank middle line as an
        // empty entry, hence the two commas. CcList skips the blank line and returns two
        // addresses.
        EXPECT_EQ(view->edtCcRecipients->text(), QStringLiteral("carl@example.com, , dora@example.com"));
        EXPECT_EQ(view->ToList(), (QStringList{QStringLiteral("support@example.com"), QStringLiteral("sales@example.com")}));
        EXPECT_EQ(view->CcList(), (QStringList{QStringLiteral("carl@example.com"), QStringLiteral("dora@example.com")}));
        EXPECT_EQ(view->edtSubject->text(), m.subject);
        EXPECT_EQ(view->lblDate->text(), QStringLiteral("Date: ") + DateToStr(m.date));
        EXPECT_DOUBLE_EQ(view->Date(), m.date);
        EXPECT_EQ(view->Header(), m.header);
        EXPECT_EQ(view->Flag(), 2);
        EXPECT_EQ(view->InternalMessageID(), 77);
        EXPECT_EQ(view->HistoryImage(), c.historyImage);
        EXPECT_FALSE(view->IsPending());
        EXPECT_TRUE(view->IsCcVisible());
        EXPECT_FALSE(view->Editor->HTMLMode());
        // A plain message goes into the text editor, so its content can be read at once, without
        // the wait that HTML needs.
        EXPECT_EQ(view->Editor->TextEditor->toPlainText(), m.body);
        EXPECT_EQ(view->Message().Subject, m.subject);
        const SmtpAddress sender = view->GetSenderAddress();
        EXPECT_EQ(sender.Address, QStringLiteral("ann@example.com"));
        EXPECT_EQ(sender.Name, QStringLiteral("Ann Smith"));
        // The To field holds two addresses and the first line wins.
        EXPECT_EQ(view->GetFirstToAddress().Address, QStringLiteral("support@example.com"));
        const MsgFieldsForRuleEval fields = view->GetRuleFields();
        EXPECT_EQ(fields.Subject, m.subject);
        EXPECT_EQ(fields.Header, m.header);
    }
    // A pending Inbox message with its due date.
    Msg pending;
    pending.status = 3;
    pending.due = EncodeDateTime(2024, 3, 6, 0, 0, 0);
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, pending)));
    EXPECT_TRUE(view->IsPending());
    EXPECT_DOUBLE_EQ(view->DueDate(), pending.due);

    view->ClearMessage();
    // After clearing, both identifiers are -1 and not 0, while the flag falls back to 0. The
    // lists, the edits and the body are empty, and the date label keeps its caption without a
    // value.
    EXPECT_EQ(view->MessageIndex(), -1);
    EXPECT_EQ(view->InternalMessageID(), -1);
    EXPECT_EQ(view->Flag(), 0);
    EXPECT_TRUE(view->edtSender->text().isEmpty());
    EXPECT_TRUE(view->ToList().isEmpty());
    EXPECT_EQ(view->lblDate->text(), QStringLiteral("Date:"));
    EXPECT_TRUE(view->Editor->TextEditor->toPlainText().isEmpty());
    EXPECT_EQ(view->GetFirstToAddress().Address, QString());
}

TEST_F(MessageViewTest, EmptyDateIsTodayAndNoCcHidesTheRow)
{
    FixedClock clock(2024, 3, 5, 12);
    NewView();
    Msg withCc;
    withCc.cc = QStringLiteral("carl@example.com");
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, withCc)));
    // Positions are taken while the Cc row is shown, to compare with the layout of the next
    // message in the same view.
    const int subjectWithCc = view->edtSubject->y();
    const int headerWithCc = view->pnlHeader->height();
    EXPECT_TRUE(view->edtCcRecipients->isVisibleTo(view));
    // QRect's bottom is the last row inside the rectangle, so one more is the first free row: the
    // Cc edit follows the To edit without a gap.
    EXPECT_EQ(view->edtCcRecipients->y(), view->edtToRecipients->geometry().bottom() + 1);
    KeepScreenshot(view, QStringLiteral("message-view-plain"));

    Msg m;   // no date, no Cc
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, m)));
    EXPECT_EQ(view->lblDate->text(), QStringLiteral("Date: ") + DateToStr(EncodeDateTime(2024, 3, 5, 0, 0, 0)));
    // This equality can hold only because the clock is fixed; with a running clock Now would have
    // moved on since the load. The label above shows the day alone, while Date keeps the time too.
    EXPECT_DOUBLE_EQ(view->Date(), Now());
    EXPECT_FALSE(view->IsCcVisible());
    EXPECT_FALSE(view->edtCcRecipients->isVisibleTo(view));
    EXPECT_FALSE(view->lblCC->isVisibleTo(view));
    // The subject moves up into the Cc row and the header shrinks.
    EXPECT_EQ(view->edtSubject->y(), view->edtToRecipients->geometry().bottom() + 1);
    EXPECT_LT(view->edtSubject->y(), subjectWithCc);
    EXPECT_LT(view->pnlHeader->height(), headerWithCc);
    // The edits reach 8 pixels from the right edge; the date stands there.
    const int right = view->pnlHeader->width() - 8;
    // As with bottom, right is the last column inside the rectangle. With a header 640 wide the
    // limit is 632 and the edit's last column is 631.
    EXPECT_EQ(view->edtSubject->geometry().right() + 1, right);
    EXPECT_EQ(view->lblDate->geometry().right() + 1, right);
    EXPECT_LE(view->edtSender->geometry().right(), view->lblDate->x());
    view->resize(900, 480);
    // Lets the resize reach the header's layout before the edit is measured again.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->edtToRecipients->geometry().right() + 1, view->pnlHeader->width() - 8);
}

TEST_F(MessageViewTest, UnreadInboxMessagesAreReadAtOnceOrWhenTheViewGoes)
{
    const qint64 a = Add(dm->tblInbox, MsgWithSubject(QStringLiteral("a"))), b = Add(dm->tblInbox, MsgWithSubject(QStringLiteral("b"))),
                 c = Add(dm->tblInbox, MsgWithSubject(QStringLiteral("c")));
    // The records were added with the default status 1, so they are set back to unread here
    // through the table.
    for (qint64 key : {a, b, c}) {
        ASSERT_TRUE(dm->tblInbox->GotoKey(key));
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(QStringLiteral("Status")).SetAsInteger(0);
        dm->tblInbox->Post();
    }
    // Outside a respond window: read at once.
    NewView();
    ASSERT_TRUE(Load(dm->tblInbox, a));
    // Loading alone has changed the stored status, and nothing is left waiting in ReadLater.
    EXPECT_EQ(InboxStatus(a), 1);
    EXPECT_TRUE(view->ReadLater().isEmpty());

    {
        // A respond window processing only unread messages: read later.
        FakeRespondHost respond;
        // Delayed marking needs both conditions together: a respond window, which the fake host
        // stands for while it is in scope, and this option.
        Options().chkOnlyProcessInboxUnread = true;
        ASSERT_TRUE(Load(dm->tblInbox, b));
        ASSERT_TRUE(Load(dm->tblInbox, c));
        // The first message is shown a second time to prove that it is not listed twice.
        ASSERT_TRUE(Load(dm->tblInbox, b));
        EXPECT_EQ(InboxStatus(b), 0);
        EXPECT_EQ(InboxStatus(c), 0);
        // The keys stand in the order in which they were first shown, separated by commas. With
        // keys 2 and 3 loaded as 2, 3, 2 the text is "2,3".
        EXPECT_EQ(view->ReadLater(), QStringLiteral("%1,%2").arg(b).arg(c));
        // Destroying the view is what writes the waiting statuses. The pointer is cleared so that
        // TearDown does not delete it again.
        delete view;
        view = nullptr;
        EXPECT_EQ(InboxStatus(b), 1);
        EXPECT_EQ(InboxStatus(c), 1);

        // The same window without that option reads at once.
        dm->tblInbox->GotoKey(c);
        // GotoKey has just made c the current record; it was marked read when the view went and
        // must be unread again for this check.
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(QStringLiteral("Status")).SetAsInteger(0);
        dm->tblInbox->Post();
        Options().chkOnlyProcessInboxUnread = false;
        NewView();
        ASSERT_TRUE(Load(dm->tblInbox, c));
        EXPECT_EQ(InboxStatus(c), 1);
    }
}

// The messages of a Maildir as "new/name" and "cur/name".
QStringList MaildirFiles(const QString &root)
{
    QStringList names;
    for (const char *sub : {"new", "cur"})
        for (const QString &name : QDir(root + QLatin1Char('/') + QLatin1String(sub)).entryList(QDir::Files))
            names << QLatin1String(sub) + QLatin1Char('/') + name;
    // Sorted by folder and name together, so that a whole listing can be compared with an expected
    // list in which cur/ comes before new/.
    names.sort();
    return names;
}

// A message read in the view (the reading pane, the respond window's
// original) is read in the Maildir it came from as well, as Mark as Read makes
// it: the "S" in its file's name in cur/. A run over unread messages that keeps
// its records unread until the view goes marks the original when it shows it.
TEST_F(MessageViewTest, AMessageReadHereIsReadInTheMaildirItCameFrom)
{
    const QString root = dir.path() + QStringLiteral("/Maildir");
    // A Maildir consists of these three folders; the messages of this test lie in new and cur.
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // The unique part of each file name, without folder or flags. It stays the same when a message
    // is moved or its flags change.
    const QStringList unique{QStringLiteral("1700000001.M1P1.host"), QStringLiteral("1700000002.M2P1.host"),
                             QStringLiteral("1700000003.M3P1.host")};
    // Removes whatever the previous round left, under any flags, and writes the three files
    // afresh, so that the second round starts from the same state as the first.
    auto writeUnread = [&] {
        for (const QString &name : MaildirFiles(root))
            QFile::remove(root + QLatin1Char('/') + name);
        // First new, middle in cur/ without flags, last flagged.
        const QStringList files{QStringLiteral("new/") + unique[0], QStringLiteral("cur/") + unique[1] + QStringLiteral(":2,"),
                                QStringLiteral("cur/") + unique[2] + QStringLiteral(":2,F")};
        for (const QString &file : files) {
            QFile f(root + QLatin1Char('/') + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("From: ann@example.com\r\nSubject: s\r\n\r\nbody\r\n");
        }
    };
    writeUnread();
    QList<qint64> keys;
    for (int i = 0; i < 3; ++i) {
        Msg m = MsgWithSubject(QStringLiteral("Message %1").arg(i + 1));
        m.status = 0;
        keys << Add(dm->tblInbox, m);
        // Add has left the table on the new record, so Edit changes that one.
        dm->tblInbox->Edit();
        // This ties the record to its file. The id is built from the unique name alone, so it
        // still fits after the file has gone from new/ to cur/ and gained a flag.
        dm->tblInbox->FieldByName(FieldNames::Inbox::MessageID).SetAsString(MaildirEntryId(unique[i]));
        dm->tblInbox->Post();
    }
    // The update goes past the Table object, which must be refreshed or it would go on showing the
    // old statuses.
    auto setUnread = [&] {
        dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Status=0"));
        dm->tblInbox->Refresh();
    };
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    // Marking as read adds S. The new message moves to cur/ and gets ":2,S", the one without flags
    // gets its first, and the flagged one keeps F in front, since Maildir flags stand in
    // alphabetical order.
    const QStringList read{QStringLiteral("cur/") + unique[0] + QStringLiteral(":2,S"),
                           QStringLiteral("cur/") + unique[1] + QStringLiteral(":2,S"),
                           QStringLiteral("cur/") + unique[2] + QStringLiteral(":2,FS")};

    // Read at once: first, last, middle.
    NewView();
    for (const int i : {0, 2, 1}) {
        ASSERT_TRUE(Load(dm->tblInbox, keys[i]));
        EXPECT_EQ(InboxStatus(keys[i]), 1);
        EXPECT_TRUE(MaildirFiles(root).contains(read[i])) << MaildirFiles(root).join(QLatin1Char(' ')).toStdString();
    }
    // Comparing the whole listing also shows that no file was left behind in new/ and that none
    // exists twice under two names.
    EXPECT_EQ(MaildirFiles(root), read);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();

    // A respond window's run over unread messages: the records wait, the
    // originals are read when shown.
    writeUnread();
    // The records were marked in the first round, so they are reset along with the files.
    setUnread();
    {
        FakeRespondHost respond;
        Options().chkOnlyProcessInboxUnread = true;
        for (const int i : {0, 1, 2}) {
            ASSERT_TRUE(Load(dm->tblInbox, keys[i]));
            // The file and the record part ways here: the original is marked as soon as it is
            // shown, while the status in the database stays 0 until the view goes.
            EXPECT_TRUE(MaildirFiles(root).contains(read[i]));
            EXPECT_EQ(InboxStatus(keys[i]), 0);
        }
        EXPECT_EQ(MaildirFiles(root), read);
        delete view;
        view = nullptr;
        for (const qint64 key : keys)
            EXPECT_EQ(InboxStatus(key), 1);
        // Off again, so that the remaining checks see a record marked at once.
        Options().chkOnlyProcessInboxUnread = false;
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();

    // An IMAP account's originals are not reached on sight (they are marked
    // when acted on); a POP3 message has none to mark.
    RecordingMessageCommands commands;
    // Declared after the recorder and therefore destroyed before it, so the service does not
    // outlive the object it points to.
    ScopedService<MessageCommandServices> useCommands(&ProgramServices::messageCommands, &commands);
    setUnread();
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    NewView();
    ASSERT_TRUE(Load(dm->tblInbox, keys[1]));
    EXPECT_EQ(InboxStatus(keys[1]), 1);
    // The local record is marked, yet no mark command was issued for the original.
    EXPECT_EQ(commands.marked, QStringList());
    setUnread();
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    ASSERT_TRUE(Load(dm->tblInbox, keys[2]));
    EXPECT_EQ(InboxStatus(keys[2]), 1);
    EXPECT_EQ(commands.marked, QStringList());
}

TEST_F(MessageViewTest, ReloadByInternalIdFindsOnlyAKnownPositiveId)
{
    NewView();
    Msg m;
    m.internalId = 4242;
    m.subject = QStringLiteral("Known");
    Add(dm->tblHistory, m);
    Add(dm->tblHistory, MsgWithSubject(QStringLiteral("other")));
    // The second record has internal id 0, so a plain search for 0 would find it. Zero means that
    // no id was given and must be refused before any search.
    EXPECT_FALSE(view->ReloadByInternalID(dm->tblHistory, 0));
    EXPECT_FALSE(view->ReloadByInternalID(dm->tblHistory, 999));
    // A null table gives false as well, even with an id that exists elsewhere.
    EXPECT_FALSE(view->ReloadByInternalID(nullptr, 4242));
    ASSERT_TRUE(view->ReloadByInternalID(dm->tblHistory, 4242));
    EXPECT_EQ(view->edtSubject->text(), QStringLiteral("Known"));
    EXPECT_EQ(view->MessageTable(), dm->tblHistory);
}

TEST_F(MessageViewTest, EmbeddedImagesShowFromATemporaryCopyAndAttachmentsAreListed)
{
    // The content need not be a valid image, since the test follows the file's copy and its
    // address and not its pixels.
    const QString image = UserFile(QStringLiteral("logo.png"), "not really a png");
    const QString doc = UserFile(QStringLiteral("terms.txt"), "terms");
    int set = 0, count = 0;
    qint64 total = 0;
    // The id "logo1" given here is the one the body names after "cid:"; this match is how the
    // image is found. The call fills in set, which the message then stores to refer to its
    // attachments.
    StoreAttachmentSet({doc, MakeCidReference(image, true, QStringLiteral("logo1"))}, set, total, count, true);
    Msg m;
    m.html = true;
    m.attachmentSet = set;
    m.body = QStringLiteral("<html><body><p>Our logo:</p><img src=\"cid:logo1\"></body></html>");
    NewView();
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, m)));
    const QString folder = view->TempFolder().Folder;
    ASSERT_FALSE(folder.isEmpty());
    // The folder's path already ends with a separator, so the file name is appended directly.
    const QString copy = folder + QStringLiteral("logo.png");
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The address in the body has been rewritten from the cid form to the file URL of the copy, so
    // the page can load the image without knowing about attachment sets.
    EXPECT_TRUE(view->Message().Body.contains(QUrl::fromLocalFile(copy).toString()));
    EXPECT_FALSE(view->Message().Body.contains(QStringLiteral("cid:")));
    WaitBody(QStringLiteral("Our logo"));
    // Received HTML is shown in browse mode, for reading and not for editing.
    EXPECT_TRUE(view->Editor->HTMLEditor->BrowseMode());
    // Only the ordinary attachment is listed.
    const QStringList items = view->GetAttachmentItems();
    // The set holds two files, but the embedded image is part of the body and is left out of the
    // list.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(QFileInfo(items.first()).fileName(), QStringLiteral("terms.txt"));
    EXPECT_TRUE(view->Editor->Attachments->isVisibleTo(view));
    SetMessageViewAttachmentsVisible(view, false);
    EXPECT_FALSE(view->Editor->Attachments->isVisibleTo(view));
    SetMessageViewAttachmentsVisible(view, true);
    KeepScreenshot(view, QStringLiteral("message-view-html"));
    // The copies go with the message.
    view->ClearMessage();
    // Clearing the message removes the whole temporary folder, so neither its path nor an image
    // address in the body may be used afterwards.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(view->GetAttachmentItems().isEmpty());
}

TEST_F(MessageViewTest, ClickingAnAddressOpensItsContactRecord)
{
    NewView();
    Msg m;
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, m)));
    QList<SmtpAddress> opened;
    ScriptedRecordDialogs dialogs;
    ScopedService<RecordDialogs> dialogsService(&ProgramServices::recordDialogs, &dialogs);
    // Stands in for the contact dialog: it notes the address it was opened with and returns false,
    // as if the user had closed it without saving.
    dialogs.ContactRecordDialog = [&](bool isNew, const SmtpAddress &address) {
        EXPECT_TRUE(isNew);   // no contact yet: the offer to create one was taken
        opened << address;
        return false;
    };
    // The answer has to be in place before the click, because the question is asked while the
    // click is being handled. Each of the two clicks asks once and uses up one answer.
    prompter.answer(mrYes);
    QTest::mouseClick(view->edtSender, Qt::LeftButton);
    prompter.answer(mrYes);
    QTest::mouseClick(view->edtToRecipients, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(opened.at(0).Name, QStringLiteral("Ann Smith"));
    // The To edit shows two addresses, and the click opened the first of them.
    EXPECT_EQ(opened.at(1).Address, QStringLiteral("support@example.com"));
}

// Received HTML shown in the view: no script runs, nothing remote is asked for.
TEST_F(MessageViewTest, AHostileHtmlMessageRunsNothingAndFetchesNothing)
{
    // A listening server that counts connections. The page's remote addresses point to it, so a
    // fetch that gets through is noticed.
    ConnectionCounter server;
    ASSERT_TRUE(server.Listening());
    Msg m;
    m.html = true;
    m.body = HostileHtmlPage(server.Url());
    NewView();
    // The engine must be up before the counts are taken, or requests made by its own start would
    // be added to those of the message.
    ASSERT_TRUE(view->Editor->IsHTMLEditorReady() || WaitFor([&] { return view->Editor->IsHTMLEditorReady(); }, 40000));
    const HtmlEngineRequestCounts before = HtmlEngineHost::RequestCounts();
    ASSERT_TRUE(Load(dm->tblInbox, Add(dm->tblInbox, m)));
    WaitBody(QStringLiteral("Hostile"));
    // Goes on handling events after the text has appeared, so that a late script or a delayed
    // request still has time to show itself.
    Pump(500);
    HtmlEditor *html = view->Editor->HTMLEditor;
    EXPECT_TRUE(html->GetDocumentBrowseMode());
    EXPECT_EQ(server.Connections(), 0);
    // The comparison works on differences, since the counters cover the whole process. At most one
    // new request may go unrefused: if the total rises by 6, the refused count must rise by at
    // least 5.
    const HtmlEngineRequestCounts after = HtmlEngineHost::RequestCounts();
    // Every remote address was refused before the network, or never asked for.
    EXPECT_LE(after.total - before.total, 1 + (after.refused - before.refused));
    EXPECT_EQ(RunProbe(html, QStringLiteral("document.title")).toString(), QStringLiteral("Mail"));
    // getAttribute gives null when the attribute is absent, which is what the check wants: nothing
    // has set the marker on the body.
    EXPECT_TRUE(RunProbe(html, QStringLiteral("document.body.getAttribute('data-ran')")).isNull());
}

// ---- the View Message window ----------------------------------------------------------

class MessageViewWindowTest : public MessageViewTest {
protected:
    void SetUp() override
    {
        // The base runs first because it creates the database from which the grid takes its table.
        MessageViewTest::SetUp();
        grid.table = dm->tblInbox;
        // The grid is installed for the whole test and withdrawn in the base class's TearDown,
        // while this object and its grid still exist.
        useGrid = std::make_unique<ScopedService<MessageGridLink>>(&ProgramServices::messageGridLink, &grid);
    }
    // Adds "Message 1" to "Message n" with internal ids from 100 on, and makes exactly these the
    // grid's rows, replacing earlier ones. Three rows give the ids 100, 101 and 102, with "Message
    // 1" at position 0.
    QList<qint64> AddInboxRows(int n)
    {
        QList<qint64> keys;
        for (int i = 0; i < n; ++i) {
            Msg m;
            m.subject = QStringLiteral("Message %1").arg(i + 1);
            m.internalId = 100 + i;
            keys.append(Add(dm->tblInbox, m));
        }
        grid.rows = keys;
        return keys;
    }
    // Focuses the message's row first, as a double click in the grid would, because stepping on
    // from a window works only while its message is the focused row. It opens the window directly,
    // so a second one on the same message is possible.
    MessageViewWindow *Open(qint64 key, bool navigation = true)
    {
        grid.focused = int(grid.rows.indexOf(key));
        MessageViewWindow *w = OpenMessageView(true, &grid, true, navigation, key, grid.table);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // A closed window is destroyed through a deferred delete, which processEvents does not carry
    // out by itself. Both calls are needed before a QPointer can be expected to be null.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FakeGrid grid;
};

TEST_F(MessageViewWindowTest, CaptionIconAndCommands)
{
    FixedClock clock(2024, 3, 5, 12);
    Msg longOne;
    longOne.subject = QString(70, QLatin1Char('x'));
    Msg untitled;
    untitled.subject.clear();
    Msg pending;
    pending.subject = QStringLiteral("Call me");
    pending.status = 3;
    pending.due = EncodeDateTime(2024, 3, 6, 9, 0, 0);
    const qint64 k1 = Add(dm->tblInbox, longOne), k2 = Add(dm->tblInbox, untitled), k3 = Add(dm->tblInbox, pending);
    // These rows are put in by hand because the three messages differ in more than their number,
    // which AddInboxRows does not offer.
    grid.rows = {k1, k2, k3};

    MessageViewWindow *w = Open(k1);
    // Cut as the composer cuts its heading: 57 characters and "...", 60 in all.
    EXPECT_EQ(w->windowTitle(), QString(57, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(w->GetMessageTable(), dm->tblInbox);
    EXPECT_EQ(w->GetMessageIndex(), k1);
    // The window was opened on the first of three rows, so there is a next message but no previous
    // one.
    EXPECT_FALSE(w->tbiPrevious->isEnabled());
    EXPECT_TRUE(w->tbiNext->isEnabled());
    EXPECT_TRUE(w->tbiPending->isEnabled());
    EXPECT_TRUE(w->tbiArchive->isEnabled());
    EXPECT_TRUE(w->tbiReply->isEnabled());
    EXPECT_EQ(w->tbiReply->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    EXPECT_EQ(w->tbiNext->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
    MessageViewWindow *w2 = Open(k2);
    EXPECT_EQ(w2->windowTitle(), QStringLiteral("Untitled"));
    MessageViewWindow *w3 = Open(k3);
    // A pending message carries its due day in the caption, worded relative to the fixed clock.
    EXPECT_EQ(w3->windowTitle(), QStringLiteral("Call me (Due: ") +
                                     RelativeDayText(pending.due, Now()) + QStringLiteral(")"));
    EXPECT_FALSE(w3->windowIcon().isNull());
    // Emitted by hand, so that the menu adjusts its items to the message without being opened on
    // the screen.
    Q_EMIT w3->popPending->aboutToShow();
    EXPECT_TRUE(w3->tbiClearPending->isVisible());
    w3->tbiClearPending->trigger();
    // Clearing the pending state takes effect in the open window: the due day leaves the caption
    // and the view no longer reports it.
    EXPECT_EQ(w3->windowTitle(), QStringLiteral("Call me"));
    EXPECT_FALSE(w3->View->IsPending());

    // A History message: no pending, no archive; no navigation hides the arrows.
    Msg h;
    h.subject = QStringLiteral("Done");
    const qint64 hk = Add(dm->tblHistory, h);
    // Opened without a grid and with navigation off, the form in which a message is shown when
    // there is no list to step through.
    MessageViewWindow *wh = OpenMessageView(true, nullptr, true, false, hk, dm->tblHistory);
    ASSERT_NE(wh, nullptr);
    EXPECT_FALSE(wh->tbiPending->isEnabled());
    EXPECT_FALSE(wh->tbiArchive->isEnabled());
    EXPECT_FALSE(wh->tbiNext->isVisible());
    EXPECT_FALSE(wh->tbiPrevious->isVisible());
    // Reply waits while a respond window is open.
    {
        FakeRespondHost respond;
        // The window was opened before the fake host appeared, so its commands are worked out anew
        // here. Reply is blocked while forwarding and deleting remain possible.
        wh->UpdateCommands(true, false, false, false);
        EXPECT_FALSE(wh->tbiReply->isEnabled());
        EXPECT_TRUE(wh->tbiForward->isEnabled());
        EXPECT_TRUE(wh->tbiDelete->isEnabled());
    }
    wh->resize(760, 520);
    KeepScreenshot(w, QStringLiteral("view-message-window"));
}

TEST_F(MessageViewWindowTest, NextAndPreviousFollowTheGridAndTheLastRowCloses)
{
    const QList<qint64> keys = AddInboxRows(3);
    // A QPointer turns null when the window is destroyed, which is how the test can tell a closed
    // window from an open one.
    QPointer<MessageViewWindow> w = Open(keys.at(0));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Message 1"));
    w->tbiNext->trigger();
    EXPECT_EQ(w->GetMessageIndex(), keys.at(1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Message 2"));
    EXPECT_TRUE(w->tbiPrevious->isEnabled());
    w->tbiPrevious->trigger();
    EXPECT_EQ(w->GetMessageIndex(), keys.at(0));
    w->tbiNext->trigger();
    // Two steps from row 0 lead to row 2, the last.
    w->tbiNext->trigger();
    EXPECT_EQ(w->GetMessageIndex(), keys.at(2));
    // With the command disabled, trigger would do nothing, so the step past the end calls
    // NavigateClick itself.
    EXPECT_FALSE(w->tbiNext->isEnabled());
    // Next on the last row closes the window.
    w->NavigateClick(true);
    Settle();
    EXPECT_TRUE(w.isNull());

    // A window whose message is no longer the focused row closes too.
    w = Open(keys.at(0));
    // The focus moves in the grid behind the window's back. The window still shows the message of
    // row 0, so IsFocusedMessage fails for it.
    grid.focused = 2;
    w->NavigateClick(true);
    Settle();
    EXPECT_TRUE(w.isNull());
}

TEST_F(MessageViewWindowTest, AMessageAlreadyShownComesForward)
{
    const QList<qint64> keys = AddInboxRows(3);
    QPointer<MessageViewWindow> second = Open(keys.at(1));
    QPointer<MessageViewWindow> first = Open(keys.at(0));
    EXPECT_EQ(OpenMessageViews().size(), 2);
    EXPECT_TRUE(ShowExistingMessageView(dm->tblInbox, keys.at(1)));
    EXPECT_FALSE(ShowExistingMessageView(dm->tblInbox, keys.at(2)));
    // The key alone does not identify a message; the table has to match as well.
    EXPECT_FALSE(ShowExistingMessageView(dm->tblHistory, keys.at(1)));
    // Stepping onto the message of the other window brings that window
    // forward; this one goes.
    grid.focused = 0;
    // The step goes from row 0 to row 1, whose message the second window is showing.
    first->NavigateClick(true);
    Settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(OpenMessageViews(), QList<MessageViewWindow *>{second.data()});
    // Deleting a message closes the windows that show it.
    CloseMessageViewWindows(dm->tblInbox, keys.at(1));
    Settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(OpenMessageViews().isEmpty());
}

// A window opened while modal dialogs are up (one, or one opened from
// another) is transient for the topmost, so that it shows in front of it and
// takes input; it stays when the dialogs close. From no dialog it is a plain
// window of its own.
TEST_F(MessageViewWindowTest, AWindowOpenedFromAModalDialogBelongsToTheTopmostDialogAndOutlivesIt)
{
    const QList<qint64> keys = AddInboxRows(3);
    QPointer<MessageViewWindow> plain = Open(keys.at(0));
    ASSERT_FALSE(plain.isNull());
    // A transient parent would tie the window to another in stacking; opened from no dialog, it
    // has none.
    EXPECT_EQ(plain->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(plain->windowType(), Qt::Window);

    QDialog outer;
    QDialog inner(&outer);
    QPointer<MessageViewWindow> fromOuter, fromInner;
    QWindow *outerWindow = nullptr, *innerWindow = nullptr;
    // A zero timer fires once exec is running its event loop, so the dialog is already modal and
    // has a window handle when the message window is opened.
    QTimer::singleShot(0, &outer, [&] {
        outerWindow = outer.windowHandle();
        fromOuter = Open(keys.at(1));
        // The same again one level deeper: now two modal dialogs are up and the inner one is the
        // topmost.
        QTimer::singleShot(0, &inner, [&] {
            innerWindow = inner.windowHandle();
            fromInner = Open(keys.at(2));
            // Ends the inner exec, after which the outer callback continues and closes the outer
            // dialog, letting the test go on.
            inner.reject();
        });
        inner.exec();
        outer.reject();
    });
    outer.exec();
    ASSERT_FALSE(fromOuter.isNull());
    ASSERT_FALSE(fromInner.isNull());
    ASSERT_NE(outerWindow, nullptr);
    EXPECT_EQ(fromOuter->windowHandle()->transientParent(), outerWindow);
    EXPECT_EQ(fromInner->windowHandle()->transientParent(), innerWindow);
    // The X11 window manager keeps a dialog window in front of its parent.
    EXPECT_EQ(fromOuter->windowType(), Qt::Dialog);
    EXPECT_EQ(fromInner->windowType(), Qt::Dialog);
    // A window marked for deletion along with its dialog would disappear here, before the checks
    // that follow.
    Settle();
    for (MessageViewWindow *w : {plain.data(), fromOuter.data(), fromInner.data()}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // Being transient for a dialog is a matter of the window system alone. With no parent
        // widget, the window is not destroyed together with the dialog.
        EXPECT_EQ(w->parentWidget(), nullptr);
    }
    EXPECT_EQ(OpenMessageViews().size(), 3);
}

TEST_F(MessageViewWindowTest, DeleteAsksThenMovesOnAndClosesOtherViewsOfTheMessage)
{
    const QList<qint64> keys = AddInboxRows(3);
    // SetUp turns the question off, and this test is about the question.
    Options().ConfirmSingleItemDeletion = true;
    QPointer<MessageViewWindow> other = Open(keys.at(0));
    QPointer<MessageViewWindow> w = Open(keys.at(0));
    ASSERT_FALSE(other.isNull());   // opened directly, not through the command
    prompter.answer(mrNo);
    w->tbiDelete->trigger();
    // Answered with No, the trigger asks once and leaves all three records in place.
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 3);
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().text, QStringLiteral("Are you sure you want to delete the current message?"));
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Confirmation);

    prompter.answer(mrYes);
    w->tbiDelete->trigger();
    Settle();
    // After Yes one record is gone. The other window on that message closes, while the one that
    // gave the command stays and moves on to the next message.
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 2);
    EXPECT_TRUE(other.isNull());
    // This window shows the Inbox's next message.
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->GetMessageIndex(), keys.at(1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Message 2"));
}

TEST_F(MessageViewWindowTest, SizeIsKeptAndEscapeCloses)
{
    const QList<qint64> keys = AddInboxRows(1);
    // Cleared, so that the width found after closing can have come only from this window.
    Options().ViewMessageDlgSizeX = 0;
    QPointer<MessageViewWindow> w = Open(keys.at(0));
    w->resize(610, 430);
    w->activateWindow();
    // The key press is meant for an active window, and activation depends on the window system, so
    // it is waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(w.isNull());
    // The size is written to the options when the window closes, and the next window opened takes
    // it from there.
    EXPECT_EQ(Options().ViewMessageDlgSizeX, 610);
    EXPECT_EQ(Options().ViewMessageDlgSizeY, 430);
    w = Open(keys.at(0));
    EXPECT_EQ(w->size(), QSize(610, 430));
    // It opens in the middle of the screen, not in its corner.
    const QRect area = w->screen()->availableGeometry();
    // The distance is the sum of both axes, so 2 leaves room for one pixel of rounding in each.
    // The frame is measured, and not just the content, because the whole window has to be centred.
    EXPECT_LE((w->frameGeometry().center() - area.center()).manhattanLength(), 2)
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
}

TEST_F(MessageViewWindowTest, SaveWritesTheMessageFile)
{
    const QList<qint64> keys = AddInboxRows(1);
    MessageViewWindow *w = Open(keys.at(0));
    const QString target = dir.path() + QStringLiteral("/saved.txt");
    // Given in advance as the answer to the question for a file name, which Save asks while it
    // runs.
    prompter.answerText(target);
    w->tbiSave->trigger();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // For a plain message the file holds the body text alone, without subject or header lines.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Where is my order?"));
}

// A respond window that records what it was opened on and how many
// messages it processed.
struct RecordingRespondWindow : RecordingMessageCommands {
    // Installs this object as the program's message commands for as long as it lives. As a member
    // it is destroyed before the base class, so the service is withdrawn while the recorder is
    // still whole.
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    // Notes the request, runs the test's own step in place of the user's work, and reports the
    // preset number of processed messages.
    int RunRespondWindow(const RespondRequest &request) override
    {
        requests << request;
        if (during)
            during();
        return processed;
    }
    // Zero is what a cancelled respond window returns, and the default here.
    int processed = 0;
    // Optional; an empty function is skipped.
    std::function<void()> during;
};

TEST_F(MessageViewWindowTest, ReplyOpensTheRespondWindowAndArchiveMovesOn)
{
    const QList<qint64> keys = AddInboxRows(3);
    Options().SendMethod = smLocalMailProgram;
    RecordingRespondWindow respond;
    QPointer<MessageViewWindow> w = Open(keys.at(1));
    // Cancelled: the window stays on its message.
    w->tbiReply->trigger();
    // The request names the table and the key of the message shown and asks for the original to be
    // displayed beside the reply.
    ASSERT_EQ(respond.requests.size(), 1);
    EXPECT_EQ(respond.requests.first().Mode, int(rmReply));
    EXPECT_EQ(respond.requests.first().SourceTable, dm->tblInbox);
    EXPECT_EQ(respond.requests.first().MessageIndex, keys.at(1));
    EXPECT_TRUE(respond.requests.first().ShowOriginal);
    EXPECT_EQ(w->GetMessageIndex(), keys.at(1));
    // Answered: the message left the Inbox in the respond window; this
    // window shows the Inbox's current message.
    respond.processed = 1;
    // Leaves the Inbox on the third message, as the respond window would after dealing with the
    // second. The record itself is not removed, so all three rows still exist afterwards.
    respond.during = [&] { dm->tblInbox->GotoKey(keys.at(2)); };
    w->tbiReply->trigger();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->GetMessageIndex(), keys.at(2));

    // Archive: the message goes to the History, the window moves on.
    grid.focused = 2;
    w->tbiArchive->trigger();
    // The filter counts just the archived message, so it must have arrived in the History exactly
    // once.
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("Subject='Message 3'")), 1);
    ASSERT_FALSE(w.isNull());
    EXPECT_NE(w->GetMessageIndex(), keys.at(2));
    // The grid was brought up to date by the command: Resync dropped the archived key, leaving two
    // rows, and moved the focus from position 2 back to 1.
    EXPECT_EQ(grid.rows.size(), 2);
}

} // namespace
