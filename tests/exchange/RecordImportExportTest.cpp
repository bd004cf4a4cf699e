// Message files into and out of the History, the mappable fields of each
// record kind, mapped rows turned into records, body files imported as
// responses and quick texts, and a quick text converted into a response.

#include "ExchangeDbFixture.h"

#include "data/TableHelpers.h"
#include "data/DatabaseTables.h"
#include "exchange/MessageFile.h"
#include "exchange/RecordFiles.h"
#include "exchange/RecordImportExport.h"
#include "fields/QuickTexts.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "records/ContactImportBatch.h"
#include "records/Contacts.h"

#include <QFileInfo>
#include <memory>

namespace {

// Columns and values of a mapped row, built from field names.
struct Row {
    // The kind picks the table by position in TableNameOf, so it must be one of the four record
    // kinds, 0 to 3.
    explicit Row(int k) : kind(k) {}
    int kind;
    QStringList columns, values;
    // Looks up the field's index in the table definition and appends it, as text, in step with the
    // value, so that columns[i] describes values[i]. Returning the row itself lets a test chain
    // cells; the finished chain is copied into a variable before the temporary row goes away.
    Row &set(const char *field, const QString &value)
    {
        columns << QString::number(FindTableDef(TableNameOf(kind))->fieldIndex(QLatin1String(field)));
        values << value;
        return *this;
    }
    // Adds a cell for a custom field. Every such cell carries the same column number, so several
    // can stand in one row, and only their position, matched against the header row, tells them
    // apart.
    Row &custom(const QString &value)
    {
        columns << QStringLiteral("999");
        values << value;
        return *this;
    }
    // The order of the names must follow the values of ikResponses, ikQuickText, ikContacts and
    // ikHistory. If the two orders drift apart, set() looks up its fields in the wrong table.
    static QString TableNameOf(int kind)
    {
        const QString names[] = {TableNames::Responses, TableNames::QuickText, TableNames::Contacts,
                                 TableNames::History};
        return names[kind];
    }
};

} // namespace

// Adds to the database fixture a helper that writes message files. The tests work on the shared
// tables of dm, whose cursors the import, locate and export functions also use, so the order of
// those calls within a test matters.
class RecordImportExportTest : public ExchangeDb {
protected:
    // Writes a message into the msg folder and returns its path. The body is made from the
    // subject, so "Hello there" gives "Body of Hello there", which the text export is later
    // compared with. A failed write is recorded but does not stop the test, and the path is
    // returned all the same.
    QString WriteMessage(const QString &name, const QString &subject, const QString &sentDate)
    {
        const QString file = Folder(QStringLiteral("msg")) + name;
        OutgoingMessage m;
        m.Subject = subject;
        m.Body = QStringLiteral("Body of ") + subject;
        m.PlainTextBody = m.Body;
        const QStringList to{QStringLiteral("to@example.com")};
        // The fixed sender address is part of what a repeated import is matched by; the undated
        // files written by hand below repeat it for that reason.
        EXPECT_TRUE(WriteMessageFile(file, MakeSmtpAddress(QStringLiteral("from@example.com"), QStringLiteral("From")),
                                     &to, nullptr, nullptr, QString(), false, m, QStringLiteral("X-H: 1\r\n"),
                                     sentDate, nullptr, nullptr));
        return file;
    }
};

