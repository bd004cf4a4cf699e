// Record files of responses, quick texts and contacts: what is exported
// imports again intact, defaults of missing keys, "FILE:" bodies, and files
// that are damaged or hostile.

#include "ExchangeDbFixture.h"
#include "RecordFileCompare.h"

#include "data/TableHelpers.h"
#include "exchange/RecordFiles.h"
#include "exchange/RecordImportExport.h"
#include "fields/QuickTexts.h"
#include "platform/IniFile.h"
#include "records/Contacts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A body that exercises the long-text encoding: non-ASCII text, commas,
// quotes, blank lines and more than one chunk.
QString LongBody()
{
    // The opening line carries characters from several scripts and is followed by a blank line.
    // The loop adds 60 lines of 50 or 51 characters, about 3050 in all.
    // LongBodyIsWrittenInChunksWithEndKey shows that one key holds 1000 characters, so this body
    // is spread over at least four keys. Shortening the loop to fewer than about 20 lines would
    // let it fit into one and lose that coverage.
    QString body = QStringLiteral("Grüße, \"Kunde\" – ½ € 東京\r\n\r\n");
    // The three blanks before the full stop check that runs of spaces survive, and the comma and
    // the quotes force the items to be quoted in the stored comma text, where each inner quote is
    // doubled.
    for (int i = 0; i < 60; ++i)
        body += QStringLiteral("Line %1, with a comma and \"quotes\" and blanks   .\r\n").arg(i);
    return body;
}

} // namespace

// Tests here lean on the fixture's database, reached through dm, on its prompter, which collects
// the messages shown, and on Folder, which makes a folder and returns its path with the closing
// separator. File names are therefore appended to that path directly.
class RecordFilesTest : public ExchangeDb {};

// Saves a response with nearly every setting filled, exports it, empties the tables it refers to,
// imports the file and compares the new row field by field. Removing and re-adding profiles in
// between is the heart of it: an index is valid in one database only, so the record file has to
// carry names and the import has to look them up again.
TEST_F(RecordFilesTest, ResponseExportedWithEverythingImportsIntact)
{
    // Two profiles are needed because the import treats them differently later: the first is added
    // again under a new index, the second stays absent. The single product is left in place
    // throughout, so its index is expected back unchanged.
    const int p1 = AddProfile(QStringLiteral("Sales Desk"));
    const int p2 = AddProfile(QStringLiteral("Support"));
    const int pr = AddProduct(QStringLiteral("Widget Pro"));
    // The profiles and products were added behind the back of the name caches, so both are reset
    // before anything looks up an index or a name.
    ResetProfileCache();
    ResetProductCache();
    // The attachment travels beside the record file.
    const QString files = Folder(QStringLiteral("out"));
    WriteFile(files + QStringLiteral("price list.pdf"), "%PDF-1.4 data");

    ResponseMessage plain{2, LongBody(), QStringLiteral("RE: Preise für Sie")};
    ResponseMessage html{2, QStringLiteral("<p>Hallo, \"Welt\" – ü</p>\r\n"), QStringLiteral("RE: <b>HTML</b>")};
    const QStringList attachments{files + QStringLiteral("price list.pdf")};
    const QStringList webFields{QStringLiteral("Name:"), QStringLiteral("Email:")};
    const QStringList rules{QStringLiteral("rule one"), QStringLiteral("rule two")};
    // Relevant profiles are stored as indexes between slashes, with one at each end: indexes 3 and
    // 4 give "/3/4/". In the record file the same setting is a comma list of names, which the
    // check of the exported text below relies on.
    const QString profiles = QStringLiteral("/%1/%2/").arg(p1).arg(p2);
    const QString products = QStringLiteral("/%1/").arg(pr);
    const int index = SaveResponse({.IsNew = true,
                                    .Index = 0,
                                    .Type = 1,
                                    .Name = QStringLiteral("Preisliste Ü"),
                                    .Description = QStringLiteral("Beschreibung, mit Komma"),
                                    .Field = MakeResponseField(QStringLiteral("Preisliste Ü")),
                                    .Plain = plain,
                                    .HTML = html,
                                    .AppendOriginalMessage = false,
                                    .Attachments = &attachments,
                                    .WebFormFields = &webFields,
                                    .WebFormDelimiter = QStringLiteral("|"),
                                    .WebFormEmail = QStringLiteral("%EMAIL%"),
                                    .WebFormFullName = QStringLiteral("%NAME%"),
                                    .WebFormSubject = QStringLiteral("Form"),
                                    .RelevantProfiles = profiles,
                                    .RelevantProducts = products,
                                    .Rules = &rules,
                                    .RulesUsage = ResponseRulesUsage::BestOnWebFormSubject,
                                    .Shortcut = 0x4046,
                                    .ShowErrors = false});
    ASSERT_GT(index, 0);
    // ExportCurrentResponse takes the row the table stands on and gets no index, so the record has
    // to be located first. The same holds for the quick text and contact exports in the other
    // tests.
    ASSERT_TRUE(LocateResponseRecord(index));

    const QString out = Folder(QStringLiteral("out"));
    ASSERT_TRUE(ExportCurrentResponse(out, 0));
    const QString file = out + QStringLiteral("Preisliste Ü.krs");
    ASSERT_TRUE(QFileInfo::exists(file));
    // Looks at the raw file, because a round trip alone could not tell names from indexes: with
    // indexes written, the file would read back well here and point at the wrong profiles in
    // another database.
    EXPECT_TRUE(ReadFile(file).contains("RelevantProfiles=Sales Desk,Support\r\n"));

    // Another database: the same names, other indexes.
    Table &r = *dm->tblResponses;
    // The row goes before the import because the action passed below is 0, which skips a record
    // whose name is there already. Delete acts on the current row, so the table is positioned
    // again first.
    ASSERT_TRUE(LocateResponseRecord(index));
    r.Delete();
    // Moves to the first row before each Delete and ends when the table is empty, so it does not
    // depend on where a deletion leaves the table.
    while (!dm->tblProfiles->IsEmpty()) {
        dm->tblProfiles->First();
        dm->tblProfiles->Delete();
    }
    const int p1b = AddProfile(QStringLiteral("Sales Desk"));
    ResetProfileCache();
    // The response was deleted through the table itself, so the cache of response names is reset
    // too. Otherwise the import's lookup by name could still answer with the deleted record.
    ResetResponseNameCache();

    ASSERT_TRUE(ImportResponseFile(file, 0));
    const int imported = GetResponseIndexByName(QStringLiteral("Preisliste Ü"), false);
    ASSERT_GT(imported, 0);
    ASSERT_TRUE(LocateResponseRecord(imported));
    // Both helpers read whatever row r stands on at the time of the call. They are valid here
    // because the imported record was located just above; moving the table between the checks
    // would silently compare another record.
    auto text = [&](const char *f) { return r.FieldByName(QLatin1String(f)).AsString(); };
    auto num = [&](const char *f) { return r.FieldByName(QLatin1String(f)).AsInteger(); };
    EXPECT_EQ(num("Type"), 1);
    EXPECT_EQ(text("Description"), QStringLiteral("Beschreibung, mit Komma"));
    EXPECT_EQ(text("PlainBody"), plain.Body);
    EXPECT_EQ(text("PlainBodySubject"), plain.Subject);
    EXPECT_EQ(num("PlainBodyType"), 2);
    EXPECT_EQ(text("HTMLBody"), html.Body);
    EXPECT_EQ(text("HTMLBodySubject"), html.Subject);
    // False is the telling value: MissingKeysReadAsTheirDefaults shows that a file without this
    // key reads as true, so false can only come from a key that was written and read.
    EXPECT_FALSE(r.FieldByName(QStringLiteral("AppendOriginalMessage")).AsBoolean());
    // The attachment is the import's own copy, under its own name.
    const QStringList kept = GetMemoLines(r.FieldByName(QStringLiteral("Attachments")));
    // Stops the test when the list has another size, since the lines after it use first(). The
    // copy is checked by its folder, its name and its bytes, because the full path below the
    // import folder is not known to the test.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(ImportedFilesFolder())) << kept.first().toStdString();
    EXPECT_EQ(QFileInfo(kept.first()).fileName(), QFileInfo(attachments.first()).fileName());
    EXPECT_EQ(ReadFile(kept.first()), "%PDF-1.4 data");
    EXPECT_EQ(GetMemoLines(r.FieldByName(QStringLiteral("WebFormFields"))), webFields);
    EXPECT_EQ(text("WebFormDelimiter"), QStringLiteral("|"));
    EXPECT_EQ(text("WebFormEmail"), QStringLiteral("%EMAIL%"));
    EXPECT_EQ(text("WebFormFullName"), QStringLiteral("%NAME%"));
    EXPECT_EQ(text("WebFormSubject"), QStringLiteral("Form"));
    // "Support" is not in this database and is dropped; "Sales Desk" has a new Index.
    EXPECT_EQ(text("RelevantProfiles"), QStringLiteral("/%1/").arg(p1b));
    // The product row was not deleted, so the name in the file leads back to the same index and
    // the text equals what was saved.
    EXPECT_EQ(text("RelevantProducts"), products);
    EXPECT_EQ(GetMemoLines(r.FieldByName(QStringLiteral("Rules"))), rules);
    // The enumerator BestOnWebFormSubject is stored as the number 2. Existing databases and record
    // files hold the number, so reordering the enumeration would change what they mean.
    EXPECT_EQ(num("RulesUsage"), 2);
    EXPECT_EQ(num("Shortcut"), 0x4046);
    EXPECT_EQ(text("FieldName"), GetFieldParameter(MakeResponseField(QStringLiteral("Preisliste Ü"))));
}

