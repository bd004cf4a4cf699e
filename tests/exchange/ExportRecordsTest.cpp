/*
 * Exercises the record exporter from table rows to finished output: text files, workbooks, printed
 * lines, archives and folders with a file per record. The database tests add rows straight to the
 * tables behind dm, run an export, then compare the exact bytes, the files left in the folder, the
 * messages gathered by prompter and the progress kept by services. Messages pile up within a test,
 * so prompter is cleared before a check on the whole list. Failing disks and locked folders are
 * simulated by a FailingFileLayer object in the test's scope. ExportChoicesTest needs no database
 * and covers page order, file names and stored defaults.
 */
#include "ExchangeDbFixture.h"
#include "ExcelTestSupport.h"
#include "FailingFileLayer.h"
#include "data/AttachmentSets.h"
#include "data/DatabaseTables.h"
#include "exchange/ExportRecords.h"
#include "exchange/RecordImportExport.h"
#include "platform/FormatSettings.h"
#include "shared/StringLists.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {
// Builds the field list in the form the exporter takes it, as decimal strings. The order given
// here is the order of the columns in the output.
QStringList Codes(std::initializer_list<int> codes)
{
    QStringList list;
    for (int c : codes)
        list << QString::number(c);
    return list;
}
// Finds a field's index by searching the kind's list, statistics included, for its name. An
// unknown name gives -1, which Codes would pass on as the text "-1", so a test should check the
// result before relying on it.
int FieldPos(int kind, const QString &name)
{
    for (int i : RecordFieldIndexesWithStatistics(kind))
        if (RecordKindFieldName(kind, i) == name)
            return i;
    return -1;
}
// Splits a line back into cells with the shared delimited-text parser, so a test can compare
// values without spelling out the quoting in the file.
QStringList Cells(const QString &line, QChar delimiter)
{
    QStringList cells;
    SetDelimitedTextWith(cells, delimiter, line);
    return cells;
}
} // namespace

// Adds helpers for filling the contact and history tables on top of the database, folders and
// recorders that ExchangeDb provides.
class ExportRecordsTest : public ExchangeDb {
protected:
    // Appends and posts one contact, then returns its key, which is read after Post while the
    // table still stands on the new row. Custom fields go in as one text of Name=Value lines.
    qint64 AddContact(const QString &email, const QString &name, const QString &custom = QString())
    {
        Table *t = dm->tblContacts;
        t->Append();
        t->FieldByName(FieldNames::Contacts::Email).SetAsString(email);
        t->FieldByName(FieldNames::Contacts::FullName).SetAsString(name);
        t->FieldByName(FieldNames::Contacts::CustomFields).SetAsString(custom);
        t->Post();
        return t->CurrentKey();
    }
    // Works like AddContact, and callers rely on the table still standing on the new row
    // afterwards, to edit it or read its key. Profile 0 stands for a record given no profile.
    qint64 AddHistory(const QString &subject, SerialDateTime date, int profile = 0)
    {
        Table *t = dm->tblHistory;
        t->Append();
        t->FieldByName(FieldNames::History::Subject).SetAsString(subject);
        t->FieldByName(FieldNames::History::Date).SetAsDateTime(date);
        t->FieldByName(FieldNames::History::Profile).SetAsInteger(profile);
        t->Post();
        return t->CurrentKey();
    }
    QString Text(const QString &path) { return QString::fromUtf8(ReadFile(path)); }
};