TEST_F(RecordImportExportTest, MessageFileImportsOnceAndExportsAgain)
{
    const QString file = WriteMessage(QStringLiteral("a.kmsg"), QStringLiteral("Hello there"),
                                      DateTimeToStoredStr(EncodeDateTime(2024, 1, 2, 3, 4, 5), true));
    EXPECT_TRUE(ImportMessageFile(file));
    // The second import also returns true though it adds no row: true means that the file was
    // dealt with, not that a record was made.
    EXPECT_TRUE(ImportMessageFile(file));
    ASSERT_EQ(RowCount(QStringLiteral("History")), 1);
    Table &h = *dm->tblHistory;
    h.First();
    EXPECT_EQ(h.FieldByName(QStringLiteral("Subject")).AsString(), QStringLiteral("Hello there"));
    // The code a message gets when its file is imported; HistoryRows expects the same one for a
    // mapped row that names no code.
    EXPECT_EQ(h.FieldByName(QStringLiteral("HistoryCode")).AsInteger(), 5);
    EXPECT_EQ(h.FieldByName(QStringLiteral("SenderEmail")).AsString(), QStringLiteral("from@example.com"));
    EXPECT_DOUBLE_EQ(h.FieldByName(QStringLiteral("Date")).AsDateTime(), EncodeDateTime(2024, 1, 2, 3, 4, 5));

    // A file without any date is matched by sender and subject alone.
    const QString undated = Folder(QStringLiteral("msg")) + QStringLiteral("undated.kmsg");
    WriteFile(undated, "[General]\r\nSenderEmail=from@example.com\r\nSubject=Hello there\r\n");
    EXPECT_TRUE(ImportMessageFile(undated));
    EXPECT_EQ(RowCount(QStringLiteral("History")), 1);
    // The same file is written over with only the subject changed. That alone makes it a new
    // message, and the count goes from 1 to 2.
    WriteFile(undated, "[General]\r\nSenderEmail=from@example.com\r\nSubject=Other\r\n");
    EXPECT_TRUE(ImportMessageFile(undated));
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);

    // Unreadable files raise.
    EXPECT_THROW(ImportMessageFile(Folder(QStringLiteral("msg")) + QStringLiteral("missing.kmsg")), EVandorError);
    WriteFile(Folder(QStringLiteral("msg")) + QStringLiteral("bad.msg"), "not a compound file");
    EXPECT_THROW(ImportMessageFile(Folder(QStringLiteral("msg")) + QStringLiteral("bad.msg")), EVandorError);
    // Both failed imports must leave the table as it was, without a half-filled record.
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);

    // Export of the first record: a message file named after its subject,
    // which imports into nothing new.
    h.First();
    const QString out = Folder(QStringLiteral("out"));
    // ExportMessage is given no record: it writes the one the History cursor stands on, hence the
    // First() before it. Format 0 makes a .kmsg file, format 2 further down a .txt file.
    ASSERT_TRUE(ExportMessage(out, 0));
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("Hello there.kmsg")));
    EXPECT_TRUE(ImportMessageFile(out + QStringLiteral("Hello there.kmsg")));
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);
    // As a text body file with the reply header in front.
    Options().ReplyHeaderText = QStringList{QStringLiteral("-- Original --")};
    // Back to the first record, as the import in between may have left the cursor on another one.
    h.First();
    ASSERT_TRUE(ExportMessage(out, 2));
    // The header line comes first, then an empty line, then the plain body, closed by a line
    // break.
    EXPECT_EQ(QString::fromUtf8(ReadFile(out + QStringLiteral("Hello there.txt"))),
              QStringLiteral("-- Original --\r\n\r\nBody of Hello there\r\n"));
}

TEST_F(RecordImportExportTest, InternetMessageImportsWithItsAttachment)
{
    const QString file = Folder(QStringLiteral("msg")) + QStringLiteral("in.eml");
    // One text part and one attachment, so that exactly one attachment is expected below. The
    // attachment's name carries folder parts, so the import has to cope with a name that is more
    // than a plain file name.
    WriteFile(file, "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: With file\r\n"
                    "Date: Tue, 12 Mar 2024 10:00:00 +0000\r\n"
                    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                    "--B\r\nContent-Type: text/plain\r\n\r\nHello\r\n"
                    "--B\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Disposition: attachment; filename=\"../../data.bin\"\r\n\r\n0123456789\r\n--B--\r\n");
    ASSERT_TRUE(ImportMessageFile(file));
    // Importing again must add neither a second message nor a second copy of its attachment; the
    // two counts below check both tables.
    ASSERT_TRUE(ImportMessageFile(file));
    ASSERT_EQ(RowCount(QStringLiteral("History")), 1);
    EXPECT_EQ(RowCount(QStringLiteral("Attachments")), 1);
    Table &h = *dm->tblHistory;
    h.First();
    EXPECT_EQ(h.FieldByName(QStringLiteral("SenderFullName")).AsString(), QStringLiteral("Ann"));
    EXPECT_EQ(h.FieldByName(QStringLiteral("AttachmentCount")).AsInteger(), 1);

    // A file that only claims to be a message adds nothing.
    WriteFile(file, QByteArray("\x01\x02 not mail", 11));
    // The file keeps its .eml name but now holds only two control characters and a few words,
    // eleven bytes in all. The content must therefore be looked at, not just the extension.
    EXPECT_THROW(ImportMessageFile(file), EVandorError);
    EXPECT_EQ(RowCount(QStringLiteral("History")), 1);
}

