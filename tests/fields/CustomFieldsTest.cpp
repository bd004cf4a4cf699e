// Custom-field lists and records, and the engine's default sources, on a
// real database in a temporary folder.

#include "DataModuleFixture.h"
#include "FixedClock.h"
#include "fields/CustomFields.h"
#include "fields/Personalization.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class CustomFieldsTest : public DataModuleFixture {
protected:
    FixedClock clock{2024, 3, 12, 14, 7, 9};
    // The lists are the program's globals: the tests after these find them
    // as they were.
    const QStringList savedContact = ContactCustomFieldNames;
    const QStringList savedProduct = ProductCustomFieldNames;
    const QStringList savedProfile = ProfileCustomFieldNames;

    void TearDown() override
    {
        DataModuleFixture::TearDown();
        ContactCustomFieldNames = savedContact;
        ProductCustomFieldNames = savedProduct;
        ProfileCustomFieldNames = savedProfile;
    }

    void BeforeOpen() override
    {
        ContactCustomFieldNames = ProductCustomFieldNames = ProfileCustomFieldNames = QStringList{"stale"};
        lifecycle.LoadLists = [](const QString &folder) { LoadCustomFieldLists(folder); };
        lifecycle.SaveLists = [](const QString &folder) { SaveCustomFieldLists(folder); };
    }
    // The program's own start: the folder is the default one.
    void OpenModule() override { ASSERT_TRUE(dm->OpenAtStart()); }

    int AddContact(const QString &email, const QString &customFields)
    {
        Table &t = *dm->tblContacts;
        t.Append();
        t.FieldByName(QStringLiteral("Email")).SetAsString(email);
        t.FieldByName(QStringLiteral("CustomFields")).SetAsString(customFields);
        t.Post();
        return int(t.CurrentKey());
    }
    QString Memo() { return dm->tblContacts->FieldByName(QStringLiteral("CustomFields")).AsString(); }
};

TEST_F(CustomFieldsTest, ListsStartWithTheirDefaultsAndRoundTripThroughTheirFiles)
{
    // The database opened without list files.
    EXPECT_EQ((QStringList{"Gender", "Web Site"}), ContactCustomFieldNames);
    EXPECT_EQ(QStringList{"Price"}, ProductCustomFieldNames);
    EXPECT_EQ(QStringList{"Department"}, ProfileCustomFieldNames);
    EXPECT_TRUE(services.logContains(QStringLiteral("[LoadCustomFieldLists] Open from: ")));

    EXPECT_TRUE(AddCustomFieldName(cftProduct, QStringLiteral("  Colour ")));
    dm->SaveDatabase();
    QString text;
    ASSERT_TRUE(ReadTextFile(dbFolder() + QStringLiteral("vdr_user.cst"), text));
    EXPECT_EQ(QStringLiteral("Gender\r\nWeb Site\r\n"), text);
    ASSERT_TRUE(ReadTextFile(dbFolder() + QStringLiteral("vdr_prod.cst"), text));
    EXPECT_EQ(QStringLiteral("Colour\r\nPrice\r\n"), text);

    // Files are read into their own lists, sorted, without duplicates.
    ASSERT_TRUE(WriteTextFile(dbFolder() + QStringLiteral("vdr_prof.cst"), QStringLiteral("Team\r\nboss\r\nTEAM\r\n\r\nArea")));
    LoadCustomFieldLists(dbFolder());
    EXPECT_EQ((QStringList{"Area", "boss", "Team"}), ProfileCustomFieldNames);
    EXPECT_EQ((QStringList{"Colour", "Price"}), ProductCustomFieldNames);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A list file that cannot be read is reported; the others load.
    QFile::remove(dbFolder() + QStringLiteral("vdr_user.cst"));
    ASSERT_TRUE(QDir().mkpath(dbFolder() + QStringLiteral("vdr_user.cst")));
    LoadCustomFieldLists(dbFolder());
    ASSERT_EQ(1, prompter.messages().size());
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("Error encountered loading the custom field list file, ") + dbFolder() +
        QStringLiteral("vdr_user.cst:\r\n\r\n")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[LoadCustomFieldLists] Error loading the file, ")));
    EXPECT_EQ((QStringList{"Area", "boss", "Team"}), ProfileCustomFieldNames);
    EXPECT_THROW(SaveCustomFieldLists(dbFolder()), EFileError);
}

