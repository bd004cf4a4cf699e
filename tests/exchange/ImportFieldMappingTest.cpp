#include "ExchangeDbFixture.h"
#include "exchange/ImportFieldMapping.h"
#include "shared/FileRoutines.h"

#include <QFile>

namespace {
namespace C = FieldNames::Contacts;

class ImportFieldMappingTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        QDir().mkpath(services.SettingsFolder());
    }
    static QString Code(int kind, const QString &field)
    {
        return QString::number(ImportFieldMapping::FieldCode(kind, field));
    }
    static QString Ignore() { return QString::number(IgnoreFieldCode); }
    static QString Custom() { return QString::number(CustomFieldMapIndex); }
    ImportFieldMapping Built(int kind, const QStringList &header, const QStringList &first = {})
    {
        ImportFieldMapping m;
        m.Kind = kind;
        m.HeaderRow = header;
        m.FirstRow = first;
        m.Build(true, true, true);
        return m;
    }
};

TEST_F(ImportFieldMappingTest, TheFirstRecordIsTakenForHeadingsByItsLastWords)
{
    const struct {
        int kind;
        QStringList record;
        bool headings;
    } cases[] = {
        {ikResponses, {"Response Name", "Text"}, true},
        {ikQuickText, {"Title", "HTML Body"}, true},
        {ikResponses, {"Hello", "World"}, false},
        {ikContacts, {"Email", "Full Name", "Date"}, true},
        {ikContacts, {"E-Mail", "Phone"}, true},
        // A row holding an address is data, whatever its words.
        {ikContacts, {"ann@example.com", "Mail"}, false},
        {ikContacts, {"ann@example.com", "Ann Name"}, true},
        {ikHistory, {"Subject", "From"}, true},
        {ikHistory, {"Hello", "ann@example.com", "From"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(ImportFieldMapping::GuessHeaderRow(c.kind, c.record), c.headings);
    }
}

// Headings are matched to fields by caption or name, and a heading "Name"
// (or one ending in " Name" that names no field) is the full name; a column
// whose heading names no field is never handed another field: contacts keep
// it as a custom field, the other kinds ignore it.
TEST_F(ImportFieldMappingTest, HeadingsAreMatchedAndTheOtherColumnsTakeNoField)
{
    const ImportFieldMapping m =
        Built(ikContacts, {"Email", "Name", "Date"}, {"ann@example.com", "Ann", "2024-01-01"});
    EXPECT_TRUE(m.HasHeaderRow());
    EXPECT_EQ(m.MappingList(), (QStringList{Code(ikContacts, C::Email), Code(ikContacts, C::FullName), Custom()}));
    EXPECT_EQ(m.Example(1), QStringLiteral("Ann"));
    EXPECT_EQ(ImportFieldMapping::CodeCaption(ikContacts, m.Destination(1)), QStringLiteral("Full Name"));
    // "Guess Best Mapping" after the user changed it guesses the same.
    ImportFieldMapping again = m;
    ASSERT_TRUE(again.ChooseDestination(1, CustomFieldMapIndex));
    again.Build(false, true, true);
    EXPECT_EQ(again.Destination(1), Code(ikContacts, C::FullName));
    const struct {
        QStringList headings;
        QStringList codes;
    } names[] = {
        // Any case, with blanks around it; only the first such column.
        {{" name ", "EMAIL", "Name"}, {Code(ikContacts, C::FullName), Code(ikContacts, C::Email), Custom()}},
        {{"Email", "Display Name"}, {Code(ikContacts, C::Email), Code(ikContacts, C::FullName)}},
        // A column of the full name keeps it; "Name" is then a field of its own.
        {{"Email", "Full Name", "Name"}, {Code(ikContacts, C::Email), Code(ikContacts, C::FullName), Custom()}},
        // Parts of a name and a company's name go to their own fields.
        {{"Email", "First Name", "Last Name", "Company Name"},
         {Code(ikContacts, C::Email), Code(ikContacts, C::FirstName), Code(ikContacts, C::LastName),
          Code(ikContacts, C::Company)}},
        // "Nickname" is no name of a person's.
        {{"Email", "Nickname"}, {Code(ikContacts, C::Email), Custom()}},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.headings.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(Built(ikContacts, c.headings).MappingList(), c.codes);
    }
    // A message's "Name" is its sender's.
    const ImportFieldMapping messages = Built(ikHistory, {"From", "Name", "Subject"});
    EXPECT_EQ(messages.Destination(1), Code(ikHistory, FieldNames::History::SenderFullName));

    const ImportFieldMapping people = Built(ikContacts, {"Email", "First Name", "Last Name", "City"},
                                            {"ann@example.com", "Ann", "Lee", "Rome"});
    EXPECT_EQ(people.MappingList(), (QStringList{Code(ikContacts, C::Email), Code(ikContacts, C::FirstName),
                                                 Code(ikContacts, C::LastName), Custom()}));
    namespace Q = FieldNames::QuickText;
    const ImportFieldMapping texts = Built(ikQuickText, {"Name", "Colour", "Plain Text Body"});
    EXPECT_EQ(texts.MappingList(),
              (QStringList{Code(ikQuickText, Q::Name), Ignore(), Code(ikQuickText, Q::PlainBody)}));

    // More columns than fields: a heading naming no contact field becomes a
    // custom field, one naming a field that is not offered is ignored.
    QStringList headings{"Email", "Email 2", "Email 3", "Phone", "Mobile", "Fax", "Full Name", "Last Name",
                         "First Name", "Company", "Address", "Country", "Comments", "Shoe Size", "Status"};
    const ImportFieldMapping wide = Built(ikContacts, headings);
    EXPECT_EQ(wide.Destination(13), Custom());
    EXPECT_EQ(wide.Destination(14), Ignore());
    EXPECT_EQ(wide.Destination(6), Code(ikContacts, C::FullName));
}

// The spellings of headings other programs write find their fields: any
// case, hyphens and underscores or none, a word after the field's words.
TEST_F(ImportFieldMappingTest, HeadingsAsOtherProgramsSpellThemFindTheirFields)
{
    const struct {
        QString field;
        QStringList headings;
    } contacts[] = {
        {C::Email, {"Email", "E-mail", "E-Mail", "EMAIL", "e-mail", "Email address", "e-mail address",
                    "E-Mail Address", "E_mail"}},
        {C::Email2, {"Email 2", "E-mail 2", "E-Mail 2", "Email2", "email_2"}},
        {C::Email3, {"Email 3", "E-mail 3", "Email3"}},
        {C::Phone, {"Phone", "Telephone", "Phone number", "Work Phone", "Home Phone"}},
        {C::Mobile, {"Mobile", "Mobile number", "Mobile Phone", "Mobile Telephone", "Cell", "Cell Phone",
                     "CellPhone", "cell_phone", "Cellular", "Cell number"}},
        {C::Fax, {"Fax", "Fax number"}},
        {C::FullName, {"Full Name", "FullName", "full_name", "Full-Name", "Name", "Display Name"}},
        {C::FirstName, {"First Name", "FirstName", "first_name", "First-Name"}},
        {C::LastName, {"Last Name", "LastName", "last_name"}},
        {C::Company, {"Company", "Company Name"}},
        {C::Address, {"Address", "Postal Address"}},
        {C::Country, {"Country"}},
        {C::Comments, {"Comments"}},
    };
    for (const auto &c : contacts)
        for (const QString &heading : c.headings) {
            SCOPED_TRACE(heading.toStdString());
            // Beside a column of the address (the wizard wants one), or of
            // the name for the address itself: both mark the first row as
            // headings.
            if (c.field == C::Email) {
                const ImportFieldMapping m = Built(ikContacts, {"Name", heading});
                EXPECT_EQ(m.MappingList(), (QStringList{Code(ikContacts, C::FullName), Code(ikContacts, c.field)}));
            } else {
                const ImportFieldMapping m = Built(ikContacts, {"E-mail", heading});
                EXPECT_EQ(m.MappingList(), (QStringList{Code(ikContacts, C::Email), Code(ikContacts, c.field)}));
            }
        }

    // The file of the report: "Name" and "E-mail" may leave the page.
    ImportFieldMapping named = Built(ikContacts, {"Name", "E-mail"}, {"Ann Lee", "ann@example.com"});
    EXPECT_TRUE(named.HasHeaderRow());
    EXPECT_EQ(named.MappingList(), (QStringList{Code(ikContacts, C::FullName), Code(ikContacts, C::Email)}));
    EXPECT_TRUE(named.CheckPage());
    EXPECT_TRUE(prompter.messages().isEmpty());

    // The other kinds.
    const struct {
        int kind;
        QString field;
        QStringList headings;
    } others[] = {
        {ikHistory, FieldNames::History::SenderEmail, {"From", "From e-mail", "From E-Mail"}},
        {ikHistory, FieldNames::History::Subject, {"Subject", "E-mail Subject"}},
        {ikResponses, FieldNames::Responses::PlainBody, {"Plain Text Body", "Plain-Text Body", "PlainBody"}},
        {ikResponses, FieldNames::Responses::HTMLBody, {"HTML Body", "HTML-Body", "html_body"}},
        {ikQuickText, FieldNames::QuickText::Keywords, {"Keywords", "Key-words"}},
    };
    for (const auto &c : others)
        for (const QString &heading : c.headings) {
            SCOPED_TRACE(heading.toStdString());
            ImportFieldMapping m;
            m.Kind = c.kind;
            m.HeaderRow = QStringList{heading};
            m.SetHasHeaderRow(true);
            m.Build(false, false, true);
            EXPECT_EQ(m.MappingList(), QStringList{Code(c.kind, c.field)});
        }
}

// A heading that holds the words of two fields goes to the one it names
// most closely, wherever the columns stand: "Mobile Phone" holds "Phone" and
// "Email 2" holds "Email".
TEST_F(ImportFieldMappingTest, AHeadingGoesToTheFieldItNamesMostClosely)
{
    const QString email = Code(ikContacts, C::Email), phone = Code(ikContacts, C::Phone),
                  mobile = Code(ikContacts, C::Mobile), fax = Code(ikContacts, C::Fax);
    const struct {
        QStringList headings;
        QStringList codes;
    } cases[] = {
        {{"Email", "Mobile Phone", "Phone"}, {email, mobile, phone}},
        {{"Email", "Phone", "Mobile Phone"}, {email, phone, mobile}},
        {{"Email", "Cell Phone", "Work Phone", "Fax"}, {email, mobile, phone, fax}},
        {{"Email", "Cell", "Telephone"}, {email, mobile, phone}},
        // A second column of the mobile number is not taken for the phone:
        // it is kept as a custom field.
        {{"Email", "Mobile", "Mobile Phone"}, {email, mobile, Custom()}},
        {{"Email 2", "Email", "E-mail 3"}, {Code(ikContacts, C::Email2), email, Code(ikContacts, C::Email3)}},
        // "Cell" begins a word; inside one it names nothing.
        {{"Email", "Cancellation", "Excellent"}, {email, Custom(), Custom()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headings.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(Built(ikContacts, c.headings).MappingList(), c.codes);
    }
    namespace Q = FieldNames::QuickText;
    EXPECT_EQ(Built(ikQuickText, {"Field Name", "Name", "Plain Body Type", "Plain Body"}).MappingList(),
              (QStringList{Code(ikQuickText, Q::FieldName), Code(ikQuickText, Q::Name),
                           Code(ikQuickText, Q::PlainBodyType), Code(ikQuickText, Q::PlainBody)}));
}

TEST_F(ImportFieldMappingTest, WithoutHeadingsColumnsTakeTheFieldsInOrderAndTheLastFieldNone)
{
    const QVector<int> codes = RecordFieldIndexes(ikResponses);
    QStringList record;
    for (int i = 0; i < codes.size() + 2; ++i)
        record << QStringLiteral("value %1").arg(i);
    const ImportFieldMapping m = Built(ikResponses, record);
    ASSERT_FALSE(m.HasHeaderRow());
    for (int i = 0; i + 1 < codes.size(); ++i)
        EXPECT_EQ(m.Destination(i), QString::number(codes[i])) << i;
    for (int i = codes.size() - 1; i < m.RowCount(); ++i)
        EXPECT_EQ(m.Destination(i), Ignore()) << i;
    EXPECT_LT(m.IsMapped(codes.last()), 0);
    EXPECT_TRUE(m.Example(0).isEmpty());
}

// The mapping kept when the page is left is used for the next file of that
// kind and number of columns, and only for such a file.
TEST_F(ImportFieldMappingTest, TheKeptMappingServesTheSameLayoutOnly)
{
    ImportFieldMapping m = Built(ikContacts, {"Email", "Name", "Date", "Notes", "Phone"});
    ASSERT_TRUE(m.ChooseDestination(1, ImportFieldMapping::FieldCode(ikContacts, C::FullName)));
    ASSERT_TRUE(m.ChooseDestination(2, IgnoreFieldCode));
    ASSERT_TRUE(m.CheckPage());
    const QString file = ImportFieldMapping::SavedMappingFile(ikContacts, 5);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Mapping_2_5.ddt")));

    const ImportFieldMapping again = Built(ikContacts, {"Email", "Name", "Date", "Notes", "Phone"});
    EXPECT_EQ(again.MappingList(), m.MappingList());
    const ImportFieldMapping six = Built(ikContacts, {"Email", "Name", "Date", "Notes", "Phone", "Fax"});
    EXPECT_EQ(six.Destination(2), Custom());
    // Another kind keeps its own.
    EXPECT_FALSE(QFile::exists(ImportFieldMapping::SavedMappingFile(ikResponses, 5)));

    // A kept file of the wrong length is ignored in favour of a guess.
    ASSERT_TRUE(SaveStringToFile(file, QStringLiteral("Destination Field\r\n0\r\n")));
    EXPECT_EQ(Built(ikContacts, {"Email", "Name", "Date", "Notes", "Phone"}).Destination(2), Custom());
}

TEST_F(ImportFieldMappingTest, LeavingThePageNeedsTheEmailColumnAndOneColumnPerField)
{
    ImportFieldMapping m = Built(ikContacts, {"Full Name", "Phone"}, {"Ann", "123"});
    ASSERT_LT(m.IsMapped(ImportFieldMapping::FieldCode(ikContacts, C::Email)), 0);
    EXPECT_FALSE(m.CheckPage());
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not mapped your e-mail field.  This field is required!")});

    m = Built(ikContacts, {"Email", "Other Email", "Work Email"});
    const int email = ImportFieldMapping::FieldCode(ikContacts, C::Email);
    ASSERT_TRUE(m.ChooseDestination(1, email));
    ASSERT_TRUE(m.ChooseDestination(2, email));
    prompter.clear();
    prompter.answer(mrNo);
    EXPECT_FALSE(m.CheckPage());
    EXPECT_EQ(m.Destination(2), QString::number(email));
    prompter.answer(mrYes);
    EXPECT_TRUE(m.CheckPage());
    // Asked once per field; the upper column keeps it.
    EXPECT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("You have specified that two (or more) of your import fields should fill the Email "
                             "field.\r\n\r\nDo you want Vandor Relay to ignore the duplicate references?"));
    EXPECT_EQ(m.MappingList(), (QStringList{QString::number(email), Ignore(), Ignore()}));
}

TEST_F(ImportFieldMappingTest, CustomFieldsNeedHeadings)
{
    ImportFieldMapping m = Built(ikContacts, {"Email", "Shoe Size"});
    ASSERT_TRUE(m.ChooseDestination(1, CustomFieldMapIndex));
    ASSERT_EQ(m.Destination(1), Custom());
    m.SetHasHeaderRow(false);
    EXPECT_EQ(m.Destination(1), Ignore());
    EXPECT_EQ(m.Destination(0), Code(ikContacts, C::Email));
    EXPECT_FALSE(m.ChooseDestination(1, CustomFieldMapIndex));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Import fields cannot be added as Custom Fields when there is no header row "
                                         "in the import file.")});
    EXPECT_EQ(m.Destination(1), Ignore());
}

TEST_F(ImportFieldMappingTest, MovingSwapsDestinationsAndStopsAtTheEnds)
{
    ImportFieldMapping m = Built(ikContacts, {"Email", "Name"});
    const QStringList before = m.MappingList();
    EXPECT_FALSE(m.MoveDestination(0, -1));
    EXPECT_FALSE(m.MoveDestination(1, 1));
    EXPECT_EQ(m.MappingList(), before);
    EXPECT_TRUE(m.MoveDestination(0, 1));
    EXPECT_EQ(m.MappingList(), (QStringList{before[1], before[0]}));
}
} // namespace
