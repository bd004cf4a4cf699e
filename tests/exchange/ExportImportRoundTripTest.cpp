#include "ExchangeDbFixture.h"
#include "exchange/ExportRecords.h"
#include "exchange/FolderImport.h"
#include "exchange/ImportFieldMapping.h"
#include "exchange/MultiColumnImport.h"
#include "data/MessageRecords.h"
#include "fields/QuickTexts.h"
#include "platform/DateTime.h"

#include <QFileInfo>
#include <map>

// What is exported is what comes back: contacts, responses and quick texts
// written out by the export and read in again by the import, as a user moves
// them between databases.
namespace {

class ExportImportRoundTripTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        QDir().mkpath(services.SettingsFolder());
        ContactCustomFieldNames = QStringList{QStringLiteral("Shoe Size")};
        m_profile = AddProfile(QStringLiteral("Sales"));
        m_product = AddProduct(QStringLiteral("Widget"));
    }
    void TearDown() override
    {
        ContactCustomFieldNames.clear();
        ExchangeDb::TearDown();
    }

    // Every record of the kind's table: its key (name or address) and the
    // texts of the fields an import can fill (with Statistics a contact's
    // dates and counts too, which a contact's record file does not carry);
    // an attachment is its bytes (two
    // files of one name meet in an export folder, and one takes a new name). A cell of a text file holds no trailing line break (by the
    // export's rule for memos): TrimBreaks compares without them.
    std::map<QString, QStringList> Snapshot(int kind, bool TrimBreaks = false, bool Statistics = true)
    {
        Table &t = *ExportKindTable(kind);
        std::map<QString, QStringList> records;
        const QVector<int> fields = Statistics ? ImportFieldIndexes(kind) : RecordFieldIndexes(kind);
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (int code : fields) {
                if (code == CustomFieldMapIndex) {
                    values << SplitLines(t.FieldByName(FieldNames::Contacts::CustomFields).AsString()).join(QLatin1Char('|'));
                    continue;
                }
                const QString name = RecordKindFieldName(kind, code);
                QString value = t.FieldByName(name).AsString();
                if (name == QLatin1String("Attachments")) {
                    QStringList files;
                    for (const QString &path : SplitLines(value))
                        files << QFileInfo(path).suffix() + QLatin1Char('=') + QString::fromUtf8(ReadFile(path));
                    value = files.join(QLatin1Char('|'));
                }
                while (TrimBreaks && (value.endsWith(QLatin1Char('\n')) || value.endsWith(QLatin1Char('\r'))))
                    value.chop(1);
                values << name + QLatin1Char('=') + value;
            }
            const QString key = t.FieldByName(kind == ikContacts ? FieldNames::Contacts::Email : FieldNames::Name).AsString();
            records[key] = values;
        }
        return records;
    }
    void DeleteAll(int kind)
    {
        Table &t = *ExportKindTable(kind);
        t.First();
        while (!t.IsEmpty())
            t.Delete();
        ResetResponseNameCache();
    }
    // The file imported as the wizard does with its guessed mapping.
    // EveryColumn: every column of the file is mapped to the field of its
    // heading (or for contacts to a custom field of that name).
    MultiColumnImportResult ImportFile(int kind, const QString &file, bool EveryColumn = false,
                                       int DuplicateAction = 0)
    {
        ImportFileContent content;
        LoadImportFile(file, content);
        ImportFieldMapping mapping;
        mapping.Kind = kind;
        mapping.HeaderRow = content.HeaderRow;
        mapping.FirstRow = content.FirstRow;
        mapping.Build(true, true, true);
        EXPECT_TRUE(mapping.CheckPage());
        for (int row = 0; EveryColumn && row < mapping.RowCount(); ++row) {
            const int code = mapping.Destination(row).toInt();
            const QString heading = mapping.FieldText(row);
            EXPECT_TRUE(code == CustomFieldMapIndex ? ContactCustomFieldNames.contains(heading)
                                                    : RecordKindFieldCaption(kind, code) == heading)
                << heading.toStdString() << " -> " << ImportFieldMapping::CodeCaption(kind, mapping.Destination(row)).toStdString();
        }
        MultiColumnImport import;
        import.Kind = kind;
        import.FileName = file;
        import.HasHeaderRow = mapping.HasHeaderRow();
        import.Delimiter = content.Delimiter;
        import.Grid = content.Workbook ? &content.Grid : nullptr;
        import.Mapping = mapping.MappingList();
        import.DuplicateAction = DuplicateAction;
        import.UseProfiles = !mapping.ProfilesMapped();
        import.UseProducts = !mapping.ProductsMapped();
        import.UseFolder = !mapping.FolderMapped();
        import.UseKeywords = !mapping.KeywordsMapped();
        return ImportMultiColumnFile(import);
    }
    QStringList AllFields(int kind)
    {
        QStringList codes;
        for (int code : RecordFieldIndexesWithStatistics(kind))
            codes << QString::number(code);
        return codes;
    }
    void AddContacts()
    {
        // With the dates and counts a contact gathers (Bob has written and
        // been written to never; a date at midnight is written without its time).
        const struct {
            const char *email, *name, *company, *address, *custom;
            SerialDateTime recorded, bounced, sent, received;
            int sentCount, receivedCount;
        } people[] = {
            {"ann@example.com", "Ann Lee", "Lee, Smith & Co", "1 Main St\r\nSpringfield", "Shoe Size=38",
             EncodeDateTime(2023, 1, 5, 9, 15, 30), EncodeDateTime(2023, 6, 1, 0, 0, 0),
             EncodeDateTime(2024, 2, 29, 23, 59, 59), EncodeDateTime(2024, 3, 1, 0, 0, 0), 7, 12},
            {"bob@example.com", "Bob \"Bobby\" Stone", "", "", "", EncodeDateTime(2024, 3, 12, 8, 0, 1), 0, 0, 0, 0, 0},
            {"zoe@example.org", "Zo\u00eb M\u00fcller", "M\u00fcller GmbH", "Hauptstra\u00dfe 5", "Shoe Size=41",
             EncodeDateTime(2021, 12, 31, 12, 0, 0), 0, EncodeDateTime(2022, 1, 2, 13, 14, 15),
             EncodeDateTime(2022, 1, 1, 10, 0, 0), 1, 2500},
        };
        namespace C = FieldNames::Contacts;
        for (const auto &p : people) {
            Table *t = dm->tblContacts;
            t->Append();
            t->FieldByName(C::Email).SetAsString(QString::fromUtf8(p.email));
            t->FieldByName(C::Email2).SetAsString(QStringLiteral("second.") + QString::fromUtf8(p.email));
            t->FieldByName(C::FullName).SetAsString(QString::fromUtf8(p.name));
            t->FieldByName(C::FirstName).SetAsString(QString::fromUtf8(p.name).section(QLatin1Char(' '), 0, 0));
            t->FieldByName(C::Company).SetAsString(QString::fromUtf8(p.company));
            t->FieldByName(C::Address).SetAsString(QString::fromUtf8(p.address));
            t->FieldByName(C::Country).SetAsString(QStringLiteral("Germany"));
            t->FieldByName(C::Phone).SetAsString(QStringLiteral("+49 30 1234"));
            t->FieldByName(C::Comments).SetAsString(QStringLiteral("Met at the fair, \"very keen\""));
            t->FieldByName(C::CustomFields).SetAsString(QString::fromUtf8(p.custom));
            t->FieldByName(C::RecordDate).SetAsDateTime(p.recorded);
            t->FieldByName(C::LastBounce).SetAsDateTime(p.bounced);
            t->FieldByName(C::AdminSentDate).SetAsDateTime(p.sent);
            t->FieldByName(C::UserSentDate).SetAsDateTime(p.received);
            t->FieldByName(C::AdminSentCount).SetAsInteger(p.sentCount);
            t->FieldByName(C::UserSentCount).SetAsInteger(p.receivedCount);
            t->Post();
        }
    }
    QString Attachment(const QString &name, const QByteArray &data, const QString &folder = QStringLiteral("mine"))
    {
        const QString file = Folder(folder) + name;
        WriteFile(file, data);
        return file;
    }
    void AddResponsesAndQuickTexts()
    {
        const QStringList attachments{Attachment(QStringLiteral("price list.txt"), "Widgets: 10 EUR")};
        const QStringList none;
        const QStringList other{Attachment(QStringLiteral("price list.txt"), "Gadgets: 12 EUR", QStringLiteral("old"))};
        const QStringList rules{QStringLiteral("Subject contains price")};
        const QString profiles = QStringLiteral("/%1/").arg(m_profile);
        const QString products = QStringLiteral("/%1/").arg(m_product);
        ASSERT_GT(SaveResponse({.Name = QStringLiteral("Prices"),
                                .Description = QStringLiteral("Our prices"),
                                .Field = MakeResponseField(QStringLiteral("Prices")),
                                .Plain = ResponseMessage{2, QStringLiteral("Dear customer,\r\n\r\nsee the list.\r\n"),
                                                         QStringLiteral("Our prices")},
                                .HTML = ResponseMessage{0, QString(), QString()},
                                .AppendOriginalMessage = true,
                                .Attachments = &attachments,
                                .WebFormFields = &none,
                                .RelevantProfiles = profiles,
                                .RelevantProducts = products,
                                .Rules = &rules,
                                .RulesUsage = ResponseRulesUsage::AlwaysWhenRulesMatch,
                                .Shortcut = 0x4041}),
                  0);
        ASSERT_GT(SaveResponse({.Name = QStringLiteral("Thanks, again"),
                                .Description = QStringLiteral("Thank you"),
                                .Field = MakeResponseField(QStringLiteral("Thanks, again")),
                                .Plain = ResponseMessage{2, QStringLiteral("Thank you for \"writing\"."),
                                                         QStringLiteral("Thanks")},
                                .HTML = ResponseMessage{2, QStringLiteral("<p>Thank you</p>"), QStringLiteral("Thanks")},
                                .AppendOriginalMessage = false,
                                .Attachments = &other,
                                .WebFormFields = &none,
                                .RelevantProducts = QStringLiteral("Any_Product"),
                                .Rules = &none}),
                  0);
        ASSERT_GT(SaveQuickText({.Name = QStringLiteral("Opening hours"),
                                 .Description = QStringLiteral("When we are open"),
                                 .FolderPath = QStringLiteral("Shop/Hours"),
                                 .Field = MakeQuickTextField(QStringLiteral("Opening hours")),
                                 .Type = 0,
                                 .Plain = QuickTextMessage{2, QStringLiteral("Mon-Fri 9-17")},
                                 .HTML = QuickTextMessage{2, QStringLiteral("<b>Mon-Fri</b> 9-17")},
                                 .Attachments = &attachments,
                                 .RelevantProfiles = profiles,
                                 .KeywordsText = QStringLiteral("open,hours"),
                                 .AutoText = QStringLiteral("oh")}),
                  0);
    }

    // Four messages of the History as the program files them: replied,
    // forwarded, sent and imported, with a profile, a response, a header,
    // and dates that fall within a second (as a clock gives them).
    void AddHistory()
    {
        const int response = GetResponseIndexByName(QStringLiteral("Prices"), false);
        ASSERT_GT(response, 0);
        const int codes[] = {hcReplied, hcForwarded, hcSent, hcImported};
        for (int i = 0; i < 4; ++i) {
            OutgoingMessage message;
            message.Subject = QStringLiteral("RE: Question %1").arg(i + 1, 2, 10, QLatin1Char('0'));
            message.Body = QStringLiteral("Thank you for asking.\r\nLine two of answer %1").arg(i + 1);
            message.PlainTextBody = message.Body;
            message.CharSet = QStringLiteral("utf-8");
            ASSERT_TRUE(AddMessageToHistory(
                {.To = {QStringLiteral("Ann Lee <ann@example.com>")},
                 .Header = QStringLiteral("Message-ID: <%1@example.com>").arg(i),
                 .Profile = i == 1 ? 0 : m_profile,
                 .ResponseID = i == 2 ? 0 : response,
                 .HistoryCode = codes[i],
                 .Message = message,
                 .Sender = MakeSmtpAddress(QStringLiteral("me@example.com"), QStringLiteral("Me")),
                 .Date = EncodeDateTime(2024, 3, 1 + i, 9, 30, 15, 700),
                 .HistoryDate = EncodeDateTime(2024, 3, 1 + i, 9, 31, 0, 250)}));
        }
    }
    // The History as its back-up holds it, by subject: the cell of every
    // field the back-up writes (dates to the second), but the attachments.
    std::map<QString, QStringList> HistorySnapshot()
    {
        Table &t = *dm->tblHistory;
        std::map<QString, QStringList> records;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (int code : ImportFieldIndexes(ikHistory))
                if (RecordKindFieldName(ikHistory, code) != FieldNames::History::AttachmentSetIndex)
                    values << RecordKindFieldName(ikHistory, code) + QLatin1Char('=') +
                                  RecordCellText(t, ikHistory, code);
            records[t.FieldByName(FieldNames::History::Subject).AsString()] = values;
        }
        return records;
    }
    void DeleteHistory(const QStringList &subjects)
    {
        Table &t = *dm->tblHistory;
        for (const QString &subject : subjects) {
            ASSERT_TRUE(t.Locate(FieldNames::History::Subject, subject));
            t.Delete();
        }
    }
    QStringList Names(int kind)
    {
        QStringList names;
        Table &t = *ExportKindTable(kind);
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName(FieldNames::Name).AsString();
        names.sort();
        return names;
    }

    int m_profile = 0;
    int m_product = 0;
};