TEST_F(ExportRecordsTest, TextFilesQuoteWhatNeedsItAndTheCustomFieldsBecomeColumns)
{
    // The columns follow this list and not the order inside the contact: Ann's text holds Size
    // before Region, yet Region is expected first.
    ContactCustomFieldNames = QStringList{QStringLiteral("Region"), QStringLiteral("Size")};
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann \"The Boss\" Lee"),
               QStringLiteral("Size=50\r\nRegion=North, East"));
    // Bob has no custom fields, so his row must still hold two empty cells there to keep Email in
    // its column.
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob"));
    const int email = FieldPos(ikContacts, FieldNames::Contacts::Email);
    const int name = FieldPos(ikContacts, FieldNames::Contacts::FullName);
    // Without these checks a renamed field would pass -1 to the exporter, and the failure would
    // show up far from its cause.
    ASSERT_GE(email, 0);
    ASSERT_GE(name, 0);

    const QString csv = Folder(QStringLiteral("out")) + QStringLiteral("contacts.csv");
    // Three codes give four columns, because CustomFieldMapIndex expands to one column per name in
    // ContactCustomFieldNames. The null QChar leaves the delimiter to the exporter, which uses a
    // comma for this file.
    ASSERT_TRUE(ExportRecordsToFile(emExport, ikContacts, csv, QString(), Codes({name, CustomFieldMapIndex, email}),
                                    false, true, QChar()));
    const QByteArray bytes = ReadFile(csv);
    // Comparing whole bytes also pins down that there is no byte order mark and that the last line
    // ends in CRLF. A space is enough to get a cell quoted, as "Full Name" shows, a comma does the
    // same, and inner quotes are doubled.
    EXPECT_EQ(bytes, QByteArray("\"Full Name\",Region,Size,Email\r\n"
                                "\"Ann \"\"The Boss\"\" Lee\",\"North, East\",50,ann@example.com\r\n"
                                "Bob,,,bob@example.com\r\n"))
        << bytes.constData();
    EXPECT_EQ(services.progressCaptions.value(0), QStringLiteral("Exporting Records"));
    // The number shown counts from 1, so two contacts end at 2.
    EXPECT_EQ(services.progressTexts.last(), QStringLiteral("Exporting record 2"));

    // A ".txt" file is tab-separated.
    const QString txt = Folder(QStringLiteral("out")) + QStringLiteral("contacts.txt");
    ASSERT_TRUE(ExportRecordsToFile(emExport, ikContacts, txt, QString(), Codes({email, name}), false, true,
                                    QLatin1Char('\t')));
    const QStringList lines = SplitLines(Text(txt));
    // Parsing the line first means this checks the value that comes back, inner quotes included,
    // whatever quoting the writer chose.
    EXPECT_EQ(Cells(lines.value(1), QLatin1Char('\t')),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("Ann \"The Boss\" Lee")}));
    EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("Email\t")));
}

TEST_F(ExportRecordsTest, CellsShowNamesKeysDatesAndMemosAsTheUserKnowsThem)
{
    const int sales = AddProfile(QStringLiteral("Sales"));
    const int support = AddProfile(QStringLiteral("Support"));
    Table *r = dm->tblResponses;
    r->Append();
    r->FieldByName(FieldNames::Name).SetAsString(QStringLiteral("Thanks"));
    // Profile keys are stored between slashes, so keys 1 and 2 would be "/1/2/". The cell must
    // show the profile names joined by commas instead.
    r->FieldByName(QStringLiteral("RelevantProfiles")).SetAsString(QStringLiteral("/%1/%2/").arg(sales).arg(support));
    // The letter's code sits in the low byte with two modifier bits above it, 0x6041 in all, and
    // the cell turns that into the key names a user reads.
    r->FieldByName(QStringLiteral("Shortcut")).SetAsInteger(0x4000 | 0x2000 | 'A');
    r->Post();
    EXPECT_EQ(RecordCellText(*r, ikResponses, r->FieldByName(QStringLiteral("RelevantProfiles")).Index()),
              QStringLiteral("Sales,Support"));
    EXPECT_EQ(RecordCellText(*r, ikResponses, r->FieldByName(QStringLiteral("Shortcut")).Index()),
              QStringLiteral("Shift+Ctrl+A"));

    // History: the profile's name, the attachments one a line, the date as
    // the short date and time, the body's line breaks as LF without the last.
    const QString file1 = Folder(QStringLiteral("att")) + QStringLiteral("a.txt");
    const QString file2 = Folder(QStringLiteral("att")) + QStringLiteral("b.txt");
    WriteFile(file1, "one");
    WriteFile(file2, "two");
    int set = 0;
    qint64 size = 0;
    int count = 0;
    // The new set's number comes back in set, and the history record refers to its attachments by
    // that number alone.
    StoreAttachmentSet({file1, file2}, set, size, count, true);
    ASSERT_GT(set, 0);
    // A date and a time of day add up to one value: 14:07:09 is 50829 of 86400 seconds, about
    // 0.588 of a day, on top of the date.
    const SerialDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    AddHistory(QStringLiteral("Hello"), when, sales);
    Table *h = dm->tblHistory;
    // Edits the record AddHistory has just posted, since the table has not moved since.
    h->Edit();
    h->FieldByName(FieldNames::History::AttachmentSetIndex).SetAsInteger(set);
    h->FieldByName(FieldNames::History::PlainTextBody).SetAsString(QStringLiteral("line 1\r\nline 2\r\n\r\n"));
    h->Post();
    // Reads from whichever row h stands on, so the table must not move while these checks run.
    auto cell = [&](const QString &field) { return RecordCellText(*h, ikHistory, h->FieldByName(field).Index()); };
    EXPECT_EQ(cell(FieldNames::History::Profile), QStringLiteral("Sales"));
    QStringList entries;
    GetAttachmentSetEntries(set, entries);
    // Stops here if the set came back empty; otherwise the next check could pass by comparing two
    // empty strings.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(cell(FieldNames::History::AttachmentSetIndex), entries.join(QLatin1Char('\n')));
    EXPECT_EQ(cell(FieldNames::History::Date), QStringLiteral("3/5/2024 2:07:09 PM"));
    // The body ends in two line breaks and both are dropped, while the one between the lines
    // stays.
    EXPECT_EQ(cell(FieldNames::History::PlainTextBody), QStringLiteral("line 1\nline 2"));
    // Urgent was not set on this record, and it must still show as False and not as an empty cell.
    EXPECT_EQ(cell(FieldNames::History::Urgent), QStringLiteral("False"));
}