// Does for quick texts what the test above does for responses, with the settings that quick texts
// have of their own: the folder path, keywords and the auto text. The profile stays in the
// database here, so its index is expected back as it was.
TEST_F(RecordFilesTest, QuickTextExportedImportsIntact)
{
    const int p = AddProfile(QStringLiteral("Support"));
    ResetProfileCache();
    QuickTextMessage plain{2, LongBody()};
    QuickTextMessage html{2, QStringLiteral("<b>Grüße</b>\r\n")};
    // No file of this name is created. That is why the path is expected back unchanged after the
    // import: there is nothing to copy into the data folder, and KeepImportedFile returns a
    // missing file's path as it got it. The response test above, whose attachment exists, sees a
    // new path instead.
    const QStringList attachments{Folder(QStringLiteral("out")) + QStringLiteral("manual.pdf")};
    const int index = SaveQuickText({.Name = QStringLiteral("Grußformel"),
                                     .Description = QStringLiteral("Beschreibung"),
                                     .FolderPath = QStringLiteral("Briefe\\Schluss\\"),
                                     .Field = MakeQuickTextField(QStringLiteral("Grußformel")),
                                     .Type = 0,
                                     .Plain = plain,
                                     .HTML = html,
                                     .Attachments = &attachments,
                                     .RelevantProfiles = QStringLiteral("/%1/").arg(p),
                                     .RelevantProducts = QStringLiteral("Any_Product"),
                                     .KeywordsText = QStringLiteral("danke,gruß"),
                                     .Shortcut = 0x2041,
                                     .AutoText = QStringLiteral("mfg")});
    ASSERT_GT(index, 0);
    Table &q = *dm->tblQuickText;
    ASSERT_TRUE(q.GotoKey(index));
    const QString out = Folder(QStringLiteral("out"));
    ASSERT_TRUE(ExportCurrentQuickText(out, false, 0));
    const QString file = out + QStringLiteral("Grußformel.kqt");
    ASSERT_TRUE(QFileInfo::exists(file));
    // Export leaves the table on the exported row, which is removed so that the import with action
    // 0 meets no record of this name and does not skip it.
    q.Delete();

    ASSERT_TRUE(ImportQuickTextFile(file, 0));
    const int imported = GetQuickTextIndexByName(QStringLiteral("Grußformel"), false);
    ASSERT_GT(imported, 0);
    ASSERT_TRUE(q.GotoKey(imported));
    auto text = [&](const char *f) { return q.FieldByName(QLatin1String(f)).AsString(); };
    EXPECT_EQ(text("Description"), QStringLiteral("Beschreibung"));
    EXPECT_EQ(text("Path"), QStringLiteral("Briefe\\Schluss\\"));
    EXPECT_EQ(text("PlainBody"), plain.Body);
    EXPECT_EQ(text("HTMLBody"), html.Body);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PlainBodyType")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("HTMLBodyType")).AsInteger(), 2);
    EXPECT_EQ(GetMemoLines(q.FieldByName(QStringLiteral("Attachments"))), attachments);
    EXPECT_EQ(text("RelevantProfiles"), QStringLiteral("/%1/").arg(p));
    EXPECT_EQ(text("RelevantProducts"), QStringLiteral("Any_Product"));
    // The keywords go in as one comma text, "danke,gruß", and are stored one to a line, so the
    // memo is read back as two lines.
    EXPECT_EQ(GetMemoLines(q.FieldByName(QStringLiteral("Keywords"))), (QStringList{"danke", "gruß"}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Shortcut")).AsInteger(), 0x2041);
    EXPECT_EQ(text("AutoText"), QStringLiteral("mfg"));
}

// Stores a contact with three addresses, a two-line postal address and two custom fields, exports
// it as a record file, deletes it and imports it again. The same contact is then exported as plain
// text, which is a form for people to read and is compared as a whole.
TEST_F(RecordFilesTest, ContactExportedImportsIntact)
{
    // With guessing off, the first and last name checked below have to come from the file's own
    // keys and cannot be worked out from the full name.
    Options().GuessFirstLastName = false;
    PostalAddress a;
    a.FirstName = QStringLiteral("Jürgen");
    a.LastName = QStringLiteral("Weiß");
    a.Company = QStringLiteral("Müller & Söhne");
    a.Address = QStringLiteral("Hauptstraße 1\r\n12345 Köln");
    a.Country = QStringLiteral("Deutschland");
    a.Phone = QStringLiteral("+49 221 1");
    a.Mobile = QStringLiteral("+49 170 2");
    a.Fax = QStringLiteral("+49 221 3");
    const QStringList custom{QStringLiteral("KUNDENNR=4711"), QStringLiteral("TARIF=Gold")};
    ASSERT_TRUE(ProcessSubscribe(MakeSmtpAddress(QStringLiteral("jw@example.de"), QStringLiteral("Jürgen Weiß")),
                                 MakeSmtpAddress(QStringLiteral("j2@example.de"), QString()),
                                 MakeSmtpAddress(QStringLiteral("j3@example.de"), QString()), a, QString(), &custom,
                                 true, false, false));
    Table &c = *dm->tblContacts;
    // The contact is looked up by address alone, with an empty name. The lookup also makes it the
    // current row, which ExportCurrentContact needs.
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("jw@example.de"), QString()), true));
    const QString out = Folder(QStringLiteral("out"));
    ASSERT_TRUE(ExportCurrentContact(out, true));
    const QString file = out + QStringLiteral("Jürgen Weiß.kct");
    ASSERT_TRUE(QFileInfo::exists(file));
    // A key holds one line, so the line break in the address is written as "|". The bytes are the
    // UTF-8 forms of ß and ö. The literal is split after \x9f because a hex escape takes every hex
    // digit that follows, and the "e" of "Hauptstraße" would be read as part of it.
    EXPECT_TRUE(ReadFile(file).contains("Address=Hauptstra\xc3\x9f" "e 1|12345 K\xc3\xb6ln\r\n"));
    c.Delete();
    // Makes sure that the contact found after the import was created by it and is not the one
    // saved at the start.
    ASSERT_EQ(RowCount(QStringLiteral("Contacts")), 0);

    ASSERT_TRUE(ImportContactFile(file, false));
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("jw@example.de"), QString()), true));
    auto text = [&](const char *f) { return c.FieldByName(QLatin1String(f)).AsString(); };
    EXPECT_EQ(text("FullName"), QStringLiteral("Jürgen Weiß"));
    EXPECT_EQ(text("Email2"), QStringLiteral("j2@example.de"));
    EXPECT_EQ(text("Email3"), QStringLiteral("j3@example.de"));
    EXPECT_EQ(text("FirstName"), a.FirstName);
    EXPECT_EQ(text("LastName"), a.LastName);
    EXPECT_EQ(text("Company"), a.Company);
    EXPECT_EQ(text("Address"), a.Address);
    EXPECT_EQ(text("Country"), a.Country);
    EXPECT_EQ(text("Phone"), a.Phone);
    EXPECT_EQ(text("Mobile"), a.Mobile);
    EXPECT_EQ(text("Fax"), a.Fax);
    EXPECT_EQ(GetMemoLines(c.FieldByName(QStringLiteral("CustomFields"))), custom);

    // The plain-text form of the same contact.
    ASSERT_TRUE(ExportCurrentContact(out, false));
    // The whole text is compared, so order and layout count: the address runs over two lines, a
    // custom field "KUNDENNR=4711" becomes "KUNDENNR: 4711", and no line break follows the last
    // entry.
    const QString txt = QString::fromUtf8(ReadFile(out + QStringLiteral("Jürgen Weiß.txt")));
    EXPECT_EQ(txt, QStringLiteral("Full Name: Jürgen Weiß\r\nEmail: jw@example.de\r\nSecondary Email: j2@example.de\r\n"
                                  "Tertiary Email: j3@example.de\r\nAddress: Hauptstraße 1\r\n12345 Köln\r\n"
                                  "Country: Deutschland\r\nKUNDENNR: 4711\r\nTARIF: Gold"));
}

// Reads files that hold a name and little else, and pins what the absent keys turn into. These
// defaults are part of the format: a record file that leaves a key out relies on them, so changing
// one changes what such files mean. The last parts cover files in an older encoding and a file
// that is not there.
TEST_F(RecordFilesTest, MissingKeysReadAsTheirDefaults)
{
    const QString file = Folder(QStringLiteral("in")) + QStringLiteral("bare.krs");
    WriteFile(file, "[General]\r\nResponseName=Bare\r\n");
    ResponseFileRecord r;
    ASSERT_TRUE(ReadResponseFile(file, r));
    // The two bodies have different defaults: a plain body without a type reads as 2, an HTML body
    // without one reads as 1. Quick texts follow the same rule below.
    EXPECT_EQ(r.Plain.BodyType, 2);
    EXPECT_EQ(r.HTML.BodyType, 1);
    EXPECT_TRUE(r.AppendOriginalMsg);
    // Without a FieldName key the field is built from the record's name, with a prefix for its
    // kind: "RESPONSE:" here, "QUICK_TEXT:" for a quick text.
    EXPECT_EQ(r.Field.Name, QStringLiteral("RESPONSE:Bare"));
    EXPECT_EQ(r.Type, 0);
    EXPECT_EQ(r.Shortcut, 0);

    const QString qt = Folder(QStringLiteral("in")) + QStringLiteral("bare.kqt");
    WriteFile(qt, "[General]\r\nQuickTextName=Snip\r\n");
    QuickTextFileRecord q;
    ASSERT_TRUE(ReadQuickTextFile(qt, q));
    EXPECT_EQ(q.Plain.BodyType, 2);
    EXPECT_EQ(q.HTML.BodyType, 1);
    EXPECT_EQ(q.Field.Name, QStringLiteral("QUICK_TEXT:Snip"));

    // Files written by older programs may be in Windows-1252.
    const QString old = Folder(QStringLiteral("in")) + QStringLiteral("old.krs");
    // The bytes fc, df and 80 are ü, ß and € in Windows-1252 and do not form valid UTF-8. The 80
    // matters, since Latin-1 has a control character there. The body between the tildes is comma
    // text of two items, "aé" and b, which are joined by a line break to "aé\r\nb". The literal is
    // split after \xdf so that the "e" is not taken into the escape.
    WriteFile(old, "[General]\r\nResponseName=Gr\xfc\xdf" "e \x80\r\nPlainBody=~\"a\xe9\",b~\r\nPlainBody_2=E~N~D\r\n");
    ResponseFileRecord legacy;
    ASSERT_TRUE(ReadResponseFile(old, legacy));
    EXPECT_EQ(legacy.Name, QStringLiteral("Grüße €"));
    EXPECT_EQ(legacy.Plain.Body, QStringLiteral("aé\r\nb"));

    ResponseFileRecord none;
    EXPECT_FALSE(ReadResponseFile(Folder(QStringLiteral("in")) + QStringLiteral("missing.krs"), none));
}