// Every field of the contacts, their dates and counts too, comes back into
// its own field: through comma-separated files (and semicolons, as a
// spreadsheet of another country writes them), tab-separated text and
// workbooks.
TEST_F(ExportImportRoundTripTest, ContactsThroughCsvAndWorkbookFiles)
{
    AddContacts();
    const auto before = Snapshot(ikContacts);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(before.at(QStringLiteral("ann@example.com")).contains(QStringLiteral("UserSentCount=12")));
    const struct {
        const char *name;
        char delimiter;
    } files[] = {{"contacts.csv", ','}, {"semicolons.csv", ';'}, {"contacts.txt", '\t'}, {"contacts.xls", ','}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString file = Folder(QStringLiteral("out")) + QString::fromLatin1(f.name);
        ASSERT_TRUE(ExportRecordsToFile(emExport, ikContacts, file, QString(), AllFields(ikContacts), false, true,
                                        QLatin1Char(f.delimiter)));
        DeleteAll(ikContacts);
        services.progressCaptions.clear();
        const MultiColumnImportResult r = ImportFile(ikContacts, file, true);
        EXPECT_EQ(r.Imported, 3) << r.Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Snapshot(ikContacts), before);
        EXPECT_EQ(services.progressCaptions, QStringList{QStringLiteral("Importing Addresses")});
    }
}