TEST_F(ExportRecordsTest, OnlyTheShownRecordsWhenAskedAndTheFilterStaysAsItWas)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob"));
    Table *t = dm->tblContacts;
    // Hides Ann from the table view, so the two exports below can differ only by the flag that
    // asks for the shown records.
    t->SetFilter(QStringLiteral("FullName='Bob'"));
    t->SetFiltered(true);
    const int email = FieldPos(ikContacts, FieldNames::Contacts::Email);
    const QString all = Folder(QStringLiteral("out")) + QStringLiteral("all.csv");
    // With the flag false the export must reach past the filter and write Ann as well.
    ASSERT_TRUE(ExportRecordsToFile(emExport, ikContacts, all, QString(), Codes({email}), false, true, QChar()));
    EXPECT_EQ(ReadFile(all), QByteArray("Email\r\nann@example.com\r\nbob@example.com\r\n"));
    // The filter must be back on and in force afterwards: a count of 1 shows that the view is down
    // to Bob again.
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 1);

    const QString shown = Folder(QStringLiteral("out")) + QStringLiteral("shown.csv");
    ASSERT_TRUE(ExportRecordsToFile(emExport, ikContacts, shown, QString(), Codes({email}), true, true, QChar()));
    EXPECT_EQ(ReadFile(shown), QByteArray("Email\r\nbob@example.com\r\n"));
}