// A description keeps its line breaks, and what stands for them in the
// file reads back as itself; one written without them (by older programs
// too) reads as it stands.
TEST_F(RecordFilesTest, DescriptionsKeepTheirLineBreaks)
{
    const QString in = Folder(QStringLiteral("in"));
    // The first two have CR LF and bare LF breaks, which must not be turned into each other. The
    // next two begin with a backslash and a tilde, the mark of the stored form, once with real
    // breaks and once without: a writer that left them unmarked would have them decoded on
    // reading. The last has blanks at both ends and quotes, which a reader of ini values would
    // strip.
    const QString descriptions[] = {
        QStringLiteral("First line\r\nSecond line"), QStringLiteral("Unix\nbreaks\n"),
        QStringLiteral("\\~ begins like the stored form\r\nand has \\r, \\n and \\\\ in it"),
        QStringLiteral("\\~x\\n"), QStringLiteral(" one line, quoted \"text\" "),
    };
    // The description of a record of that kind written to Path, read back.
    const auto readBack = [](auto record, auto write, auto read, const QString &path, const QString &description) {
        // The record comes in by value and empty, so filling it here touches nothing of the
        // caller's. A name is set because a record file without one is not accepted for import.
        record.Name = QStringLiteral("Two lines");
        record.Description = description;
        decltype(record) back;
        // The file is read only if it was written. A failure is returned as a text that matches
        // none of the descriptions, so the caller's comparison reports it; the ASSERT macros
        // cannot be used in a function that returns a value.
        if (!write(path, record) || !read(path, back))
            return QStringLiteral("(not written or not read)");
        return back.Description;
    };
    int n = 0;
    for (const QString &d : descriptions) {
        SCOPED_TRACE(d.toStdString());
        // Counts up for each description, so that no case can read a file left by the one before
        // it.
        const QString file = in + QStringLiteral("d%1").arg(++n);
        EXPECT_EQ(readBack(ResponseFileRecord(), WriteResponseFile, ReadResponseFile, file + QStringLiteral(".krs"), d), d);
        EXPECT_EQ(readBack(QuickTextFileRecord(), WriteQuickTextFile, ReadQuickTextFile, file + QStringLiteral(".kqt"), d),
                  d);
    }

    // One content serves both kinds of file, as it holds both name keys and each reader picks its
    // own. The description lacks the leading mark, so the backslashes in it are plain characters:
    // "C:\new" keeps its backslash and n and gets no line break.
    const QByteArray old = "[General]\r\nResponseName=Old\r\nQuickTextName=Old\r\n"
                           "Description=C:\\new\\text.txt ~ \\r\\n stays\r\n";
    WriteFile(in + QStringLiteral("old.krs"), old);
    WriteFile(in + QStringLiteral("old.kqt"), old);
    ResponseFileRecord r;
    ASSERT_TRUE(ReadResponseFile(in + QStringLiteral("old.krs"), r));
    EXPECT_EQ(r.Description, QStringLiteral("C:\\new\\text.txt ~ \\r\\n stays"));
    QuickTextFileRecord q;
    ASSERT_TRUE(ReadQuickTextFile(in + QStringLiteral("old.kqt"), q));
    EXPECT_EQ(q.Description, QStringLiteral("C:\\new\\text.txt ~ \\r\\n stays"));
}

// Pins the layout of a long body: the first chunk is under the plain key, further ones under the
// key with _2, _3 and so on, and a last key marks the end. Both sides depend on it, since a reader
// has to know where the text stops.
TEST_F(RecordFilesTest, LongBodyIsWrittenInChunksWithEndKey)
{
    const QString file = Folder(QStringLiteral("out")) + QStringLiteral("long.krs");
    ResponseFileRecord r;
    r.Name = QStringLiteral("Long");
    // 2500 characters that need no quoting, so the sizes can be worked out: chunks of 1000, 1000
    // and 500, each between two tildes, give values of 1002, 1002 and 502 characters, and the end
    // mark lands in PlainBody_4.
    r.Plain.Body = QString(2500, QLatin1Char('x'));
    ASSERT_TRUE(WriteResponseFile(file, r));
    IniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("PlainBody"), {}).size(), 1002);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("PlainBody_2"), {}).size(), 1002);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("PlainBody_3"), {}).size(), 502);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("PlainBody_4"), {}), QStringLiteral("E~N~D"));
    ResponseFileRecord back;
    ASSERT_TRUE(ReadResponseFile(file, back));
    // A body comes back as it was: no line break is added at its end, and
    // one that was there stays.
    EXPECT_EQ(back.Plain.Body, r.Plain.Body);
    // Ends in two line breaks, which are easily lost when text is split into lines and joined
    // again. The same record objects are used a second time, so this also shows that a read
    // replaces the long body that was in there.
    r.Plain.Body = QStringLiteral("Dear customer,\r\n\r\n");
    ASSERT_TRUE(WriteResponseFile(file, r));
    ASSERT_TRUE(ReadResponseFile(file, back));
    EXPECT_EQ(back.Plain.Body, r.Plain.Body);
}

// A body that begins with "FILE:" stands for the content of a file. The test goes through which
// bodies count as such a reference and which files may be loaded, and calls ResolveFileBody
// directly, with no record file around it.
TEST_F(RecordFilesTest, FileBodiesLoadOnlyFromTheRecordFilesFolder)
{
    const QString in = Folder(QStringLiteral("in"));
    const QString outside = Folder(QStringLiteral("outside"));
    Folder(QStringLiteral("in/sub"));
    WriteFile(in + QStringLiteral("body.html"), "<p>From the file <img src=\"logo.png\"></p>");
    WriteFile(in + QStringLiteral("sub/plain.txt"), "Plain from a file");
    WriteFile(outside + QStringLiteral("secret.txt"), "TOPSECRET");
    // The link lies inside the folder while its target is outside. Comparing path texts would
    // accept it, so the case needs the link to be followed before the folder is checked.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("secret.txt"), in + QStringLiteral("link.txt")));

    // A hundred characters after the prefix is more than is taken for a file name. Such a body is
    // ordinary text that happens to begin with "FILE:", so it stays as it is and no error is
    // shown.
    const QString longName = QStringLiteral("FILE:") + QString(100, QLatin1Char('a'));
    // The cases draw the line between text and reference. The prefix may be in lower case, a line
    // break after the name is ignored, and a backslash separates folders as a slash does. A blank
    // before the prefix makes it plain text, with no message. A reference that cannot be used also
    // leaves the body alone, but does show an error. An HTML body gets the folder put before its
    // relative image names.
    struct Case {
        QString body;
        bool html;
        QString expected;   // empty: the body stays as it was
        bool errorShown;
    } cases[] = {
        {QStringLiteral("FILE:body.html"), true,
         QStringLiteral("<p>From the file <img src=\"") + in + QStringLiteral("logo.png\"></p>"), false},
        {QStringLiteral("file:sub/plain.txt\r\n"), false, QStringLiteral("Plain from a file"), false},
        {QStringLiteral(" FILE:sub/plain.txt"), false, QString(), false},
        {QStringLiteral("FILE:sub\\plain.txt"), false, QStringLiteral("Plain from a file"), false},
        {longName, false, QString(), false},
        {QStringLiteral("FILE:../outside/secret.txt"), false, QString(), true},
        {QStringLiteral("FILE:") + outside + QStringLiteral("secret.txt"), false, QString(), true},
        {QStringLiteral("FILE:link.txt"), false, QString(), true},
        {QStringLiteral("FILE:nothere.txt"), false, QString(), true},
        {QStringLiteral("Just text"), false, QString(), false},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that a message shown for an earlier one is not counted for
        // this one.
        prompter.clear();
        const QString got = ResolveFileBody(c.body, in, c.html);
        EXPECT_EQ(got, c.expected.isEmpty() ? c.body : c.expected) << c.body.toStdString();
        EXPECT_EQ(!prompter.messages().isEmpty(), c.errorShown) << c.body.toStdString();
        if (c.errorShown) {
            EXPECT_TRUE(prompter.messages().value(0).startsWith(QStringLiteral("Error extracting body from ")));
        }
        // Checked for each case apart from the expected text, so that the outside file's content
        // is caught wherever it would turn up in the result.
        EXPECT_FALSE(got.contains(QStringLiteral("TOPSECRET")));
    }
}

// Covers the two kinds of value that a reader has to translate: attachment names, which become
// full paths, and lists of profile and product names, which become indexes of this database.
TEST_F(RecordFilesTest, AttachmentPathsAndIndexListsFromAFile)
{
    const int a = AddProfile(QStringLiteral("Alpha"));
    const int b = AddProfile(QStringLiteral("Beta"));
    const int w = AddProduct(QStringLiteral("Widget"));
    ResetProfileCache();
    ResetProductCache();
    const QString in = Folder(QStringLiteral("in"));
    // "Nobody" is no profile here, and Item_4 is empty: both are dropped without failing the read.
    // Item_2 and Item_3 differ only in their separator and end up in the same form. [Attachments]
    // is the last section, so the Item_5 line appended to the file below falls into it.
    WriteFile(in + QStringLiteral("r.krs"), "[General]\r\nResponseName=R\r\n"
                                            "RelevantProfiles=Alpha,Nobody,Beta\r\nRelevantProducts=Widget\r\n"
                                            "[Attachments]\r\nItem_1=manual.pdf\r\nItem_2=docs\\a.pdf\r\n"
                                            "Item_3=docs/b.pdf\r\nItem_4=\r\n");
    // An absolute path inside the record file's folder is taken as it is.
    WriteFile(in + QStringLiteral("r.krs"), ReadFile(in + QStringLiteral("r.krs")) + "Item_5=" + in.toUtf8() + "c.pdf\r\n");
    ResponseFileRecord r;
    ASSERT_TRUE(ReadResponseFile(in + QStringLiteral("r.krs"), r));
    // The indexes follow the order of the names in the file, and the unknown name between them
    // leaves no gap.
    EXPECT_EQ(r.RelevantProfiles, QStringLiteral("/%1/%2/").arg(a).arg(b));
    EXPECT_EQ(r.RelevantProducts, QStringLiteral("/%1/").arg(w));
    // Entries with a folder part are taken from the record file's folder
    // too, not from the working folder.
    EXPECT_EQ(r.Attachments, (QStringList{in + QStringLiteral("manual.pdf"), in + QStringLiteral("docs/a.pdf"),
                                          in + QStringLiteral("docs/b.pdf"), in + QStringLiteral("c.pdf")}));
}