TEST_F(CustomFieldsTest, NewNamesAreCheckedAndUnique)
{
    EXPECT_EQ(nullptr, GetCustomFieldList(7));
    EXPECT_FALSE(AddCustomFieldName(7, QStringLiteral("x")));
    EXPECT_FALSE(AddCustomFieldName(cftContact, QStringLiteral("gender")));
    EXPECT_FALSE(AddCustomFieldName(cftContact, QStringLiteral("  ")));
    EXPECT_TRUE(CustomFieldExists(cftContact, QStringLiteral("web site"), false));
    EXPECT_FALSE(CustomFieldExists(cftContact, QStringLiteral("Shoe"), true));

    const struct {
        const char *answer;
        const char *result;
        const char *message;
    } cases[] = {
        {"gender", "", "The field, gender, already exists"},
        {"Web_Site", "",
         "The field \"Web_Site\" is not valid and could not be added.\r\n\r\nField names cannot contain the following "
         "characters: _ = \" % ' "},
        {"a=b", "", nullptr},
        {"50%", "", nullptr},
        {"O'Brien", "", nullptr},
        {"   ", "", ""},
        {"  Shoe Size ", "Shoe Size", ""},
    };
    for (const auto &c : cases) {
        prompter.clear();
        prompter.answerText(QString::fromUtf8(c.answer));
        EXPECT_EQ(QString::fromUtf8(c.result), AskNewCustomFieldName(cftContact)) << c.answer;
        ASSERT_GE(prompter.calls().size(), 1);
        EXPECT_EQ(QStringLiteral("New Custom Field"), prompter.calls().first().caption);
        EXPECT_EQ(QStringLiteral("Specify the new field name"), prompter.calls().first().text);
        const QStringList shown = prompter.messages();
        if (!c.message)
            EXPECT_EQ(1, shown.size()) << c.answer; // the invalid-name message
        else if (*c.message)
            EXPECT_EQ(QStringList{QString::fromUtf8(c.message)}, shown) << c.answer;
        else
            EXPECT_TRUE(shown.isEmpty()) << c.answer;
    }
    EXPECT_EQ((QStringList{"Gender", "Shoe Size", "Web Site"}), ContactCustomFieldNames);
    prompter.clear();
    prompter.answerCancel();
    EXPECT_EQ(QString(), AskNewCustomFieldName(cftContact));
}

TEST_F(CustomFieldsTest, ReadingAndWritingTheCurrentRecord)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Gender=Female\r\nShoe=42\r\nWeb Site=http://a.example"));
    QString value;
    EXPECT_TRUE(GetACustomFieldOfCurrentUser(cftContact, QStringLiteral("gender"), value, false));
    EXPECT_EQ(QStringLiteral("Female"), value);
    // A token writes the space of a name as "_".
    EXPECT_TRUE(GetACustomFieldOfCurrentUser(cftContact, QStringLiteral("WEB_SITE"), value, true));
    EXPECT_EQ(QStringLiteral("http://a.example"), value);
    EXPECT_TRUE(services.logContains(QStringLiteral("[GetACustomFieldOfCurrentUser] Index: 2")));
    EXPECT_FALSE(GetACustomFieldOfCurrentUser(cftContact, QStringLiteral("Hat"), value, false));
    EXPECT_EQ(QString(), value);
    EXPECT_FALSE(GetACustomFieldOfCurrentUser(cftContact, QString(), value, false));
    EXPECT_EQ(QStringLiteral("42"), GetCustomFieldValue(cftContact, QStringLiteral("SHOE")));

    // Setting: one line changed, an empty value removes it, others stay.
    ASSERT_TRUE(WriteCustomFields(cftContact, {QStringLiteral("Shoe=43"), QStringLiteral("Gender="), QStringLiteral("Hat=L")},
                                  nullptr, true, false));
    EXPECT_EQ(QStringLiteral("Shoe=43\r\nWeb Site=http://a.example\r\nHat=L\r\n"), Memo());
    EXPECT_TRUE(CustomFieldExists(cftContact, QStringLiteral("hat"), false));
    SetCustomFieldOfCurrentRecord(cftContact, QStringLiteral("Hat"), QStringLiteral("XL"));
    EXPECT_EQ(QStringLiteral("XL"), GetCustomFieldValue(cftContact, QStringLiteral("Hat")));
    // Replacing: the record holds exactly the non-empty values given.
    const QStringList values{QStringLiteral("1"), QString()};
    ASSERT_TRUE(WriteCustomFields(cftContact, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, &values,
                                  false, true));
    EXPECT_EQ(QStringLiteral("A=1\r\n"), Memo());
    EXPECT_THROW(WriteCustomFields(9, {}, nullptr, false, false), EError);
    EXPECT_THROW(SetCustomFieldOfCurrentRecord(9, QStringLiteral("A"), QString()), EError);
}