TEST_F(RecordImportExportTest, LongSubjectsMakeFiftyCharacterFileNames)
{
    const QString subject = QString(80, QLatin1Char('s'));
    // The empty sent date is passed on to the message file; this test needs only the subject.
    ASSERT_TRUE(ImportMessageFile(WriteMessage(QStringLiteral("long.kmsg"), subject, QString())));
    dm->tblHistory->First();
    const QString out = Folder(QStringLiteral("out"));
    ASSERT_TRUE(ExportMessage(out, 0));
    // Of the 80 characters, 50 are kept, and the extension is added after the cut, so it does not
    // count towards the limit.
    EXPECT_TRUE(QFileInfo::exists(out + QString(50, QLatin1Char('s')) + QStringLiteral(".kmsg")));

    // A character outside the basic plane across the cut is left out whole.
    const QString emoji = QString(49, QLatin1Char('e')) + QStringLiteral("😀 and more");
    // The emoji takes two UTF-16 units, the 50th and 51st of the subject. A plain cut at 50 would
    // keep half of the pair, so the name expected below has just the 49 letters before it.
    ASSERT_TRUE(ImportMessageFile(WriteMessage(QStringLiteral("emoji.kmsg"), emoji, QString())));
    // Two messages are stored by now, so the cursor is put on the right one by its subject before
    // the export.
    ASSERT_TRUE(dm->tblHistory->Locate(FieldNames::History::Subject, emoji));
    ASSERT_TRUE(ExportMessage(out, 0));
    // On failure the folder's content is printed, which shows the name that was really made.
    EXPECT_TRUE(QFileInfo::exists(out + QString(49, QLatin1Char('e')) + QStringLiteral(".kmsg")))
        << QDir(out).entryList().join(QLatin1Char('|')).toStdString();
}

TEST_F(RecordImportExportTest, MappableFieldLists)
{
    // Turns a list of field indexes into names, so that the checks below do not depend on the
    // field numbers. With stats set it asks for the list that includes the statistics fields.
    auto names = [](int kind, bool stats) {
        QStringList list;
        for (int i : stats ? RecordFieldIndexesWithStatistics(kind) : RecordFieldIndexes(kind))
            list << RecordKindFieldName(kind, i);
        return list;
    };
    const QStringList responses = names(ikResponses, false);
    EXPECT_EQ(responses.first(), QStringLiteral("Name"));
    for (const char *hidden : {"Index", "BayesTokenCount", "SearchHit", "CreationDate", "UsageCount"})
        EXPECT_FALSE(responses.contains(QLatin1String(hidden))) << hidden;
    // UsageCount appears once statistics are asked for, while BayesTokenCount stays hidden in both
    // lists.
    EXPECT_TRUE(names(ikResponses, true).contains(QStringLiteral("UsageCount")));
    EXPECT_FALSE(names(ikResponses, true).contains(QStringLiteral("BayesTokenCount")));

    const QVector<int> contacts = RecordFieldIndexes(ikContacts);
    // The custom fields are represented by one special index at the end of the list instead of by
    // their table column. The count of 1 below makes sure that the column itself is not listed as
    // well.
    EXPECT_EQ(contacts.last(), CustomFieldMapIndex);
    const QStringList contactNames = names(ikContacts, false);
    for (const char *hidden : {"Email4", "Email5", "Status", "BounceCount", "RecordDate"})
        EXPECT_FALSE(contactNames.contains(QLatin1String(hidden))) << hidden;
    EXPECT_EQ(contactNames.count(QStringLiteral("CustomFields")), 1);
    // An import also fills a contact's dates and counts (after the other
    // fields, so that columns without headings map as before); other kinds
    // import their own list.
    QStringList imported;
    for (int i : ImportFieldIndexes(ikContacts))
        imported << RecordKindFieldName(ikContacts, i);
    // All but the last entry must agree, since the last one is the custom fields entry. If the
    // plain list had 10 entries, the first 9 would match, the six dates and counts would take
    // places 10 to 15, and CustomFields would move to place 16.
    EXPECT_EQ(imported.mid(0, contacts.size() - 1), contactNames.mid(0, contacts.size() - 1));
    EXPECT_EQ(imported.mid(contacts.size() - 1),
              (QStringList{QStringLiteral("RecordDate"), QStringLiteral("LastBounce"), QStringLiteral("AdminSentDate"),
                           QStringLiteral("AdminSentCount"), QStringLiteral("UserSentDate"),
                           QStringLiteral("UserSentCount"), QStringLiteral("CustomFields")}));
    // Responses, quick texts and messages import what their back-up holds:
    // the dates and counts of use, and what a message of the History was.
    const auto importedNames = [&](int kind) {
        QStringList list;
        for (int i : ImportFieldIndexes(kind))
            list << RecordKindFieldName(kind, i);
        return list;
    };
    // These names are appended to each kind's own list and compared as whole lists, so their order
    // counts as well as their presence.
    const QStringList responseUse{QStringLiteral("CreationDate"), QStringLiteral("LastUsedDate"),
                                  QStringLiteral("UsageCount")};
    const QStringList quickTextUse{QStringLiteral("LastUsedDate"), QStringLiteral("UsageCount")};
    // ResponseID has to stay second here: the caption check below finds it at the length of the
    // plain list plus one, Header being at the length itself.
    const QStringList messageKind{QStringLiteral("Header"), QStringLiteral("ResponseID"), QStringLiteral("HistoryCode"),
                                  QStringLiteral("HistoryDate")};
    EXPECT_EQ(importedNames(ikResponses), names(ikResponses, false) + responseUse);
    EXPECT_EQ(importedNames(ikQuickText), names(ikQuickText, false) + quickTextUse);
    EXPECT_EQ(importedNames(ikHistory), names(ikHistory, false) + messageKind);
    // The response of a message travels by its name.
    EXPECT_EQ(RecordKindFieldCaption(ikHistory, ImportFieldIndexes(ikHistory).at(names(ikHistory, false).size() + 1)),
              QStringLiteral("Response"));

    const QStringList history = names(ikHistory, false);
    for (const char *hidden : {"HistoryCode", "Flag", "UserID", "Header", "MessageSize"})
        EXPECT_FALSE(history.contains(QLatin1String(hidden))) << hidden;
    // Header is hidden from the plain list but is offered along with the statistics.
    EXPECT_TRUE(names(ikHistory, true).contains(QStringLiteral("Header")));

    EXPECT_EQ(RecordKindFieldCaption(ikResponses, 4), QStringLiteral("Response Type"));
    // An index outside the table, too high or negative, gives a placeholder text instead of an
    // error. A record kind that does not exist raises, as the last check shows.
    EXPECT_EQ(RecordKindFieldCaption(ikResponses, 500), QStringLiteral("???"));
    EXPECT_EQ(RecordKindFieldName(ikResponses, -1), QStringLiteral("???"));
    EXPECT_THROW(RecordKindField(7, 1), EError);
}