// A shared response or quick text must not attach or embed the importing
// user's own files: an attachment or image outside the record file's folder
// refuses the whole record, with a message naming the entry.
TEST_F(RecordFilesTest, AttachmentsAndImagesOutsideTheFolderRefuseTheRecord)
{
    // The two folders are neighbours, so "../private/id_rsa" really leads to the existing file. If
    // the path led nowhere, a refusal could come from the missing file and would prove nothing
    // about the folder.
    const QString in = Folder(QStringLiteral("shared"));
    const QString outside = Folder(QStringLiteral("private"));
    WriteFile(outside + QStringLiteral("id_rsa"), "SECRET");
    WriteFile(in + QStringLiteral("ok.png"), "png");
    // Makes the subfolder, so that "sub/../../private/id_rsa" goes through a folder that exists.
    // Two steps up from sub leave the shared folder, though one would not.
    Folder(QStringLiteral("shared/sub"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("id_rsa"), in + QStringLiteral("link.pdf")));
    // A linked folder is a case of its own: the file name below it is no link, and with
    // "linkdir/new/x.pdf" neither the file nor its folder exists. The check then has to follow the
    // part of the path that does exist.
    ASSERT_TRUE(QFile::link(outside, in + QStringLiteral("linkdir")));
    const QByteArray secret = (outside + QStringLiteral("id_rsa")).toUtf8();
    // A case puts its path into an attachment, into an HTML file named by a "FILE:" body or into
    // an HTML body of the record itself. What named holds is the entry exactly as written, with
    // its tab or character references, because the message has to show text that the user can find
    // in the file.
    struct Case {
        const char *name;
        QByteArray attachment;   // an [Attachments] entry, or none
        QByteArray htmlBody;     // written to body.html and named by "FILE:", or none
        QByteArray inlineHtml;   // an HTML body in the record file itself, or none
        QByteArray named;        // what the message names; empty: the record imports
    };
    const Case cases[] = {
        {"absolute path elsewhere", secret, {}, {}, secret},
        {"dot-dot out of the folder", "../private/id_rsa", {}, {}, "../private/id_rsa"},
        {"backslash dot-dot", "..\\private\\id_rsa", {}, {}, "..\\private\\id_rsa"},
        {"dot-dot below a subfolder", "sub/../../private/id_rsa", {}, {}, "sub/../../private/id_rsa"},
        {"a drive path", "C:\\Users\\me\\secret.pdf", {}, {}, "C:\\Users\\me\\secret.pdf"},
        {"a link pointing out", "link.pdf", {}, {}, "link.pdf"},
        {"a file under a linked folder", "linkdir/id_rsa", {}, {}, "linkdir/id_rsa"},
        {"a missing file under a linked folder", "linkdir/new/x.pdf", {}, {}, "linkdir/new/x.pdf"},
        {"an image of a FILE: body going up", {}, "<p><img src=\"../private/id_rsa\"></p>", {},
         "../private/id_rsa"},
        {"an absolute image in a FILE: body", {}, "<img src=\"" + secret + "\">", {}, secret},
        {"a single-quoted image going up", {}, "<img src='../private/id_rsa'>", {}, "../private/id_rsa"},
        {"a tab hiding the way up", {}, "<img src=\".\t./private/id_rsa\">", {}, ".\t./private/id_rsa"},
        {"a file URL image in a FILE: body", {}, "<img src=\"file://" + secret + "\">", {}, "file://" + secret},
        {"an unquoted image in the record's own HTML body", {}, {}, "<img src=../private/id_rsa>", "../private/id_rsa"},
        {"a background image", {}, {}, "<body background=\"../private/id_rsa\">", "../private/id_rsa"},
        {"a character reference hiding a path", {}, {}, "<img src=\"&#47;etc&#47;passwd\">",
         "&#47;etc&#47;passwd"},
        {"images inside the folder and on the web", "sub/x.pdf",
         "<img src=\"ok.png\"><img src=\"sub/../ok.png\"><img src=\"http://x.example/a.png\"><img src=\"cid:a\">",
         "<img src=\"data:image/png;base64,AA\">", {}},
    };
    for (const Case &c : cases) {
        for (const char *ext : {".krs", ".kqt"}) {
            // The comparison goes through QLatin1String because ext is a plain pointer, and
            // comparing it with a literal would compare addresses.
            const bool response = QLatin1String(ext) == QLatin1String(".krs");
            QByteArray ini = response ? "[General]\r\nResponseName=Shared one\r\n" : "[General]\r\nQuickTextName=Shared one\r\n";
            if (!c.htmlBody.isEmpty()) {
                WriteFile(in + QStringLiteral("body.html"), c.htmlBody);
                ini += "HTMLBody=~FILE:body.html~\r\nHTMLBody_2=E~N~D\r\n";
            } else if (!c.inlineHtml.isEmpty()) {
                // The body is stored as one quoted item of comma text, so each quote inside is
                // doubled: src="a" is written as src=""a"". The copy is needed because replace
                // changes the array it is called on, and the case is const.
                ini += "HTMLBody=~\"" + QByteArray(c.inlineHtml).replace("\"", "\"\"") + "\"~\r\nHTMLBody_2=E~N~D\r\n";
            }
            // The section goes last. Keys after a section header belong to that section, so an
            // HTMLBody line written below it would no longer be in [General].
            if (!c.attachment.isEmpty())
                ini += "[Attachments]\r\nItem_1=" + c.attachment + "\r\n";
            const QString file = in + QStringLiteral("shared") + QLatin1String(ext);
            WriteFile(file, ini);
            prompter.clear();
            // Counted for each case, since the accepted case adds a row, and in the table of the
            // kind being imported.
            const int before = RowCount(response ? QStringLiteral("Responses") : QStringLiteral("QuickText"));
            // Action 2 makes a copy of a record that is there already, so a false result cannot
            // mean that a record of the same name was in the way.
            const bool imported = response ? ImportResponseFile(file, 2) : ImportQuickTextFile(file, 2);
            const int after = RowCount(response ? QStringLiteral("Responses") : QStringLiteral("QuickText"));
            if (c.named.isEmpty()) {
                EXPECT_TRUE(imported) << c.name << ext;
                EXPECT_EQ(after, before + 1) << c.name << ext;
                EXPECT_TRUE(prompter.messages().isEmpty()) << c.name << ext;
                continue;
            }
            EXPECT_FALSE(imported) << c.name << ext;
            EXPECT_EQ(after, before) << c.name << ext;
            // One message for the whole record: the import must neither stay silent nor report the
            // same entry twice. The message has to quote the entry and also name the record file,
            // as the next checks show, because a user may import many files at once.
            ASSERT_EQ(prompter.messages().size(), 1) << c.name << ext;
            EXPECT_TRUE(prompter.messages().value(0).contains(QStringLiteral("\"") + QString::fromUtf8(c.named) + QLatin1Char('"')))
                << c.name << ext << ": " << prompter.messages().value(0).toStdString();
            EXPECT_TRUE(prompter.messages().value(0).contains(QStringLiteral("shared") + QLatin1String(ext)))
                << c.name << ext;
        }
    }
}

// Record files name their files beside them: the pictures of an HTML body
// are read from the record file's folder, and a record file written earlier
// that names its files where the exporting user kept them (another home, a
// Windows drive) imports with the files of those names beside it.
TEST_F(RecordFilesTest, FilesAreTakenFromBesideTheRecordFile)
{
    const QString in = Folder(QStringLiteral("shared"));
    // These two files make the difference to the test above. There, absolute paths were refused
    // because no file of that name lay in the folder; here the last part of each path,
    // "Widget.gif" or "price list.pdf", is found beside the record file and is used in place of
    // the path.
    WriteFile(in + QStringLiteral("Widget.gif"), "GIF89a widget");
    WriteFile(in + QStringLiteral("price list.pdf"), "%PDF price");
    // Three ways of naming the same two files. For "C:\Users\Ann\price list.pdf" the folders are
    // dropped and the name alone is looked up in the record file's folder. In the HTML the path
    // inside src is replaced and the rest stays as it was, such as the width attribute and the
    // kind of quotes.
    const struct {
        const char *name;
        QByteArray attachment;
        QByteArray inlineHtml;
        QString attached;   // the attachment as imported
        QString html;       // the HTML body as imported
    } cases[] = {
        {"names beside the record file", "price list.pdf", "<p><img src=\"Widget.gif\"></p>", in + "price list.pdf",
         "<p><img src=\"" + in + "Widget.gif\"></p>"},
        {"another home's paths", "/home/other/.local/share/x/price list.pdf",
         "<img src=\"/home/other/.local/share/Orvelt/Vandor Relay/Example/Widget.gif\" width=48>",
         in + "price list.pdf", "<img src=\"" + in + "Widget.gif\" width=48>"},
        {"a Windows drive and a file URL", "C:\\Users\\Ann\\price list.pdf",
         "<img src='file:///C:/Users/Ann/Widget.gif'>", in + "price list.pdf", "<img src='" + in + "Widget.gif'>"},
    };
    for (const auto &c : cases) {
        // Responses and quick texts have readers of their own, so each case goes through both. The
        // name of the kind is added to the trace to tell a failure of one from a failure of the
        // other.
        for (const bool response : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (response ? " (response)" : " (quick text)"));
            const QString file = in + (response ? QStringLiteral("old.krs") : QStringLiteral("old.kqt"));
            WriteFile(file, QByteArray(response ? "[General]\r\nResponseName=Old\r\n" : "[General]\r\nQuickTextName=Old\r\n") +
                                "HTMLBodyType=2\r\nHTMLBody=~\"" + QByteArray(c.inlineHtml).replace("\"", "\"\"") +
                                "\"~\r\nHTMLBody_2=E~N~D\r\n[Attachments]\r\nItem_1=" + c.attachment + "\r\n");
            // A picture or attachment found by its name is not worth a message, so the list has to
            // be empty after the read as well.
            prompter.clear();
            QStringList attachments;
            QString html;
            if (response) {
                ResponseFileRecord r;
                ASSERT_TRUE(ReadResponseFile(file, r));
                attachments = r.Attachments;
                html = r.HTML.Body;
            } else {
                QuickTextFileRecord q;
                ASSERT_TRUE(ReadQuickTextFile(file, q));
                attachments = q.Attachments;
                html = q.HTML.Body;
            }
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
            EXPECT_EQ(attachments, QStringList{c.attached});
            EXPECT_EQ(html, c.html);
        }
    }
}