TEST_F(ExportRecordsTest, NothingToWriteACancelAndAFailingDiskLeaveTheOldFile)
{
    const int email = FieldPos(ikContacts, FieldNames::Contacts::Email);
    const QString out = Folder(QStringLiteral("out"));
    // Text and workbook alike: nothing written, not even a temporary file,
    // and the file the user named keeps what it held.
    const char *names[] = {"c.xls", "c.csv"};
    // Runs before any contact is added, because the message about having no records depends on an
    // empty table.
    for (const char *name : names) {
        SCOPED_TRACE(name);
        prompter.clear();
        EXPECT_FALSE(ExportRecordsToFile(emExport, ikContacts, out + QString::fromLatin1(name), QString(),
                                         Codes({email}), false, true, QChar()));
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("There are no records to export")});
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList());
    }
    // Thirty records leave room for a cancel at position 25, when the export is well under way but
    // not finished.
    for (int i = 0; i < 30; ++i)
        AddContact(QStringLiteral("c%1@example.com").arg(i), QString());
    services.cancelAtPosition = 25;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString file = out + QString::fromLatin1(name);
        WriteFile(file, "old");
        prompter.clear();
        EXPECT_FALSE(ExportRecordsToFile(emExport, ikContacts, file, QString(), Codes({email}), false, true, QChar()));
        // A cancel is the user's own choice, so it returns false without a message.
        EXPECT_TRUE(prompter.messages().isEmpty());
        EXPECT_EQ(ReadFile(file), QByteArray("old"));
        // The named file must be the only one in the folder, which shows that no temporary file
        // stays behind after a cancel.
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QString::fromLatin1(name)});
        // Clears the folder for the next name, whose listing must hold just its own file.
        QFile::remove(file);
    }
    // Turns the cancel off, so the failure below can come only from the disk.
    services.cancelAtPosition = -1;
    const QString file = out + QStringLiteral("c.csv");
    WriteFile(file, "old");

    {
        FailingFileLayer failing;
        // The full file would take 507 bytes: 7 for the heading line, 10 lines of 16 and 20 lines
        // of 17. A limit of 100 therefore fails partway through the records.
        failing.FailAfterBytes = 100;
        EXPECT_FALSE(ExportRecordsToFile(emExport, ikContacts, file, QString(), Codes({email}), false, true, QChar()));
    }
    EXPECT_EQ(prompter.messages().value(0),
              QStringLiteral("An error was encountered exporting your records to the file, %1.  Check that you have "
                             "sufficient disk space and try again.")
                  .arg(file));
    EXPECT_EQ(ReadFile(file), QByteArray("old"));

    // A folder the user may not write to: nothing is written, whether text or workbook.
    {
        FailingFileLayer readOnly;
        readOnly.ReadOnlyFolders << Folder(QStringLiteral("locked"));
        for (const char *name : {"c.csv", "c.xls"}) {
            prompter.clear();
            const QString locked = Folder(QStringLiteral("locked")) + QString::fromLatin1(name);
            EXPECT_FALSE(ExportRecordsToFile(emExport, ikContacts, locked, QString(), Codes({email}), false, true,
                                             QChar()));
            EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Unable to write to the file, ") + locked});
            EXPECT_FALSE(QFileInfo::exists(locked));
        }
    }

    // A file export does not make up for a missing folder; it reports the same message as for a
    // locked one. ExportRecordsToFolder, in contrast, creates its folder.
    prompter.clear();
    EXPECT_FALSE(ExportRecordsToFile(emExport, ikContacts, dir.path() + QStringLiteral("/missing/c.csv"), QString(),
                                     Codes({email}), false, true, QChar()));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Unable to write to the file, ") + dir.path() + QStringLiteral("/missing/c.csv")});
}

TEST_F(ExportRecordsTest, PrintingHandsTabbedLinesToThePrinter)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
    const int email = FieldPos(ikContacts, FieldNames::Contacts::Email);
    const int name = FieldPos(ikContacts, FieldNames::Contacts::FullName);
    QStringList printed;
    PrintOutcome outcome = PrintOutcome::Printed;
    // Stands in for the printer. It captures outcome by reference, so changing that variable below
    // changes what the next run is told.
    auto print = [&](const QStringList &lines, const QString &) {
        printed = lines;
        return outcome;
    };
    // The file name stays empty, as the lines go to the callback. They arrive without line ends,
    // headings first.
    EXPECT_TRUE(ExportRecordsToFile(emPrint, ikContacts, QString(), QString(), Codes({name, email}), false, true,
                                    QLatin1Char('\t'), print));
    EXPECT_EQ(printed, (QStringList{QStringLiteral("Full Name\tEmail"), QStringLiteral("Ann Lee\tann@example.com")}));
    EXPECT_EQ(services.progressCaptions.value(0), QStringLiteral("Printing Records"));

    outcome = PrintOutcome::Cancelled;
    EXPECT_FALSE(ExportRecordsToFile(emPrint, ikContacts, QString(), QString(), Codes({name}), false, true,
                                     QLatin1Char('\t'), print));
    // A cancelled print returns false in silence, while a failed one below returns false with a
    // message.
    EXPECT_TRUE(prompter.messages().isEmpty());
    outcome = PrintOutcome::Failed;
    EXPECT_FALSE(ExportRecordsToFile(emPrint, ikContacts, QString(), QString(), Codes({name}), false, true,
                                     QLatin1Char('\t'), print));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered printing your records")});
}