TEST_F(RecordImportExportTest, ResponseAndQuickTextRows)
{
    const int p = AddProfile(QStringLiteral("Support"));
    // The cache is reset after the profile is added, so that the name Support can be turned into
    // the number p when a row is imported.
    ResetProfileCache();
    QString error;
    // A row together with the error its import must report; an empty error means that the row is
    // accepted. The first text names the case when a check fails.
    struct Case {
        const char *what;
        Row row;
        QString error;
    } cases[] = {
        {"plain body without a type", Row{ikResponses}.set("Name", "R1").set("PlainBody", "Hello"), QString()},
        {"nothing to send", Row{ikResponses}.set("Name", "R2").set("Description", "x"),
         QStringLiteral("No body or subject set for response")},
        {"web form without delimiter", Row{ikResponses}.set("Name", "R3").set("Type", "1").set("PlainBody", "x"),
         QStringLiteral("No delimiter set for web form response")},
    };
    for (Case &c : cases) {
        ImportResponseRow(c.row.columns, c.row.values, 0, false, QString(), false, QString(), error);
        EXPECT_EQ(error, c.error) << c.what;
    }
    // Finding the index by name and locating the record puts the cursor of tblResponses on it; the
    // checks on r below read whatever record that cursor stands on.
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("R1"), false)));
    Table &r = *dm->tblResponses;
    // The row gave a plain body but no type, so the type follows from the body: 2 for the body
    // that is there and 1 for the HTML body that is not.
    EXPECT_EQ(r.FieldByName(QStringLiteral("PlainBodyType")).AsInteger(), 2);
    EXPECT_EQ(r.FieldByName(QStringLiteral("HTMLBodyType")).AsInteger(), 1);
    EXPECT_TRUE(r.FieldByName(QStringLiteral("AppendOriginalMessage")).AsBoolean());
    // Without a description of its own the response gets one made from its name.
    EXPECT_EQ(r.FieldByName(QStringLiteral("Description")).AsString(), QStringLiteral("Imported response: R1"));
    // Of the three rows only R1 was stored; the two refused ones left no record behind.
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 1);

    // Names, profiles and shortcuts as a file gives them; a name clash by action.
    Row full = Row{ikResponses}.set("Name", "R1").set("PlainBody", "Again").set("RelevantProfiles", "Support,Nobody")
                   .set("Shortcut", "Ctrl+Shift+Q");
    // Action 0 on an existing name skips the row, and that is no error. The variable still holds
    // the web form message from the loop above, so the empty check also shows that each import
    // resets it.
    ImportResponseRow(full.columns, full.values, 0, false, QString(), false, QString(), error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 1);
    // Action 2 keeps both: the new response is stored under the next free name, R1 [2], and the
    // existing R1 is not replaced.
    ImportResponseRow(full.columns, full.values, 2, false, QString(), false, QString(), error);
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("R1 [2]"), false)));
    // Profile names are stored as numbers between slashes. Support becomes p, and Nobody, which
    // matches no profile, is dropped, so p = 1 gives "/1/".
    EXPECT_EQ(r.FieldByName(QStringLiteral("RelevantProfiles")).AsString(), QStringLiteral("/%1/").arg(p));
    // The shortcut text is stored as one number, the modifiers in the high bits and the key's
    // character code in the low ones: 0x6000 with 'Q' (0x51) makes 0x6051.
    EXPECT_EQ(r.FieldByName(QStringLiteral("Shortcut")).AsInteger(), 0x6000 | 'Q');

    Row noName = Row{ikResponses}.set("PlainBody", "Anonymous");
    // The row has neither a name nor profiles. The name falls back to a fixed one, and the profile
    // list passed with the call is stored as it stands.
    ImportResponseRow(noName.columns, noName.values, 0, true, QStringLiteral("/9/"), false, QString(), error);
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("Imported Response"), false)));
    EXPECT_EQ(r.FieldByName(QStringLiteral("RelevantProfiles")).AsString(), QStringLiteral("/9/"));

    // The same arrangement as for responses: what is tried, the row, and the error expected. The
    // accepted row comes last, so its empty error also shows that the earlier message was cleared.
    struct QtCase {
        const char *what;
        Row row;
        QString error;
    } qtCases[] = {
        {"file quick text without files", Row{ikQuickText}.set("Name", "Q1").set("Type", "1"),
         QStringLiteral("No attachments set for Quick Text")},
        {"text quick text without body", Row{ikQuickText}.set("Name", "Q2"), QStringLiteral("No body set for Quick Text")},
        {"text quick text", Row{ikQuickText}.set("Name", "Q3").set("HTMLBody", "<b>x</b>").set("Path", "A\\B"),
         QString()},
    };
    for (QtCase &c : qtCases) {
        ImportQuickTextRow(c.row.columns, c.row.values, 0, false, QString(), false, QString(), false, QString(), false,
                           QString(), error);
        EXPECT_EQ(error, c.error) << c.what;
    }
    Table &q = *dm->tblQuickText;
    ASSERT_TRUE(q.GotoKey(GetQuickTextIndexByName(QStringLiteral("Q3"), false)));
    // Only an HTML body was given, so its type is 2. The missing plain body is marked 0 here,
    // whereas a response marks a missing body 1.
    EXPECT_EQ(q.FieldByName(QStringLiteral("HTMLBodyType")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PlainBodyType")).AsInteger(), 0);
    // A path is stored with a closing backslash, added when the row leaves it out.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Path")).AsString(), QStringLiteral("A\\B\\"));
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 1);
}