// An export writes the pictures of an HTML body beside the record file, as
// its attachments, and names them there; two pictures of one name from
// different folders stay two files.
TEST_F(RecordFilesTest, ExportWritesThePicturesBesideTheRecordFile)
{
    // The old folder lies inside the first one. A single search for the outer folder's path in the
    // written file, further down, therefore covers both pictures.
    const QString mine = Folder(QStringLiteral("mine"));
    const QString old = Folder(QStringLiteral("mine/old"));
    WriteFile(mine + QStringLiteral("logo.png"), "new logo");
    WriteFile(old + QStringLiteral("logo.png"), "old logo");
    // One picture is named by its plain path and one by a file URL, so both forms have to be
    // recognised. The web address and the cid reference name no file on the disk and must come
    // through unchanged.
    const QString html = QStringLiteral("<p><img src=\"%1logo.png\"> <img src=\"file://%2logo.png\">"
                                        "<img src=\"https://example.com/web.png\"><img src=\"cid:part1\"></p>")
                             .arg(mine, old);
    const int index = SaveQuickText({.Name = QStringLiteral("Logos"),
                                     .Field = MakeQuickTextField(QStringLiteral("Logos")),
                                     .Plain = QuickTextMessage{2, QStringLiteral("Logos")},
                                     .HTML = QuickTextMessage{2, html}});
    ASSERT_GT(index, 0);
    ASSERT_TRUE(dm->tblQuickText->GotoKey(index));
    const QString out = Folder(QStringLiteral("out"));
    ASSERT_TRUE(ExportCurrentQuickText(out, false, 0));
    // The pictures are told apart by their content, as both were called logo.png. The first keeps
    // the name and the second gets a number, so neither overwrites the other.
    EXPECT_EQ(ReadFile(out + QStringLiteral("logo.png")), "new logo");
    EXPECT_EQ(ReadFile(out + QStringLiteral("logo (2).png")), "old logo");
    const QByteArray written = ReadFile(out + QStringLiteral("Logos.kqt"));
    // The quotes appear doubled because this is the raw file, where the body is quoted comma text.
    // After ReadQuickTextFile they are single again, as the checks below show.
    EXPECT_TRUE(written.contains("<img src=\"\"logo.png\"\">")) << written.toStdString();
    EXPECT_TRUE(written.contains("<img src=\"\"logo (2).png\"\">")) << written.toStdString();
    EXPECT_TRUE(written.contains("https://example.com/web.png") && written.contains("cid:part1"));
    EXPECT_FALSE(written.contains(mine.toUtf8())) << written.toStdString();

    // Reading turns the bare names back into full paths, now in the export folder. The file stays
    // movable: the folder it lies in decides where its pictures are looked for.
    QuickTextFileRecord q;
    ASSERT_TRUE(ReadQuickTextFile(out + QStringLiteral("Logos.kqt"), q));
    EXPECT_TRUE(q.HTML.Body.contains(QStringLiteral("<img src=\"") + out + QStringLiteral("logo.png\">")))
        << q.HTML.Body.toStdString();
    EXPECT_TRUE(q.HTML.Body.contains(QStringLiteral("<img src=\"") + out + QStringLiteral("logo (2).png\">")));
}

// An imported record keeps its pictures and attachments in the program's
// own data folder: the folder it came from may go (a stick pulled out).
// Each file is copied once, whatever imports it again, and keeps its name;
// two files of one name stay two.
TEST_F(RecordFilesTest, ImportedRecordsKeepTheirFilesInTheDataFolder)
{
    const QString stick = Folder(QStringLiteral("stick"));
    WriteFile(stick + QStringLiteral("Widget.gif"), "GIF89a widget");
    WriteFile(stick + QStringLiteral("price list.pdf"), "%PDF prices");
    WriteFile(Folder(QStringLiteral("stick/old")) + QStringLiteral("price list.pdf"), "%PDF old prices");
    // Both record files use the same HTML body, so the same picture is brought in twice, by a
    // quick text and by a response, and has to be kept once.
    const QByteArray html = "HTMLBodyType=2\r\nHTMLBody=~\"<p><img src=\"\"Widget.gif\"\"></p>\"~\r\nHTMLBody_2=E~N~D\r\n";
    WriteFile(stick + QStringLiteral("Picture.kqt"), "[General]\r\nQuickTextName=Picture\r\n" + html +
                                                          "[Attachments]\r\nItem_1=price list.pdf\r\n");
    WriteFile(stick + QStringLiteral("Prices.krs"), "[General]\r\nResponseName=Prices\r\n" + html +
                                                        "[Attachments]\r\nItem_1=price list.pdf\r\n"
                                                        "Item_2=old/price list.pdf\r\n");
    // Lists the kept files with their full paths. It looks into subfolders, because two files of
    // the same name cannot lie in one folder. Being called again after each step, it shows whether
    // that step added a file.
    const auto filesKept = [&] {
        QStringList files;
        QDirIterator it(ImportedFilesFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    };
    ASSERT_TRUE(ImportQuickTextFile(stick + QStringLiteral("Picture.kqt"), 2));
    ASSERT_TRUE(ImportResponseFile(stick + QStringLiteral("Prices.krs"), 2));
    // Imported again (a copy of each record): no file is copied twice.
    const QStringList kept = filesKept();
    // Action 1 replaces the record of the same name, so the number of rows stays the same. The
    // count of 2 further down is made up of these records and the copies that action 2 adds.
    ASSERT_TRUE(ImportQuickTextFile(stick + QStringLiteral("Picture.kqt"), 1));
    ASSERT_TRUE(ImportResponseFile(stick + QStringLiteral("Prices.krs"), 1));
    EXPECT_EQ(filesKept(), kept);
    // The two records name five files between them, the picture twice, the current price list
    // twice and the old one once. Kept once each, that leaves three.
    ASSERT_EQ(kept.size(), 3) << kept.join(QLatin1Char('|')).toStdString();
    // A copy of a record that is there already is a record of its own, and
    // shares the files kept for the first.
    for (const bool response : {true, false}) {
        // Starts with a value that must not come back, so that the check below fails if the import
        // does not set it.
        ImportOutcome outcome = ImportOutcome::Refused;
        EXPECT_TRUE(response ? ImportResponseFile(stick + QStringLiteral("Prices.krs"), 2, &outcome)
                             : ImportQuickTextFile(stick + QStringLiteral("Picture.kqt"), 2, &outcome));
        EXPECT_EQ(outcome, ImportOutcome::Imported);
    }
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 2);
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 2);
    EXPECT_GT(GetResponseIndexByName(QStringLiteral("Prices [2]"), false), 0);
    EXPECT_GT(GetQuickTextIndexByName(QStringLiteral("Picture [2]"), false), 0);
    EXPECT_EQ(filesKept(), kept);

    // The stick is gone.
    ASSERT_TRUE(QDir(stick).removeRecursively());
    for (const auto &[table, name] : {std::pair(dm->tblQuickText, QStringLiteral("Picture")),
                                      std::pair(dm->tblResponses, QStringLiteral("Prices"))}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(table->Locate(FieldNames::Name, name));
        // The quick text field names serve for both tables, since the two use the same names for
        // attachments and the HTML body.
        const QStringList attachments = GetMemoLines(table->FieldByName(FieldNames::QuickText::Attachments));
        ASSERT_FALSE(attachments.isEmpty());
        EXPECT_EQ(QFileInfo(attachments.first()).fileName(), QStringLiteral("price list.pdf"));
        EXPECT_EQ(ReadFile(attachments.first()), "%PDF prices");
        EXPECT_TRUE(attachments.first().startsWith(ImportedFilesFolder()));
        const QString body = table->FieldByName(FieldNames::QuickText::HTMLBody).AsString();
        // Takes the path out of the stored HTML, so that the file the body really names can be
        // opened and compared.
        const QRegularExpressionMatch picture = QRegularExpression(QStringLiteral("src=\"([^\"]+)\"")).match(body);
        ASSERT_TRUE(picture.hasMatch()) << body.toStdString();
        EXPECT_TRUE(picture.captured(1).startsWith(ImportedFilesFolder())) << body.toStdString();
        EXPECT_EQ(ReadFile(picture.captured(1)), "GIF89a widget");
    }
    // The response's two files of one name are two copies of that name.
    ASSERT_TRUE(dm->tblResponses->Locate(FieldNames::Name, QStringLiteral("Prices")));
    const QStringList both = GetMemoLines(dm->tblResponses->FieldByName(FieldNames::Responses::Attachments));
    ASSERT_EQ(both.size(), 2);
    // Different paths with the same file name: a recipient of the attachment sees its proper name,
    // without a number added to keep the two apart.
    EXPECT_NE(both.at(0), both.at(1));
    EXPECT_EQ(QFileInfo(both.at(1)).fileName(), QStringLiteral("price list.pdf"));
    EXPECT_EQ(ReadFile(both.at(1)), "%PDF old prices");

    // A record skipped as there already copies nothing.
    const QString other = Folder(QStringLiteral("other"));
    WriteFile(other + QStringLiteral("new.gif"), "GIF89a new");
    WriteFile(other + QStringLiteral("Picture.kqt"),
              "[General]\r\nQuickTextName=Picture\r\nPlainBody=~\"x\"~\r\nPlainBody_2=E~N~D\r\n"
              "[Attachments]\r\nItem_1=new.gif\r\n");
    // Starts as Imported, so that Skipped has to come from the call. Action 0 leaves the stored
    // record alone, and the count of three shows that the decision to skip is taken before any
    // file is copied.
    ImportOutcome outcome = ImportOutcome::Imported;
    EXPECT_FALSE(ImportQuickTextFile(other + QStringLiteral("Picture.kqt"), 0, &outcome));
    EXPECT_EQ(outcome, ImportOutcome::Skipped);
    EXPECT_EQ(filesKept().size(), 3);

    // Files the program holds already are named where they are.
    const QString own = ImportedFilesFolder();
    // Keeping a file that is in the import folder already gives back its own path, so a record can
    // go through the import again without piling up copies. A missing file and an empty path also
    // come back as they were, and no error has to be handled by the caller.
    EXPECT_EQ(KeepImportedFile(kept.first()), kept.first());
    EXPECT_EQ(KeepImportedFile(other + QStringLiteral("missing.pdf")), other + QStringLiteral("missing.pdf"));
    EXPECT_EQ(KeepImportedFile(QString()), QString());
    EXPECT_TRUE(own.startsWith(GetDatabaseFolder()));
}