TEST_F(CustomFieldsTest, GridRowsOfARecord)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Gender=Female\r\nShoe=42\r\nEmpty="));
    CustomFieldRows grid;
    LoadCustomFieldsIntoGrid(cftContact, grid);
    ASSERT_EQ(3, grid.size());
    EXPECT_EQ(QStringLiteral("Gender"), grid[0].Name);
    EXPECT_EQ(QStringLiteral("Female"), grid[0].Value);
    EXPECT_EQ(QStringLiteral("Web Site"), grid[1].Name);
    EXPECT_EQ(QString(), grid[1].Value);
    EXPECT_EQ(QStringLiteral("Shoe"), grid[2].Name);
    EXPECT_EQ(QStringLiteral("42"), grid[2].Value);

    ASSERT_TRUE(SaveCustomFieldsFromGrid(cftContact, grid));
    EXPECT_EQ(QStringLiteral("Gender=Female\r\nShoe=42\r\n"), Memo());

    LoadCustomFieldNamesIntoGrid(cftProduct, grid);
    ASSERT_EQ(1, grid.size());
    EXPECT_EQ(QStringLiteral("Price"), grid[0].Name);

    // Deleting asks first; the shown column goes too.
    host.columns = QStringList{QStringLiteral("Gender"), QStringLiteral("Shoe")};
    host.columnUpdates = 0;
    LoadCustomFieldsIntoGrid(cftContact, grid);
    DeleteCustomFieldFromGrid(cftContact, grid, -1);
    EXPECT_EQ(QStringList{QStringLiteral("You have not selected a field to delete")}, prompter.messages());
    prompter.clear();
    prompter.answer(mrNo);
    DeleteCustomFieldFromGrid(cftContact, grid, 0);
    EXPECT_EQ(3, grid.size());
    EXPECT_EQ(QStringList{QStringLiteral("Are you sure you want to delete the field, Gender?")}, prompter.messages());
    prompter.answer(mrYes);
    DeleteCustomFieldFromGrid(cftContact, grid, 0);
    ASSERT_EQ(2, grid.size());
    EXPECT_EQ(QStringLiteral("Web Site"), grid[0].Name);
    EXPECT_EQ(QStringList{QStringLiteral("Web Site")}, ContactCustomFieldNames);
    EXPECT_EQ(QStringList{QStringLiteral("Shoe")}, host.columns);
    EXPECT_EQ(1, host.columnUpdates);
}

TEST_F(CustomFieldsTest, EngineReadsTheTablesThroughItsDefaultSources)
{
    Table &c = *dm->tblContacts;
    c.Append();
    c.FieldByName(QStringLiteral("Email")).SetAsString(QStringLiteral("old@example.com"));
    c.FieldByName(QStringLiteral("Email2")).SetAsString(QStringLiteral("ann@example.com"));
    c.FieldByName(QStringLiteral("FullName")).SetAsString(QStringLiteral("Ann Lee"));
    c.FieldByName(QStringLiteral("Address")).SetAsString(QStringLiteral("1 Main St\r\nSpringfield"));
    c.FieldByName(QStringLiteral("CustomFields")).SetAsString(QStringLiteral("Web Site=ann.example"));
    c.FieldByName(QStringLiteral("RecordDate")).SetAsDateTime(EncodeDate(2023, 1, 10));
    c.Post();
    c.Append();
    c.FieldByName(QStringLiteral("Email")).SetAsString(QStringLiteral("other@example.com"));
    c.Post();

    Table &q = *dm->tblQuickText;
    q.Append();
    q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Thanks"));
    q.FieldByName(QStringLiteral("FieldName")).SetAsString(QStringLiteral("THANKS"));
    q.FieldByName(QStringLiteral("Type")).SetAsInteger(0);
    q.FieldByName(QStringLiteral("PlainBody")).SetAsString(QStringLiteral("Thank you, %CONTACT_FULL_NAME%."));
    q.FieldByName(QStringLiteral("PlainBodyType")).SetAsInteger(2);
    q.FieldByName(QStringLiteral("HTMLBodyType")).SetAsInteger(1);
    q.FieldByName(QStringLiteral("Attachments")).SetAsString(QStringLiteral("/files/%PROFILE_COMPANY%.pdf"));
    q.FieldByName(QStringLiteral("UsageCount")).SetAsInteger(4);
    q.Post();

    Options().cmbSalutation = QStringLiteral("Hello %CONTACT_FULL_NAME%");
    PersonalizeInputs in;
    in.Sender = SmtpAddress{QStringLiteral("Ann"), QStringLiteral("ANN@example.com")};
    in.Profile.Company = QStringLiteral("Acme");
    QStringList attachments;
    QString out;
    PersonalizeText(QStringLiteral("%SALUTATION%|%CONTACT_ADDRESS%|%CONTACT_CUSTOM_FIELD:WEB_SITE%|"
                                   "%CONTACT_SHORT_DATE%|%CONTACT_OLD_EMAILS%|%QUICK_TEXT:thanks%"),
                    in, &attachments, out);
    EXPECT_EQ(QStringLiteral("Hello Ann Lee|1 Main St\r\nSpringfield|ann.example|1/10/2023|ann@example.com|"
                             "Thank you, Ann Lee."),
              out);
    EXPECT_EQ(QStringList{QStringLiteral("/files/Acme.pdf")}, attachments);
    ASSERT_TRUE(q.Locate(QStringLiteral("FieldName"), QStringLiteral("THANKS")));
    EXPECT_EQ(5, q.FieldByName(QStringLiteral("UsageCount")).AsInteger());
    EXPECT_EQ(EncodeDateTime(2024, 3, 12, 14, 7, 9), q.FieldByName(QStringLiteral("LastUsedDate")).AsDateTime());
}

} // namespace