TEST_F(ExportRecordsTest, WorkbookHoldsNumbersAsNumbersAndTextAsText)
{
    AddHistory(QStringLiteral("Hello"), EncodeDate(2024, 3, 5));
    const int subject = FieldPos(ikHistory, FieldNames::History::Subject);
    // The record's own key is taken as a column because it is a number, to set against the subject
    // as text.
    const int index = dm->tblHistory->FieldByName(FieldNames::Index).Index();
    const QString file = Folder(QStringLiteral("out")) + QStringLiteral("history.xls");
    ASSERT_TRUE(ExportRecordsToFile(emExport, ikHistory, file, QString(), Codes({index, subject}), false, true, QChar()));
    const QJsonObject book = ReadWithXlrd(file);
    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Export"));
    const QJsonArray cells = sheets[0].toObject().value(QStringLiteral("cells")).toArray();
    // [row, col, ctype, value, format]: ctype 1 text, 2 number.
    QMap<QPair<int, int>, QJsonArray> cellAt;
    // Keyed by row and column, so the checks do not depend on the order in which the reader lists
    // the cells.
    for (const QJsonValue &c : cells)
        cellAt[qMakePair(c.toArray()[0].toInt(), c.toArray()[1].toInt())] = c.toArray();
    auto at = [&cellAt](int row, int col) { return cellAt.value(qMakePair(row, col)); };
    EXPECT_EQ(at(0, 1)[3].toString(), QStringLiteral("Subject"));
    EXPECT_EQ(at(1, 0)[2].toInt(), 2);
    // The table holds one history record, so its current key is the value expected in the row
    // below the headings.
    EXPECT_EQ(at(1, 0)[3].toDouble(), double(dm->tblHistory->CurrentKey()));
    EXPECT_EQ(at(1, 1)[2].toInt(), 1);
    EXPECT_EQ(at(1, 1)[3].toString(), QStringLiteral("Hello"));
}

TEST_F(ExportRecordsTest, AWorkbookPastItsRowLimitGoesOnInASecondOneWithAnEmptyFirstRow)
{
    const QString file = Folder(QStringLiteral("big")) + QStringLiteral("big.xls");
    // Drives the workbook writer directly, without seventy thousand table rows. The calls go Open,
    // then Row for headings and records, then Finish.
    WorkbookRows rows(file);
    ASSERT_TRUE(rows.Open());
    rows.Row({QStringLiteral("Number")}, {false});
    const int records = 70000;
    // The headings take row 0, so in the first book record i lands on row i and holds the value i.
    // The true flag marks the cell as a number.
    for (int i = 1; i <= records; ++i)
        rows.Row({QString::number(i)}, {true});
    ASSERT_TRUE(rows.Finish());
    const QString second = Folder(QStringLiteral("big")) + QStringLiteral("big_2.xls");
    EXPECT_EQ(rows.FileNames, (QStringList{file, second}));

    // The first book ends with row 65501 (record 65501); the second begins
    // with an empty row and carries on with the next record.
    const ReadResult first = ReadAll(file);
    ASSERT_TRUE(first.openError.isEmpty());
    int lastRow = 0;
    double lastValue = 0;
    // Looks for the highest row instead of taking the last cell, so the order of the cells does
    // not matter.
    for (const ReadCell &c : first.cells)
        if (c.row > lastRow) {
            lastRow = c.row;
            lastValue = c.value.toDouble();
        }
    EXPECT_EQ(lastRow, WorkbookRows::RowLimit + 1);
    EXPECT_EQ(lastValue, double(WorkbookRows::RowLimit + 1));
    const QJsonObject book = ReadWithXlrd(second);
    const QJsonArray cells = book.value(QStringLiteral("sheets")).toArray()[0].toObject().value(QStringLiteral("cells")).toArray();
    ASSERT_FALSE(cells.isEmpty());
    // The empty first row leaves no cell behind, so the first cell found is on row 1 and holds
    // record 65502.
    EXPECT_EQ(cells.first().toArray()[0].toInt(), 1);
    EXPECT_EQ(cells.first().toArray()[3].toDouble(), double(WorkbookRows::RowLimit + 2));
    // The second book holds what the first did not take: 70000 - 65501 = 4499 cells, with no
    // heading among them.
    EXPECT_EQ(cells.size(), records - (WorkbookRows::RowLimit + 1));
}