// An HTML file imported as a response or quick text keeps the pictures that
// lie beside it; a picture elsewhere on the disk is not brought in.
TEST_F(RecordFilesTest, BodyFilesKeepThePicturesBesideThem)
{
    // Here an HTML page is imported directly, without a record file around it. The page names a
    // picture beside it, one in a subfolder, one by an absolute path elsewhere and one on the web;
    // the first two are copied and the other two keep their addresses.
    const QString folder = Folder(QStringLiteral("pages"));
    const QString elsewhere = Folder(QStringLiteral("private"));
    WriteFile(folder + QStringLiteral("logo.png"), "PNG logo");
    WriteFile(Folder(QStringLiteral("pages/img")) + QStringLiteral("map.png"), "PNG map");
    WriteFile(elsewhere + QStringLiteral("secret.png"), "PNG secret");
    const QString page = QStringLiteral("<html><body><img src=\"logo.png\"><img src=\"img/map.png\">"
                                        "<img src=\"%1secret.png\"><img src=\"https://example.com/w.png\"></body></html>")
                             .arg(elsewhere);
    WriteFile(folder + QStringLiteral("Welcome.html"), page.toUtf8());
    for (const bool response : {true, false}) {
        SCOPED_TRACE(response ? "response" : "quick text");
        ImportOutcome outcome = ImportOutcome::Refused;
        // The record gets its name from the file, so "Welcome.html" is looked up below as
        // "Welcome".
        ASSERT_TRUE(response ? ImportBodyFileAsResponse(folder + QStringLiteral("Welcome.html"), QString(), QString(), 2,
                                                        &outcome)
                             : ImportBodyFileAsQuickText(folder + QStringLiteral("Welcome.html"), QStringLiteral("\\"),
                                                         QString(), QString(), QString(), 2, &outcome));
        EXPECT_EQ(outcome, ImportOutcome::Imported);
        Table &t = response ? *dm->tblResponses : *dm->tblQuickText;
        ASSERT_TRUE(t.Locate(FieldNames::Name, QStringLiteral("Welcome")));
        const QString body = t.FieldByName(FieldNames::Responses::HTMLBody).AsString();
        // The search includes the quotes, so it finds the name only where it is the whole src
        // value. The new path may well end in logo.png, and that must not count as a failure.
        EXPECT_FALSE(body.contains(QStringLiteral("\"logo.png\""))) << body.toStdString();
        EXPECT_FALSE(body.contains(QStringLiteral("\"img/map.png\""))) << body.toStdString();
        EXPECT_TRUE(body.contains(ImportedFilesFolder())) << body.toStdString();
        // The address has to be left exactly as it was in the page: not copied, but not removed or
        // emptied either.
        EXPECT_TRUE(body.contains(QStringLiteral("src=\"%1secret.png\"").arg(elsewhere))) << body.toStdString();
        EXPECT_TRUE(body.contains(QStringLiteral("https://example.com/w.png")));
        t.Delete();
        ResetResponseNameCache();
    }
}

// Pins the numbers passed as the action for a name that is taken: 0 skips, 1 replaces and 2 makes
// a copy. The steps build on each other, so the row counts go 1, 2, 2. Contacts have a yes or no
// in place of the action and are told apart by their address.
TEST_F(RecordFilesTest, DuplicateActionsOnImport)
{
    const QString in = Folder(QStringLiteral("in"));
    // The file sets a name and a subject only. The new subject is what shows below whether the
    // stored record took over the file's settings.
    WriteFile(in + QStringLiteral("dup.krs"), "[General]\r\nResponseName=Thanks\r\nPlainSubject=New subject\r\n");
    ResponseMessage plain{2, QStringLiteral("Old"), QStringLiteral("Old subject")};
    ResponseMessage html;
    const int existing = SaveResponse({.Name = QStringLiteral("Thanks"),
                                       .Field = MakeResponseField(QStringLiteral("Thanks")),
                                       .Plain = plain,
                                       .HTML = html,
                                       .AppendOriginalMessage = true});
    ASSERT_GT(existing, 0);

    // Skip: nothing changes.
    EXPECT_FALSE(ImportResponseFile(in + QStringLiteral("dup.krs"), 0));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 1);
    // Copy: a second response under a new name.
    EXPECT_TRUE(ImportResponseFile(in + QStringLiteral("dup.krs"), 2));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 2);
    EXPECT_GT(GetResponseIndexByName(QStringLiteral("Thanks [2]"), false), 0);
    // Replace: the existing record takes the file's settings.
    EXPECT_TRUE(ImportResponseFile(in + QStringLiteral("dup.krs"), 1));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 2);
    // Located by the index from the first save: a replace has to change that record and keep its
    // index, and must not touch the copy named "Thanks [2]" or delete and add a row.
    ASSERT_TRUE(LocateResponseRecord(existing));
    EXPECT_EQ(dm->tblResponses->FieldByName(QStringLiteral("PlainBodySubject")).AsString(), QStringLiteral("New subject"));

    // A contact that exists is left alone without replace, changed with it.
    const QString kct = in + QStringLiteral("c.kct");
    WriteFile(kct, "[General]\r\nEmail=ann@example.com\r\nFullName=Ann Example\r\nCompany=First\r\n");
    ASSERT_TRUE(ImportContactFile(kct, false));
    WriteFile(kct, "[General]\r\nEmail=ann@example.com\r\nFullName=Ann Example\r\nCompany=Second\r\n");
    // Returns true although the contact is left as it was. This differs from responses, where a
    // skipped record gives false, so a caller cannot tell from the result whether a contact was
    // changed.
    EXPECT_TRUE(ImportContactFile(kct, false));
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    EXPECT_EQ(dm->tblContacts->FieldByName(QStringLiteral("Company")).AsString(), QStringLiteral("First"));
    EXPECT_TRUE(ImportContactFile(kct, true));
    // Located again after each import, so that the fields are read from the row as it is stored
    // now and not from wherever the import left the table.
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    EXPECT_EQ(dm->tblContacts->FieldByName(QStringLiteral("Company")).AsString(), QStringLiteral("Second"));
    EXPECT_EQ(RowCount(QStringLiteral("Contacts")), 1);
}

// A record file whose name was changed is a new record under that name,
// whatever else it shares with a stored one; only a record identical to a
// stored one, name included, is "in the database already".
TEST_F(RecordFilesTest, ARenamedRecordFileIsANewRecord)
{
    // Edited as an editor does, and as a line tool does on a file of CR LF
    // lines ("sed 's/$/ W5/'" leaves the CR before what it appends).
    for (const bool lineTool : {false, true}) {
        SCOPED_TRACE(lineTool ? "line tool" : "editor");
        // Each round starts from empty tables. The rows are removed with SQL and not through the
        // table objects, so these are refreshed and the name cache is reset; otherwise the second
        // round could work with records of the first.
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM QuickText"));
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Responses"));
        dm->tblQuickText->Refresh();
        dm->tblResponses->Refresh();
        ResetResponseNameCache();
        // Each round exports into a folder of its own. In a shared one the names would be taken by
        // the first round, the export would add " (2)", and the paths collected below would lead
        // to the old files.
        const QString out = Folder(lineTool ? QStringLiteral("sed") : QStringLiteral("editor"));
        Table &q = *dm->tblQuickText;
        QStringList textFiles, responseFiles;
        for (const char *name : {"Embedded Picture", "Thank You", "Returns Policy"}) {
            const QString n = QString::fromLatin1(name);
            const int text = SaveQuickText({.Name = n,
                                            .FolderPath = QStringLiteral("Examples\\"),
                                            .Field = MakeQuickTextField(n),
                                            .Plain = {2, QStringLiteral("Body of ") + n},
                                            .HTML = {1, QString()}});
            ASSERT_GT(text, 0);
            ASSERT_TRUE(q.GotoKey(text));
            ASSERT_TRUE(ExportCurrentQuickText(out, false, 0));
            textFiles << out + n + QStringLiteral(".kqt");
            const int response = SaveResponse({.Name = n,
                                               .Field = MakeResponseField(n),
                                               .Plain = ResponseMessage{2, QStringLiteral("Body of ") + n, n},
                                               .HTML = ResponseMessage{1, QString(), QString()},
                                               .AppendOriginalMessage = true});
            ASSERT_GT(response, 0);
            ASSERT_TRUE(LocateResponseRecord(response));
            ASSERT_TRUE(ExportCurrentResponse(out, 0));
            responseFiles << out + n + QStringLiteral(".krs");
        }
        // The names and fields changed; the last one's body too.
        const auto edit = [lineTool](const QString &file, bool body) {
            // Splitting at LF leaves the CR at the end of each line. The editor form takes it off,
            // appends and puts it back: "ResponseName=Thank You W5" and CR. The line tool form
            // appends after it, so the CR stands in the middle, "Thank You", CR, " W5". Both must
            // read as the name "Thank You W5". An ASSERT here leaves only this function, not the
            // test.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QList<QByteArray> lines = f.readAll().split('\n');
            f.close();
            for (QByteArray &line : lines) {
                const bool cr = line.endsWith('\r');
                // With the line tool the CR stays part of the text and no ending is added, so
                // these lines end in a bare LF while the untouched ones keep CR LF.
                const QByteArray text = cr && !lineTool ? line.chopped(1) : line;
                const QByteArray end = cr && !lineTool ? QByteArray("\r") : QByteArray();
                if (text.startsWith("QuickTextName=") || text.startsWith("ResponseName="))
                    line = text + " W5" + end;
                else if (text.startsWith("FieldName="))
                    line = text + "_W5" + end;
                else if (body && text.startsWith("PlainBody="))
                    line.replace("Body of", "New body of");
            }
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(lines.join('\n'));
        };
        // The body is changed in the third file alone. The first two still share their body with
        // the stored record, so they show that an equal body does not make a renamed record a
        // duplicate.
        for (int i = 0; i < 3; ++i) {
            edit(textFiles[i], i == 2);
            edit(responseFiles[i], i == 2);
        }
        // The order matters. With action 2 each renamed record is new and is imported; with action
        // 0 the same files then meet the records just made and are skipped. Turned round, the
        // first pass would import and the second would make copies.
        for (const int action : {2, 0}) {
            SCOPED_TRACE(action);
            for (int i = 0; i < 3; ++i) {
                const QString name = QFileInfo(textFiles[i]).completeBaseName() + QStringLiteral(" W5");
                SCOPED_TRACE(name.toStdString());
                ImportOutcome outcome = ImportOutcome::Refused;
                EXPECT_EQ(ImportQuickTextFile(textFiles[i], action, &outcome), action == 2);
                EXPECT_EQ(outcome, action == 2 ? ImportOutcome::Imported : ImportOutcome::Skipped);
                const int text = GetQuickTextIndexByName(name, false);
                ASSERT_GT(text, 0);
                ASSERT_TRUE(q.GotoKey(text));
                // The field follows the name with underscores for blanks, "Thank_You_W5". The
                // expected text is made from a copy, because replace works in place and name is
                // still needed for the response below.
                EXPECT_EQ(q.FieldByName(FieldNames::QuickText::FieldName).AsString(),
                          QString(name).replace(QLatin1Char(' '), QLatin1Char('_')));
                outcome = ImportOutcome::Refused;
                EXPECT_EQ(ImportResponseFile(responseFiles[i], action, &outcome), action == 2);
                EXPECT_EQ(outcome, action == 2 ? ImportOutcome::Imported : ImportOutcome::Skipped);
                EXPECT_GT(GetResponseIndexByName(name, false), 0);
            }
            // The second time round each is there already, name and all.
            EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 6);
            EXPECT_EQ(RowCount(QStringLiteral("Responses")), 6);
        }
        // A lookup that finds nothing gives no positive index. A record called "Embedded Picture
        // [2]" would mean that the renamed file was taken for a copy of the original.
        EXPECT_LE(GetQuickTextIndexByName(QStringLiteral("Embedded Picture [2]"), false), 0);
    }
}