TEST_F(ExportImportRoundTripTest, ResponsesAndQuickTextsThroughCsvFiles)
{
    AddResponsesAndQuickTexts();
    for (int kind : {ikResponses, ikQuickText}) {
        SCOPED_TRACE(kind);
        const auto before = Snapshot(kind, true);
        const QString file = Folder(QStringLiteral("out")) + QStringLiteral("records%1.csv").arg(kind);
        ASSERT_TRUE(ExportRecordsToFile(emExport, kind, file, QString(), AllFields(kind), false, true, QLatin1Char(',')));
        DeleteAll(kind);
        services.progressCaptions.clear();
        const MultiColumnImportResult r = ImportFile(kind, file);
        EXPECT_EQ(r.Imported, int(before.size())) << r.Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Snapshot(kind, true), before);
        // The progress names what is imported.
        EXPECT_EQ(services.progressCaptions, QStringList{kind == ikResponses ? QStringLiteral("Importing Responses")
                                                                             : QStringLiteral("Importing Quick Text")});
    }
}

// Record files carry their attachments beside them, so the records arrive
// whole in another database (here: this one, emptied, with the user's own
// files gone).
TEST_F(ExportImportRoundTripTest, ResponsesQuickTextsAndContactsThroughRecordFiles)
{
    AddContacts();
    AddResponsesAndQuickTexts();
    const std::map<int, QString> filters{
        {ikResponses, QStringLiteral("*.krs")}, {ikQuickText, QStringLiteral("*.kqt")}, {ikContacts, QStringLiteral("*.kct")}};
    for (const auto &[kind, filter] : filters) {
        SCOPED_TRACE(kind);
        const auto before = Snapshot(kind, false, false);
        const QString folder = Folder(QStringLiteral("records%1").arg(kind));
        ASSERT_TRUE(ExportRecordsToFolder(kind, folder, true, fefRecordFile, false, true, false));
        prompter.clear();
        DeleteAll(kind);
        FolderImport import;
        import.Kind = kind;
        import.Folder = folder;
        import.Filter = filter;
        import.IncludeSubfolders = true;
        import.DuplicateAction = 0;
        const FolderImportResult r = ImportFromFolder(import);
        EXPECT_EQ(r.Imported, int(before.size()));
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Snapshot(kind, false, false), before);
    }
}