TEST_F(RecordImportExportTest, ContactRows)
{
    QString error;
    // No address, and an address that is none.
    const struct {
        // The cell as it stands in the file, and the exact message. Blanks around the address are
        // cut off first: two spaces count as no address, and " @nowhere.com " is quoted without
        // them.
        const char *email;
        const char *error;
    } refused[] = {{"", "No email specified for record"},
                   {"  ", "No email specified for record"},
                   {"john-at-nowhere", "Invalid email \"john-at-nowhere\" specified for record"},
                   {" @nowhere.com ", "Invalid email \"@nowhere.com\" specified for record"}};
    for (const auto &c : refused) {
        Row noEmail = Row{ikContacts}.set("FullName", "No Address").set("Email", c.email);
        EXPECT_EQ(ImportContactRow(noEmail.columns, noEmail.values, {}, false, error), ImportOutcome::Refused);
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.email;
    }

    // The custom field names are the file's header row, column by column.
    Row row = Row{ikContacts}.set("Email", "ann@example.com").set("Company", "First").custom("4711").custom("")
                  .custom("Gold");
    // The header lines up with all the row's columns, not just the custom ones. The first two
    // entries belong to Email and Company and are not used as names, so 4711 is paired with the
    // third entry, CUSTNO.
    const QStringList header{QStringLiteral("Mail"), QStringLiteral("Firm"), QStringLiteral("CUSTNO"),
                             QStringLiteral("EMPTY"), QStringLiteral("TIER")};
    ImportContactRow(row.columns, row.values, header, false, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    // EMPTY is absent because its cell was blank: a custom field without a value gets no line at
    // all.
    EXPECT_EQ(GetMemoLines(dm->tblContacts->FieldByName(QStringLiteral("CustomFields"))),
              (QStringList{QStringLiteral("CUSTNO=4711"), QStringLiteral("TIER=Gold")}));

    Row again = Row{ikContacts}.set("Email", "ann@example.com").set("Company", "Second");
    // Without replace, an address already stored is left alone and no error is reported, so
    // Company still reads First.
    ImportContactRow(again.columns, again.values, {}, false, error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    EXPECT_EQ(dm->tblContacts->FieldByName(QStringLiteral("Company")).AsString(), QStringLiteral("First"));
    // With replace the same row overwrites the stored contact instead of adding another; the count
    // at the end stays at 1.
    ImportContactRow(again.columns, again.values, {}, true, error);
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    EXPECT_EQ(dm->tblContacts->FieldByName(QStringLiteral("Company")).AsString(), QStringLiteral("Second"));
    EXPECT_EQ(RowCount(QStringLiteral("Contacts")), 1);
}

// A contact's dates and counts as an export writes them: a new contact takes
// them, a contact replaced takes those given; an empty cell, or one that
// reads as no date or count, leaves the contact's own. Row by row through the
// contacts cursor and in bulk alike.
TEST_F(RecordImportExportTest, ContactRowsCarryTheirDatesAndCounts)
{
    namespace C = FieldNames::Contacts;
    // Read once and later compared with the date a new contact is given. This relies on the test's
    // clock standing still between the two moments.
    const SerialDateTime now = Now();
    // The six stored values in one piece. It is filled by position, four dates and then two
    // counts, so a change of order here must be followed in stored() and in the expected values.
    // "Sent" stands for the AdminSent fields and "received" for the UserSent ones.
    struct Expected {
        SerialDateTime recorded, bounced, sent, received;
        int sentCount, receivedCount;
    };
    // Both ways go through the same steps with the same expected values, so a difference between
    // them shows up as a failure marked with its way.
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "in bulk" : "row by row");
        // The rows are deleted by SQL, past the contacts cursor, so the table has to be refreshed
        // before it is used again. Without the clean start the second pass would find the first
        // pass's contacts.
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
        dm->tblContacts->Refresh();
        // Stays null for the row by row pass; batch.get() then hands a null pointer to the import,
        // which selects that way.
        std::unique_ptr<ContactImportBatch> batch;
        if (bulk)
            batch = std::make_unique<ContactImportBatch>();
        // No row here may report an error, not even those with unreadable cells: such cells are
        // passed over and the contact is still imported.
        auto import = [&](const Row &row, bool replace) {
            QString error;
            ImportContactRow(row.columns, row.values, {}, replace, error, batch.get());
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        };
        // Finishes the batch before reading, so that rows still held in it are in the table. More
        // rows are imported through the same batch afterwards, so Finish() must leave it ready for
        // further use.
        auto stored = [&](const char *email) {
            if (batch)
                batch->Finish();
            EXPECT_TRUE(LocateContactByAddress(MakeSmtpAddress(QString::fromLatin1(email), QString()), true));
            Table &t = *dm->tblContacts;
            return Expected{t.FieldByName(C::RecordDate).AsDateTime(),   t.FieldByName(C::LastBounce).AsDateTime(),
                            t.FieldByName(C::AdminSentDate).AsDateTime(), t.FieldByName(C::UserSentDate).AsDateTime(),
                            t.FieldByName(C::AdminSentCount).AsInteger(), t.FieldByName(C::UserSentCount).AsInteger()};
        };
        auto expectEqual = [](const Expected &got, const Expected &want) {
            EXPECT_DOUBLE_EQ(got.recorded, want.recorded);
            EXPECT_DOUBLE_EQ(got.bounced, want.bounced);
            EXPECT_DOUBLE_EQ(got.sent, want.sent);
            EXPECT_DOUBLE_EQ(got.received, want.received);
            EXPECT_EQ(got.sentCount, want.sentCount);
            EXPECT_EQ(got.receivedCount, want.receivedCount);
        };
        // Dates are written month first: 6/1/2023 is the first of June, and without a time it
        // means midnight. The leap day and the last second of a day check that neither is shifted
        // on reading.
        const Row full = Row{ikContacts}
                             .set("Email", "ann@example.com")
                             .set("RecordDate", "1/5/2023 9:15:30 AM")
                             .set("LastBounce", "6/1/2023")
                             .set("AdminSentDate", "2/29/2024 11:59:59 PM")
                             .set("AdminSentCount", "7")
                             .set("UserSentDate", "3/1/2024")
                             .set("UserSentCount", "12");
        const Expected given{EncodeDateTime(2023, 1, 5, 9, 15, 30), EncodeDateTime(2023, 6, 1, 0, 0, 0),
                             EncodeDateTime(2024, 2, 29, 23, 59, 59), EncodeDateTime(2024, 3, 1, 0, 0, 0), 7, 12};
        import(full, false);
        expectEqual(stored("ann@example.com"), given);

        // Empty or unreadable cells: a new contact starts as any does.
        const Row blank = Row{ikContacts}
                              .set("Email", "bob@example.com")
                              .set("RecordDate", "")
                              .set("AdminSentDate", "not a date")
                              .set("AdminSentCount", "")
                              .set("UserSentCount", "-3");
        import(blank, false);
        // Only the record date has a starting value of its own, the current time. The text that is
        // no date and the negative count -3 are treated like empty cells and leave 0.
        expectEqual(stored("bob@example.com"), Expected{now, 0, 0, 0, 0, 0});

        // Replaced: only what the row gives changes.
        const Row some = Row{ikContacts}
                             .set("Email", "ann@example.com")
                             .set("AdminSentCount", "8")
                             .set("AdminSentDate", "3/12/2024 2:00:00 PM")
                             .set("UserSentCount", "");
        import(some, true);
        // Starts from the values of the first import and changes just two: the count from 7 to 8,
        // and the date sent. The empty UserSentCount cell leaves 12, and the columns the row does
        // not have stay as they were.
        Expected replaced = given;
        replaced.sentCount = 8;
        replaced.sent = EncodeDateTime(2024, 3, 12, 14, 0, 0);
        expectEqual(stored("ann@example.com"), replaced);
        // Without replace the contact keeps its own.
        import(full, false);
        // The first row still says 7, but the contact is known and replace is off, so 8 and the
        // later date must remain.
        expectEqual(stored("ann@example.com"), replaced);
    }
}