TEST_F(RecordFilesTest, ExportFileNames)
{
    const QString out = Folder(QStringLiteral("out"));
    // Characters that a file name cannot hold are dropped and blanks at the ends are cut before
    // the length is judged. " a/b " becomes "ab", which is as short as "Hi", so both get the
    // default name. "What? Yes: <now>" loses four signs and keeps the rest.
    struct Case {
        QString name, expected;
    } cases[] = {
        {QStringLiteral("Hi"), QStringLiteral("VandorRelayRecord.krs")},
        {QStringLiteral(" a/b "), QStringLiteral("VandorRelayRecord.krs")},
        {QStringLiteral("What? Yes: <now>"), QStringLiteral("What Yes now.krs")},
        {QStringLiteral("  Pricing  "), QStringLiteral("Pricing.krs")},
        // Every script keeps its letters; a name of two Chinese, Japanese or
        // Korean signs is a name, as one of four letters is.
        {QStringLiteral("王小明"), QStringLiteral("王小明.krs")},
        {QStringLiteral("王明"), QStringLiteral("王明.krs")},
        {QStringLiteral("李"), QStringLiteral("VandorRelayRecord.krs")},
        {QStringLiteral("山田 花子"), QStringLiteral("山田 花子.krs")},
        {QStringLiteral("김민준"), QStringLiteral("김민준.krs")},
        {QStringLiteral("Ζωή Παππά"), QStringLiteral("Ζωή Παππά.krs")},
        {QStringLiteral("Zoë Müller"), QStringLiteral("Zoë Müller.krs")},
        {QStringLiteral("Иван"), QStringLiteral("Иван.krs")},
        {QStringLiteral("Dana 😀"), QStringLiteral("Dana 😀.krs")},
        // Characters no file name holds go, line breaks too.
        {QStringLiteral("Ann\r\nLee"), QStringLiteral("AnnLee.krs")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildExportFileName(out, c.name, QStringLiteral(".krs")), out + c.expected) << c.name.toStdString();

    // A name too long for a file name is cut at a whole character, with room
    // for a number.
    const QString longName = BuildExportFileName(out, QString(120, QChar(0x4E2D)), QStringLiteral(".krs"));
    EXPECT_LE(QFileInfo(longName).fileName().toUtf8().size() + 8, 255);
    EXPECT_TRUE(longName.endsWith(QChar(0x4E2D) + QStringLiteral(".krs")));
    // Writes the file, so that the file system itself confirms that the shortened name is
    // accepted.
    WriteFile(longName, "x");
    EXPECT_TRUE(QFileInfo::exists(longName));

    // Names already taken get " (n)"; the default name too, so that short
    // names never overwrite each other.
    WriteFile(out + QStringLiteral("VandorRelayRecord.krs"), "x");
    WriteFile(out + QStringLiteral("Pricing.krs"), "x");
    EXPECT_EQ(BuildExportFileName(out, QStringLiteral("Hi"), QStringLiteral(".krs")),
              out + QStringLiteral("VandorRelayRecord (2).krs"));
    EXPECT_EQ(BuildExportFileName(out, QStringLiteral("Pricing"), QStringLiteral(".krs")),
              out + QStringLiteral("Pricing (2).krs"));
    // With this option off a name that is taken is returned as it is, without a number, so an
    // export then writes over the earlier file.
    Options().UniqueFilenamesWhenExporting = false;
    EXPECT_EQ(BuildExportFileName(out, QStringLiteral("Pricing"), QStringLiteral(".krs")),
              out + QStringLiteral("Pricing.krs"));

    // A response with a two-letter name is exported under the default name.
    ResponseMessage plain{2, QStringLiteral("Body"), QStringLiteral("Subject")};
    const int index = SaveResponse({.Name = QStringLiteral("OK"),
                                    .Field = MakeResponseField(QStringLiteral("OK")),
                                    .Plain = plain,
                                    .AppendOriginalMessage = true});
    ASSERT_TRUE(LocateResponseRecord(index));
    // A new folder, because the default name is taken in the other one by the file written above.
    const QString fresh = Folder(QStringLiteral("fresh"));
    ASSERT_TRUE(ExportCurrentResponse(fresh, 0));
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("VandorRelayRecord.krs")));
    // Body files: only bodies of their own text; plain only in mode 2.
    ASSERT_TRUE(ExportCurrentResponse(fresh, 2));
    // Compared as a whole: the text file holds the body alone, with no subject, no header and no
    // line break added.
    EXPECT_EQ(ReadFile(fresh + QStringLiteral("VandorRelayRecord.txt")), "Body");
    EXPECT_FALSE(QFileInfo::exists(fresh + QStringLiteral("VandorRelayRecord.html")));

    // A contact named in Chinese is exported under its name.
    ASSERT_TRUE(ProcessSubscribe(MakeSmtpAddress(QStringLiteral("wang@example.cn"), QStringLiteral("王小明")),
                                 SmtpAddress(), SmtpAddress(), PostalAddress(), QString(), nullptr, true, false, false));
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("wang@example.cn"), QString()), true));
    ASSERT_TRUE(ExportCurrentContact(fresh, true));
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("王小明.kct")));
}