// A back-up read back by the import restores what was there: the rows that
// were deleted come back as they were (a message with its kind, response,
// profile, header and dates), the rows still there are skipped, and the
// report counts both.
TEST_F(ExportImportRoundTripTest, ABackUpOfTheHistoryRestoresTheDeletedMessagesAsTheyWere)
{
    AddResponsesAndQuickTexts();
    AddHistory();
    const auto before = HistorySnapshot();
    ASSERT_EQ(before.size(), 4u);
    ASSERT_TRUE(before.at(QStringLiteral("RE: Question 02")).contains(QStringLiteral("HistoryCode=2")));
    ASSERT_TRUE(before.at(QStringLiteral("RE: Question 01")).contains(QStringLiteral("ResponseID=Prices")));
    const QString file = Folder(QStringLiteral("backup")) + QStringLiteral("Vandor_Relay_Message_History_Backup.csv");
    ASSERT_TRUE(BackUpToCSVFile(ikHistory, file, true));

    DeleteHistory({QStringLiteral("RE: Question 01"), QStringLiteral("RE: Question 03")});
    MultiColumnImportResult r = ImportFile(ikHistory, file, true);
    EXPECT_EQ(r.Imported, 2) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.Skipped, 2);
    EXPECT_EQ(HistorySnapshot(), before);
    prompter.clear();
    EXPECT_EQ(ReportMultiColumnImport(ikHistory, r, false), 1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("2 messages were imported into your database.  2 were skipped: they are in "
                                         "your database already.")});

    // Read back once more: nothing is added.
    r = ImportFile(ikHistory, file, true);
    EXPECT_EQ(r.Imported, 0);
    EXPECT_EQ(r.Skipped, 4);
    EXPECT_EQ(dm->tblHistory->RecordCount(), 4);
    prompter.clear();
    EXPECT_EQ(ReportMultiColumnImport(ikHistory, r, false), 1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("No messages were imported into your database.  4 were "
                                                              "skipped: they are in your database already.")});
    EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);

    // Into an empty History, in another database: the response and the
    // profile are found by their names.
    DeleteAll(ikResponses);
    const QString responses = Folder(QStringLiteral("backup")) + QStringLiteral("responses.csv");
    AddResponsesAndQuickTexts();
    ASSERT_TRUE(BackUpToCSVFile(ikResponses, responses, true));
    DeleteHistory(before.size() == 4 ? QStringList{QStringLiteral("RE: Question 01"), QStringLiteral("RE: Question 02"),
                                                   QStringLiteral("RE: Question 03"), QStringLiteral("RE: Question 04")}
                                     : QStringList());
    r = ImportFile(ikHistory, file, true);
    EXPECT_EQ(r.Imported, 4);
    EXPECT_EQ(HistorySnapshot(), before);
}