TEST_F(ExportRecordsTest, ArchivingWritesTheOldRecordsFirstAndDeletesThemOnlyOnceTheFileIsWhole)
{
    // Read once, so the record dates and the cutoffs are measured from the same moment.
    const SerialDateTime now = Now();
    // The records are added out of date order, 400 days old before 500, so that writing them in
    // table order would fail the order check below.
    AddHistory(QStringLiteral("old 1"), now - 400);
    AddHistory(QStringLiteral("new"), now - 10);
    AddHistory(QStringLiteral("old 2"), now - 500);
    const QString file = Folder(QStringLiteral("arch")) + QStringLiteral("archive.csv");
    Table &history = *dm->tblHistory;

    // A disk that fails keeps every record.
    {
        FailingFileLayer failing;
        // Ten bytes are not enough even for the heading "History Code", so the write breaks off
        // before any record is in the file.
        failing.FailAfterBytes = 10;
        EXPECT_FALSE(ArchiveRecordsBefore(ikHistory, history, FieldNames::History::Date, now - 30, file));
    }
    EXPECT_EQ(RowCount(TableNames::History), 3);
    EXPECT_FALSE(QFileInfo::exists(file));

    prompter.clear();
    EXPECT_TRUE(ArchiveRecordsBefore(ikHistory, history, FieldNames::History::Date, now - 30, file));
    // The two records older than 30 days are gone and the 10-day one stays; the next check makes
    // sure it is the right one.
    EXPECT_EQ(RowCount(TableNames::History), 1);
    EXPECT_EQ(RowCount(TableNames::History, QStringLiteral("Subject='new'")), 1);
    const QStringList lines = SplitLines(Text(file));
    ASSERT_EQ(lines.size(), 3);
    // Oldest first: the archive walks the records in date order.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("old 2")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("old 1")));
    // The archive holds what a restore needs of the records it takes away.
    for (const QString &heading : {QStringLiteral("History Code"), QStringLiteral("Response"),
                                   QStringLiteral("History Date"), QStringLiteral("Header")})
        EXPECT_TRUE(lines[0].contains(heading)) << heading.toStdString() << ": " << lines[0].toStdString();
    // Archiving has to leave the table unfiltered, or later users of it would see only part of the
    // history.
    EXPECT_FALSE(history.Filtered());
    EXPECT_EQ(services.progressCaptions.value(0), QStringLiteral("Archiving Records"));

    // Nothing that old: true, and no file.
    const QString none = Folder(QStringLiteral("arch")) + QStringLiteral("none.csv");
    EXPECT_TRUE(ArchiveRecordsBefore(ikHistory, history, FieldNames::History::Date, now - 3000, none));
    EXPECT_FALSE(QFileInfo::exists(none));
    EXPECT_EQ(RowCount(TableNames::History), 1);
}

TEST_F(ExportRecordsTest, FolderExportsWriteAFilePerRecordInTheChosenFormat)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Stone"));
    const QString folder = dir.path() + QStringLiteral("/new/contacts/");   // made on the way
    ASSERT_TRUE(ExportRecordsToFolder(ikContacts, folder, false, fefRecordFile, false, true, false));
    // Sorted by name, so the comparison does not hang on the order of the file system. The files
    // take their names from the contacts' full names.
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Ann Lee.kct"), QStringLiteral("Bob Stone.kct")}));

    const QString plain = Folder(QStringLiteral("plain"));
    ASSERT_TRUE(ExportRecordsToFolder(ikContacts, plain, false, fefPlainText, false, true, false));
    EXPECT_TRUE(Text(plain + QStringLiteral("Ann Lee.txt")).startsWith(QStringLiteral("Full Name: Ann Lee\r\nEmail: ")));

    // A folder that cannot be made.
    WriteFile(dir.path() + QStringLiteral("/afile"), "x");
    prompter.clear();
    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created.
    EXPECT_FALSE(ExportRecordsToFolder(ikContacts, dir.path() + QStringLiteral("/afile/sub"), false, fefRecordFile,
                                       false, true, false));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Unable to create export folder:\r\n\r\n") + dir.path() +
                                               QStringLiteral("/afile/sub")});
}