// Feeds the import files that are binary, empty, cut off, far too large or not files at all. Each
// must either be refused without a trace or give exactly one record. Damage in one value does not
// make the file useless: as long as there is a usable name, the record is taken and the value
// falls back.
TEST_F(RecordFilesTest, DamagedAndHostileFilesChangeNothing)
{
    const QString in = Folder(QStringLiteral("in"));
    // A folder with the name of a record file, which exists but cannot be read as one.
    Folder(QStringLiteral("in/folder.krs"));
    QFile big(in + QStringLiteral("big.krs"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte above the limit, the smallest size that has to be refused. Setting the length
    // avoids writing the content.
    ASSERT_TRUE(big.resize(MaxRecordFileSize + 1));
    big.close();
    // Begins with a NUL, so it has to be passed on with its length: built from the pointer alone,
    // the array would be empty and nothing would be written. The 1 taken off sizeof below is for
    // the terminator.
    static const char binary[] = "\x00\xff\xfe[\x01]\n=\x00\x00garbage";
    // 20000 numbered chunks, from PlainBody_2 to PlainBody_20001, without a first chunk and
    // without an end mark. The record still has a name, so it has to import, and in reasonable
    // time.
    QByteArray manyKeys("[General]\r\nResponseName=Many\r\n");
    for (int i = 0; i < 20000; ++i)
        manyKeys += "PlainBody_" + QByteArray::number(i + 2) + "=~x~\r\n";
    struct Case {
        const char *name;
        QByteArray content;   // not written when empty and the file exists already
        bool imports;
    } cases[] = {
        {"binary.krs", QByteArray(binary, sizeof binary - 1), false},
        {"empty.krs", QByteArray(" "), false},
        {"noname.krs", "[General]\r\nPlainBody=~hello~\r\nPlainBody_2=E~N~D\r\n", false},
        {"badname.krs", "[General]\r\nResponseName=../../etc\r\n", false},
        {"truncated.krs", "[General]\r\nResponseName=Cut\r\nPlainBody=~\"unterminated", true},
        {"hugeshortcut.krs", "[General]\r\nResponseName=Keys\r\nShortcut=99999999999\r\nPlainBodyType=x\r\n", true},
        {"manykeys.krs", manyKeys, true},
        {"folder.krs", QByteArray(), false},
        {"big.krs", QByteArray(), false},
        {"missing.krs", QByteArray(), false},
    };
    for (const Case &c : cases) {
        const QString file = in + QLatin1String(c.name);
        // Content is empty for the folder, for the large file made above and for the missing one,
        // so nothing is written over them. The empty.krs case uses a single blank for this reason.
        if (!c.content.isEmpty())
            WriteFile(file, c.content);
        const int before = RowCount(QStringLiteral("Responses"));
        EXPECT_EQ(ImportResponseFile(file, 2), c.imports) << c.name;
        // Counting the rows catches a record that was half stored although the import reported a
        // failure.
        EXPECT_EQ(RowCount(QStringLiteral("Responses")), before + (c.imports ? 1 : 0)) << c.name;
    }
    ASSERT_TRUE(LocateResponseRecord(GetResponseIndexByName(QStringLiteral("Keys"), false)));
    // 99999999999 does not fit into a 32-bit integer, whose largest value is 2147483647. It is
    // stored as 0, the same as with no shortcut given, and not as whatever is left of it after an
    // overflow.
    EXPECT_EQ(dm->tblResponses->FieldByName(QStringLiteral("Shortcut")).AsInteger(), 0);

    // Contacts: unreadable files and files without an address add nothing.
    WriteFile(in + QStringLiteral("noaddress.kct"), "[General]\r\nFullName=Nobody Here\r\nEmail=not an address\r\n");
    EXPECT_FALSE(ImportContactFile(in + QStringLiteral("noaddress.kct"), true));
    // The contact import gets the oversized file too, as it is a separate way in and has to apply
    // the limit itself.
    EXPECT_FALSE(ImportContactFile(in + QStringLiteral("big.krs"), true));
    EXPECT_FALSE(ImportContactFile(in + QStringLiteral("missing.kct"), true));
    EXPECT_EQ(RowCount(QStringLiteral("Contacts")), 0);
}

// Values a reader would trim, unquote or take for the end of a long text
// are written so that they read back as they were; and a record read, then
// written and read again, is the same record.
TEST_F(RecordFilesTest, HostileValuesReadBackAsTheyWereWritten)
{
    const QString in = Folder(QStringLiteral("in"));
    // Each value imitates something that the format uses: blanks and quotes at the ends, a section
    // header, an equals sign, the tildes around a chunk, the mark of an escaped description, the
    // end mark of a long text, and a NUL.
    const QString values[] = {
        QStringLiteral(" leading"), QStringLiteral("trailing "), QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"), QStringLiteral("\"\"twice\"\""), QStringLiteral("nul") + QChar(0),
        QString(1, QChar(0)), QStringLiteral("\ttab\t"), QStringLiteral("[x]"), QStringLiteral("=x="),
        QStringLiteral("~x~"), QStringLiteral("\\~x\\n"), QStringLiteral("E~N~D"), QStringLiteral("\"open"),
        QStringLiteral("a\r\n b \r\n"), QStringLiteral("Grüße ~ €"),
    };
    int n = 0;
    for (const QString &v : values) {
        // The NUL is shown as a word, so that the case can be recognised in the test's output.
        SCOPED_TRACE(QString(v).replace(QChar(0), QStringLiteral("<NUL>")).toStdString());
        const QString file = in + QStringLiteral("r%1").arg(++n);
        // One-line keys hold line breaks as blanks; a body ends at a NUL (its
        // comma text is read as a C string); a backslash in a path separates
        // folders.
        const QString single = QString(v).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Without a NUL, indexOf gives -1 and left(-1) returns the whole text. With one, the text
        // before it remains: "nul" for the first such value and an empty body for the second.
        const QString body = v.left(v.indexOf(QChar(0)));
        // The "a" in front makes each value a relative name inside the folder. For the value that
        // begins with a backslash and a tilde, the expected path goes on with "a/~x/n".
        const QStringList attachments{in + QStringLiteral("a") + QString(v).replace(QLatin1Char('\\'), QLatin1Char('/'))};

        ResponseFileRecord r;
        r.Name = r.Description = r.Plain.Subject = r.HTML.Subject = single;
        r.WebFormReplyEmail = r.WebFormReplyFullName = r.WebFormSubject = r.WebFormDelimiter = single;
        // The body and the lists get the raw value, line breaks and NUL included, while the
        // one-line keys get the form that they can hold.
        r.Plain.Body = r.HTML.Body = v;
        r.Attachments = QStringList{in + QStringLiteral("a") + v};
        r.WebFormFields = r.Rules = QStringList{v, QStringLiteral("next")};
        ASSERT_TRUE(WriteResponseFile(file + QStringLiteral(".krs"), r));
        ResponseFileRecord read;
        ASSERT_TRUE(ReadResponseFile(file + QStringLiteral(".krs"), read));
        for (const QString *f : {&read.Name, &read.Description, &read.Plain.Subject, &read.HTML.Subject,
                                 &read.WebFormReplyEmail, &read.WebFormReplyFullName, &read.WebFormSubject,
                                 &read.WebFormDelimiter})
            EXPECT_EQ(*f, single);
        EXPECT_EQ(read.Plain.Body, body);
        EXPECT_EQ(read.HTML.Body, body);
        EXPECT_EQ(read.Attachments, attachments);
        EXPECT_EQ(read.WebFormFields, r.WebFormFields);
        EXPECT_EQ(read.Rules, r.Rules);
        // Starts from the record that was read, not from r. The first writing may change a value
        // in the ways described above; once it has been read, a further writing and reading must
        // change nothing. An empty list means that no field differs.
        EXPECT_EQ(RecordFileCompare::RoundTrip(read, WriteResponseFile, ReadResponseFile, file + QStringLiteral("-again.krs")),
                  QStringList());

        QuickTextFileRecord q;
        q.Name = q.Description = q.Path = q.AutoText = single;
        q.Plain.Body = q.HTML.Body = v;
        q.Attachments = r.Attachments;
        ASSERT_TRUE(WriteQuickTextFile(file + QStringLiteral(".kqt"), q));
        QuickTextFileRecord qRead;
        ASSERT_TRUE(ReadQuickTextFile(file + QStringLiteral(".kqt"), qRead));
        for (const QString *f : {&qRead.Name, &qRead.Description, &qRead.Path, &qRead.AutoText})
            EXPECT_EQ(*f, single);
        EXPECT_EQ(qRead.Plain.Body, body);
        EXPECT_EQ(qRead.HTML.Body, body);
        EXPECT_EQ(qRead.Attachments, attachments);
        EXPECT_EQ(RecordFileCompare::RoundTrip(qRead, WriteQuickTextFile, ReadQuickTextFile, file + QStringLiteral("-again.kqt")),
                  QStringList());

        // Addresses and names are read as addresses and names; the other
        // details as they were written.
        ContactFileRecord c;
        c.Sender = SmtpAddress{single, QStringLiteral("ann") + single};
        c.Email2 = c.Email3 = single;
        // The fourth part is the postal address, which may have several lines and so gets the raw
        // value. The others are single lines.
        c.Address = PostalAddress{single, single, single, v, single, single, single, single};
        c.Comments = v;
        c.CustomFields = QStringList{QStringLiteral("F=") + v, single + QStringLiteral("=x")};
        ASSERT_TRUE(WriteContactFile(file + QStringLiteral(".kct"), c));
        ContactFileRecord cRead;
        ASSERT_TRUE(ReadContactFile(file + QStringLiteral(".kct"), cRead));
        for (const QString *f : {&cRead.Address.FirstName, &cRead.Address.LastName, &cRead.Address.Company,
                                 &cRead.Address.Country, &cRead.Address.Phone, &cRead.Address.Mobile, &cRead.Address.Fax})
            EXPECT_EQ(*f, single);
        // The first custom field has a plain key and a hostile value, and must come back
        // unchanged. The second has the hostile text in its key, and is held only to the
        // comparison of two readings below.
        EXPECT_EQ(cRead.CustomFields.value(0), c.CustomFields.value(0));
        EXPECT_EQ(RecordFileCompare::RoundTrip(cRead, WriteContactFile, ReadContactFile, file + QStringLiteral("-again.kct")),
                  QStringList());
    }
}

// What a contact file's Email and FullName keys read as: a name with the
// address in brackets, or the address as it stands, and the name as written;
// and the record read, written and read again is the same record.
TEST_F(RecordFilesTest, ContactAddressesReadBackAlike)
{
    const QString in = Folder(QStringLiteral("in"));
    const struct {
        QByteArray lines;
        QString address, name;
    } cases[] = {
        {"Email=[e]\r\n", QStringLiteral("[e]"), QString()},
        {"Email=x@y.z [e]\r\n", QStringLiteral("x@y.z [e]"), QString()},
        {"Email=e\r\n", QStringLiteral("e"), QString()},
        {"Email=Plain Name\r\n", QStringLiteral("Plain Name"), QString()},
        {QByteArrayLiteral("Email=\"a@b.c\0\"\r\n"), QStringLiteral("a@b.c"), QString()},
        {"Email=Ann Lee <ann@example.com>\r\n", QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee")},
        {"Email=Lee, Ann <ann@example.com>\r\n", QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee")},
        // FullName is the name as it was written.
        {"Email=Ann [ann@example.com]\r\nFullName=Lee, Annie\r\n", QStringLiteral("ann@example.com"),
         QStringLiteral("Lee, Annie")},
        {"Email=ann@example.com\r\nFullName=ann@example.com\r\n", QStringLiteral("ann@example.com"),
         QStringLiteral("ann@example.com")},
        {"Email=<e>\r\nFullName=E\r\n", QStringLiteral("<e>"), QStringLiteral("E")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        const QString file = in + QStringLiteral("c%1").arg(++n);
        WriteFile(file + QStringLiteral(".kct"), "[General]\r\n" + c.lines);
        ContactFileRecord read;
        ASSERT_TRUE(ReadContactFile(file + QStringLiteral(".kct"), read));
        EXPECT_EQ(read.Sender.Address, c.address);
        EXPECT_EQ(read.Sender.Name, c.name);
        // The written form may differ from the lines above, for example in how name and address
        // are divided between the keys, but it has to give the same contact.
        EXPECT_EQ(RecordFileCompare::RoundTrip(read, WriteContactFile, ReadContactFile, file + QStringLiteral("-again.kct")),
                  QStringList());
    }

    // An attachment entry keeps a trailing control character it was given;
    // a web form's delimiter reads as a tab whether the file has the tab or
    // its name (as the writer writes it).
    WriteFile(in + QStringLiteral("nul.krs"),
              QByteArrayLiteral("[General]\r\nResponseName=Nul\r\n[Attachments]\r\nItem_1=\"x\0\"\r\n"
                                "[WebForm]\r\nWebFormDelimiter=\"\t\"\r\n"));
    WriteFile(in + QStringLiteral("tab.krs"), "[General]\r\nResponseName=Tab\r\n[WebForm]\r\nWebFormDelimiter=tab\r\n");
    // Both files must give the same delimiter, one from the character in quotes and one from the
    // word. Writing and reading again then has to keep it, although a bare tab at the end of a
    // line would be trimmed as a blank.
    for (const char *name : {"nul", "tab"}) {
        SCOPED_TRACE(name);
        ResponseFileRecord read;
        ASSERT_TRUE(ReadResponseFile(in + QLatin1String(name) + QStringLiteral(".krs"), read));
        EXPECT_EQ(read.WebFormDelimiter, QStringLiteral("\t"));
        EXPECT_EQ(RecordFileCompare::RoundTrip(read, WriteResponseFile, ReadResponseFile,
                                               in + QLatin1String(name) + QStringLiteral("-again.krs")),
                  QStringList());
        if (QLatin1String(name) == QLatin1String("nul")) {
            // The expected name is built from "x" and a NUL character, because a NUL inside an
            // ordinary text literal is easily lost on the way into a QString.
            EXPECT_EQ(read.Attachments, QStringList{in + QStringLiteral("x") + QChar(0)});
        }
    }
}