TEST_F(RecordImportExportTest, HistoryRows)
{
    QString error;
    Row first = Row{ikHistory}.set("SenderEmail", "a@example.com").set("Subject", "Question")
                    .set("ToRecipients", "x@example.com\r\ny@example.com");
    ImportHistoryRow(first.columns, first.values, error);
    EXPECT_TRUE(error.isEmpty());
    // The row has no date, so it is recognised by its sender and subject, as an undated message
    // file is. The repeat is passed over without an error.
    ImportHistoryRow(first.columns, first.values, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(RowCount(QStringLiteral("History")), 1);

    Row other = Row{ikHistory}.set("SenderEmail", "a@example.com").set("Subject", "Another");
    ImportHistoryRow(other.columns, other.values, error);
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);
    // Reads the stored value by its subject through a query, so the result does not depend on
    // where the History cursor stands.
    const QVariant code = dm->DBVdr().SelectValue(
        QStringLiteral("SELECT HistoryCode FROM History WHERE Subject = ?"), {QStringLiteral("Another")});
    EXPECT_EQ(code.toInt(), 5);
    const QVariant date = dm->DBVdr().SelectValue(QStringLiteral("SELECT Date FROM History WHERE Subject = ?"),
                                                  {QStringLiteral("Another")});
    // A row without a date is stored with the current time of the test's clock.
    EXPECT_DOUBLE_EQ(date.toDouble(), clock.now());
    const QVariant to = dm->DBVdr().SelectValue(QStringLiteral("SELECT ToRecipients FROM History WHERE Subject = ?"),
                                                {QStringLiteral("Question")});
    // Recipients separated by line breaks in one cell must come back as separate lines, in the
    // same order.
    EXPECT_EQ(SplitLines(to.toString()), (QStringList{QStringLiteral("x@example.com"), QStringLiteral("y@example.com")}));
}