TEST(ExportChoicesTest, PagesFormatsExtensionsAndDefaults)
{
    // The first argument leaves out the page for choosing file or folder, and the second adds the
    // page for choosing fields.
    EXPECT_EQ(ExportPageSequence(true, true), (QVector<int>{epWhat, epFields}));
    EXPECT_EQ(ExportPageSequence(false, true), (QVector<int>{epWhat, epFileOrFolder, epFields}));
    EXPECT_EQ(ExportPageSequence(false, false), (QVector<int>{epWhat, epFileOrFolder}));
    EXPECT_EQ(ExportFolderFormats(ikContacts), (QVector<int>{fefRecordFile, fefPlainText}));
    EXPECT_EQ(ExportFolderFormats(ikQuickText).size(), 3);
    EXPECT_EQ(ExportFolderFormatCaption(ikHistory, fefRecordFile), QStringLiteral("Vandor Relay Messages (*.kmsg)"));

    // Only the last part of the path decides whether an extension is there: the dot in
    // "/tmp/a.b/report" belongs to a folder, so ".xls" is still added. A bare final dot is
    // completed, not doubled, and an empty name stays empty.
    const struct {
        const char *typed, *result;
    } names[] = {{"report", "report.xls"}, {"report.", "report.xls"}, {"report.csv", "report.csv"},
                 {"/tmp/a.b/report", "/tmp/a.b/report.xls"}, {"", ""}};
    for (const auto &n : names)
        EXPECT_EQ(ExportFileNameWithExtension(QString::fromLatin1(n.typed)), QString::fromLatin1(n.result)) << n.typed;

    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/Settings.ini");
    // The settings file does not exist yet, so these are the built-in defaults.
    ExportDefaults fresh = ReadExportDefaults(ini, false);
    EXPECT_EQ(fresh.ExportType, 0);
    EXPECT_TRUE(fresh.ExportToFile && fresh.ReplicateFolderTree && !fresh.ExportSelection);
    ExportDefaults d;
    d.ExportType = 3;
    d.ExportFields = QStringLiteral("101");
    d.ExportToFile = false;
    d.ExportFile = QStringLiteral("/x/y.csv");
    WriteExportDefaults(ini, true, d);
    // Reads the file without text mode, which keeps the CRLF line ends that the check on the
    // section compares.
    const QString text = QString::fromUtf8([&] {
        QFile f(ini);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    EXPECT_TRUE(text.contains(QStringLiteral("[Print_Defaults]\r\nDefaultExportType=3\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("DefaultExportToFile=False")));
    const ExportDefaults back = ReadExportDefaults(ini, true);
    EXPECT_EQ(back.ExportType, 3);
    EXPECT_EQ(back.ExportFields, QStringLiteral("101"));
    EXPECT_FALSE(back.ExportToFile);
    EXPECT_EQ(ReadExportDefaults(ini, false).ExportType, 0);   // the export keeps its own section
}

TEST_F(ExportRecordsTest, AFailedRecordOfAFolderExportIsSkippedOrEndsTheRunAsTheUserSays)
{
    for (const char *name : {"Ann Lee", "Bob Stone", "Cora Dunn"})
        AddContact(QString::fromLatin1(name).section(QLatin1Char(' '), 0, 0).toLower() + QStringLiteral("@example.com"),
                   QString::fromLatin1(name));
    const QString folder = Folder(QStringLiteral("failing"));
    FailingFileLayer failing;
    // Plain text starts with "Full Name: ", already 11 characters, so five bytes make each of the
    // three records fail.
    failing.FailAfterBytes = 5;
    // The record number goes in for %1. Nothing stands between the colon and the line breaks, as
    // the simulated failure brings no error text of its own.
    const QString question = QStringLiteral("An error was encountered exporting record %1: \r\n\r\nDo you want to "
                                            "continue exporting?");
    prompter.answer(mrYes);   // go on after the first
    prompter.answer(mrNo);    // stop at the second
    EXPECT_FALSE(ExportRecordsToFolder(ikContacts, folder, false, fefPlainText, false, true, false));
    // Two questions for three contacts: the No at the second record ends the run before the third
    // is tried.
    EXPECT_EQ(prompter.messages(), (QStringList{question.arg(1), question.arg(2)}));
    EXPECT_TRUE(services.logContains(QStringLiteral("Export record failure")));

    // Without reports every record is tried and the run goes on.
    prompter.clear();
    // The result is true although no record could be written, so a caller that turns reports off
    // cannot tell from it that records failed.
    EXPECT_TRUE(ExportRecordsToFolder(ikContacts, folder, false, fefPlainText, false, false, false));
    EXPECT_TRUE(prompter.calls().isEmpty());
    // The same layer serves both runs, so its count adds up: two attempts before the user stopped,
    // then all three.
    EXPECT_EQ(failing.FailedWrites, 2 + 3);
}