// Responses and quick texts come back from their back-up with their dates
// and counts of use; read back into the database they came from, Skip adds
// only what is missing, Replace adds nothing and Copy adds every record
// again under a new name.
TEST_F(ExportImportRoundTripTest, ABackUpOfResponsesAndQuickTextsIsReadBackAsTheDuplicateActionSays)
{
    AddResponsesAndQuickTexts();
    ASSERT_GT(SaveResponse({.Name = QStringLiteral("Delivery"),
                            .Description = QStringLiteral("When it comes"),
                            .Field = MakeResponseField(QStringLiteral("Delivery")),
                            .Plain = ResponseMessage{2, QStringLiteral("Within a week."), QStringLiteral("Delivery")},
                            .HTML = ResponseMessage{1, QString(), QString()},
                            .AppendOriginalMessage = true}),
              0);
    ASSERT_GT(SaveQuickText({.Name = QStringLiteral("Returns"),
                             .Description = QStringLiteral("How to return"),
                             .FolderPath = QStringLiteral("Shop"),
                             .Field = MakeQuickTextField(QStringLiteral("Returns")),
                             .Type = 0,
                             .Plain = QuickTextMessage{2, QStringLiteral("Within 30 days.")},
                             .HTML = QuickTextMessage{1, QString()}}),
              0);
    // Used since they were made.
    for (Table *t : {dm->tblResponses, dm->tblQuickText}) {
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            t->FieldByName(FieldNames::Responses::UsageCount).SetAsInteger(7);
            t->FieldByName(FieldNames::Responses::LastUsedDate).SetAsDateTime(EncodeDateTime(2024, 2, 1, 8, 0, 0));
            t->Post();
        }
    }
    for (int kind : {ikResponses, ikQuickText}) {
        SCOPED_TRACE(kind);
        const auto before = Snapshot(kind, true);
        const QStringList names = Names(kind);
        const QString file = Folder(QStringLiteral("backup")) + QStringLiteral("kind%1.csv").arg(kind);
        ASSERT_TRUE(BackUpToCSVFile(kind, file, true));

        // One record deleted: Skip brings it back and leaves the others.
        Table &t = *ExportKindTable(kind);
        t.First();
        t.Delete();
        ResetResponseNameCache();
        MultiColumnImportResult r = ImportFile(kind, file, true, 0);
        EXPECT_EQ(r.Imported, 1) << r.Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.Skipped, int(before.size()) - 1);
        EXPECT_EQ(Snapshot(kind, true), before);
        prompter.clear();
        prompter.answer(mrNo);
        EXPECT_EQ(ReportMultiColumnImport(kind, r, false), 1);
        const QString noun = kind == ikResponses ? QStringLiteral("response") : QStringLiteral("Quick Text item");
        const int others = int(before.size()) - 1;
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("1 %1 was imported into your database.  %2 skipped: %3 in your database "
                                             "already.  Would you like to view it now?")
                                  .arg(noun, others == 1 ? QStringLiteral("1 was") : QStringLiteral("%1 were").arg(others),
                                       others == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))});
        // The question closes a report: Enter answers No.
        EXPECT_EQ(prompter.calls().last().defaultButton, mbNo);

        // "Replace the existing item" stores each over the record of its
        // name: nothing is added.
        r = ImportFile(kind, file, true, 1);
        EXPECT_EQ(r.Imported, int(before.size()));
        EXPECT_EQ(r.Skipped, 0);
        EXPECT_EQ(Names(kind), names);

        // "Create a copy of the item" adds each under a new name, though the
        // database holds the same record.
        r = ImportFile(kind, file, true, 2);
        EXPECT_EQ(r.Imported, int(before.size()));
        EXPECT_EQ(r.Skipped, 0);
        QStringList copies = names;
        for (const QString &name : names)
            copies << name + QStringLiteral(" [2]");
        copies.sort();
        EXPECT_EQ(Names(kind), copies);
    }
}

// The back-up of contacts holds their dates and counts too.
TEST_F(ExportImportRoundTripTest, ABackUpOfContactsRestoresThemWhole)
{
    AddContacts();
    const auto before = Snapshot(ikContacts);
    const QString file = Folder(QStringLiteral("backup")) + QStringLiteral("contacts.csv");
    ASSERT_TRUE(BackUpToCSVFile(ikContacts, file, true));
    DeleteAll(ikContacts);
    const MultiColumnImportResult r = ImportFile(ikContacts, file, true);
    EXPECT_EQ(r.Imported, 3) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Snapshot(ikContacts), before);
}
} // namespace