TEST_F(RecordImportExportTest, BodyFilesAndConversion)
{
    const QString in = Folder(QStringLiteral("bodies"));
    // The HTML and text files share a base name on purpose: importing the first also takes in the
    // second as the plain body. The title becomes the description, and the record's name comes
    // from the file name.
    WriteFile(in + QStringLiteral("Welcome.html"), "<html><head><title>Welcome text</title></head><body>Hi</body></html>");
    WriteFile(in + QStringLiteral("Welcome.txt"), "Hi in plain");
    WriteFile(in + QStringLiteral("Empty.txt"), "");
    EXPECT_TRUE(ImportBodyFileAsResponse(in + QStringLiteral("Welcome.html"), QString(), QString(), 0));
    // An empty body file is refused with false rather than an exception, and it adds no response.
    EXPECT_FALSE(ImportBodyFileAsResponse(in + QStringLiteral("Empty.txt"), QString(), QString(), 0));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 1);
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("Welcome"), false)));
    Table &r = *dm->tblResponses;
    EXPECT_EQ(r.FieldByName(QStringLiteral("HTMLBodyType")).AsInteger(), 2);
    EXPECT_EQ(r.FieldByName(QStringLiteral("PlainBodyType")).AsInteger(), 2);
    EXPECT_TRUE(r.FieldByName(QStringLiteral("PlainBody")).AsString().contains(QStringLiteral("Hi in plain")));
    EXPECT_EQ(r.FieldByName(QStringLiteral("Description")).AsString(), QStringLiteral("Welcome text"));

    EXPECT_TRUE(ImportFileAsFileQuickText(in + QStringLiteral("Welcome.txt"), QStringLiteral("Files"), QString(),
                                          QString(), QString(), 0));
    Table &q = *dm->tblQuickText;
    // Besides allowing the checks below, this puts the quick text cursor on the record that is to
    // be converted, as ConvertQuickTextToResponse takes no record of its own.
    ASSERT_TRUE(q.GotoKey(GetQuickTextIndexByName(QStringLiteral("Welcome"), false)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Type")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Description")).AsString(), QStringLiteral("inserts the file, Welcome.txt"));
    // A file quick text is no response.
    EXPECT_FALSE(ConvertQuickTextToResponse(true));
    // The refusal is shown to the user through the prompter, which keeps the messages for the
    // tests to read.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Quick Text File items cannot be converted to Responses.")});

    // The file quick text already holds the name Welcome, so action 2 stores this one as Welcome
    // [2].
    EXPECT_TRUE(ImportBodyFileAsQuickText(in + QStringLiteral("Welcome.html"), QString(), QString(), QString(),
                                          QString(), 2));
    ASSERT_TRUE(q.GotoKey(GetQuickTextIndexByName(QStringLiteral("Welcome [2]"), false)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PlainBody")).AsString(), QStringLiteral("Hi in plain"));
    // Converted under its own name; a second time the name exists: asked,
    // and converted under a new name, or not at all. The quick text keeps
    // its keyboard shortcut; the response has none (one key, one item).
    q.Edit();
    q.FieldByName(QStringLiteral("Shortcut")).SetAsInteger(49239);
    // The shortcut has to be posted before the conversion, so that the record converted really has
    // one that could be copied.
    q.Post();
    // Clears the refusal of the file quick text, so that the empty check below speaks only of this
    // conversion.
    prompter.clear();
    EXPECT_TRUE(ConvertQuickTextToResponse(true));
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The conversion may have moved the cursor. Finding the quick text again serves the check and
    // also makes it the record for the two conversions that follow.
    ASSERT_TRUE(q.GotoKey(GetQuickTextIndexByName(QStringLiteral("Welcome [2]"), false)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Shortcut")).AsInteger(), 49239);
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("Welcome [2]"), false)));
    EXPECT_EQ(r.FieldByName(QStringLiteral("Shortcut")).AsInteger(), 0);
    EXPECT_EQ(r.FieldByName(QStringLiteral("PlainBodySubject")).AsString(), GetDefaultReplySubject());
    EXPECT_TRUE(r.FieldByName(QStringLiteral("PlainBody")).AsString().contains(QStringLiteral("Hi in plain")));
    // The answer is set before the call that asks the question. After No nothing is created, and
    // the count stays at 2.
    prompter.answer(mrNo);
    EXPECT_FALSE(ConvertQuickTextToResponse(true));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 2);
    // Worked out before the conversion: once the name is taken, the same call would give a
    // different one.
    const QString newName = MakeUniqueResponseName(QStringLiteral("Welcome [2]"));
    prompter.answer(mrYes);
    EXPECT_TRUE(ConvertQuickTextToResponse(true));
    // One question for each of the two conversions since the clearing; the first of all, which met
    // no clash, asked nothing.
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages().value(0).startsWith(
        QStringLiteral("A response already exists by the name, Welcome [2].  Do you still want")));
    // An index above 0 means that a response by that name was found.
    EXPECT_GT(GetResponseIndexByName(newName, false), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 3);
}
