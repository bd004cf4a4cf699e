#include "FieldFixtures.h"
#include "fields/FieldCatalogue.h"
#include "shared/RegexRoutines.h"

#include <QSet>

namespace {

TEST(FieldCatalogueTest, TableIsConsistent)
{
    QSet<int> ids;
    QSet<QString> names;
    int aliases = 0;
    for (const SourceFieldRecord &e : SourceFields) {
        EXPECT_FALSE(ids.contains(e.ID)) << e.Name.toStdString();
        EXPECT_FALSE(names.contains(e.Name)) << e.Name.toStdString();
        ids << e.ID;
        names << e.Name;
        // A name takes a parameter exactly when its kind says so (dates take an optional one).
        const bool takesParameter = e.Kind != sfkNone && e.Kind != sfkDate;
        EXPECT_EQ(takesParameter, e.Name.endsWith(QLatin1Char(':'))) << e.Name.toStdString();
        // Every name except the three singles is recognised as a token.
        EXPECT_TRUE(HasPersonalizationFields(FieldNameToToken(e.Name + (takesParameter ? "X" : ""))))
            << e.Name.toStdString();
        if (!e.Alias.isEmpty())
            ++aliases;
    }
    EXPECT_EQ(83, ids.size());
    EXPECT_EQ(14, aliases);
    EXPECT_EQ(QStringLiteral("START"), SourceFields[0].Name);
    EXPECT_EQ(QStringLiteral("BREAK"), SourceFields[82].Name);
    EXPECT_EQ(QStringLiteral("The date if the message (e.g. \"13\" if the date is 13 June)"), SourceFields[14].Description);
}

TEST(FieldCatalogueTest, TokensAreFormedFromNames)
{
    const struct {
        const char *name;
        const char *token;
    } cases[] = {
        {" message subject ", "%MESSAGE_SUBJECT%"},
        {"50%off", "%50^OFF%"},
        {"Quick_text:abc", "%QUICK_TEXT:ABC%"},
        {"%quick_text:abc%", "%QUICK_TEXT:ABC%"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromUtf8(c.token), FieldNameToToken(QString::fromUtf8(c.name))) << c.name;

    EXPECT_EQ(QStringLiteral("QUICK_TEXT:Big_Deal^"), FormatFieldToken(QuickTextFieldPrefix, "Big Deal%", false));
    EXPECT_EQ(QStringLiteral("%QUICK_TEXT:Big_Deal%"), FormatFieldToken(QuickTextFieldPrefix, "Big Deal", true));
    EXPECT_EQ(QStringLiteral("QUICK_TEXT:Thanks"), MakePrefixedField(QuickTextFieldPrefix, "  Thanks ").Name);
    EXPECT_EQ(QStringLiteral("MESSAGE_SUBJECT"), TokenToField(" %MESSAGE_SUBJECT% ").Name);
    EXPECT_EQ(QStringLiteral("Thanks"), GetFieldParameter(SetFieldName("QUICK_TEXT:Thanks")));
    EXPECT_EQ(QString(), GetFieldParameter(SetFieldName("MESSAGE_SUBJECT")));
    EXPECT_TRUE(FieldIsCondition(SetFieldName("CONDITION:A=1")));
    EXPECT_TRUE(FieldIsCondition(SetFieldName("%CONDITION:A=1")));
    EXPECT_FALSE(FieldIsCondition(SetFieldName("condition:A=1")));
}

TEST(FieldCatalogueTest, ContainsFieldTokenNeedsTwoCharactersBetweenSigns)
{
    EXPECT_FALSE(ContainsFieldToken("%a%"));
    EXPECT_TRUE(ContainsFieldToken("%ab%"));
    EXPECT_FALSE(ContainsFieldToken("100% sure"));
    EXPECT_TRUE(ContainsFieldToken("x %a% y %"));
}

TEST(FieldCatalogueTest, FindFieldIDSplitsAndUpperCasesTheParameter)
{
    const struct {
        const char *name;
        int id;
        const char *parameter;
    } cases[] = {
        {"message_sender_first_name", 210, ""},
        {"CONTACT_CUSTOM_FIELD:Gender", 522, "GENDER"},
        {"RESPONSE:Thanks", -1, "THANKS"},
        {"MESSAGE_HEADER", 5002, ""},
        {"MESSAGE_ANY_FIELD", 5004, ""},
        {"NOW_LONG_DATE:+1d", 103, "+1D"},
        {"QUICK_TEXT:a:b", 601, "A:B"},
        {"BREAK", 6000, ""},
        {"FOO_BAR", -1, ""},
    };
    for (const auto &c : cases) {
        QString parameter;
        EXPECT_EQ(c.id, FindFieldID(QString::fromUtf8(c.name), parameter)) << c.name;
        EXPECT_EQ(QString::fromUtf8(c.parameter), parameter) << c.name;
    }
    EXPECT_EQ(601, GetFieldID(SetFieldName("quick_text:x")));
}

TEST(FieldCatalogueTest, CategoriesAndDefaultValueEligibility)
{
    EXPECT_EQ(QStringLiteral("Contact Fields"), GetFieldCategoryName(5));
    EXPECT_EQ(117, GetFieldCategoryImageIndex(5));
    EXPECT_EQ(QStringLiteral("ERROR"), GetFieldCategoryName(-99));
    EXPECT_EQ(QString(), GetFieldCategoryDescription(9));
    EXPECT_EQ(154, GetFieldCategoryImageIndex(42));

    const struct {
        const char *name;
        bool products;
        bool takes;
    } cases[] = {
        {"NOW_LONG_DATE", true, false},
        {"MESSAGE_LONG_DATE", true, false},
        {"START", true, false},
        {"QUICK_TEXT:", true, false},
        {"QUICK_TEXT:Thanks", true, false},
        {"MESSAGE_SENDER_FIRST_NAME", true, true},
        {"%message_sender_first_name%", true, true},
        {"MESSAGE_WEB_FORM_FIELD:", true, false},
        {"MESSAGE_WEB_FORM_FIELD:Email", true, true},
        {"PRODUCT_NAME", true, true},
        {"PRODUCT_NAME", false, false},
        {"ADVANCED_MESSAGE_FORMAT", false, true},
        {"ADVANCED_DOCUMENTS_FOLDER", true, false},
        {"NOT_A_FIELD", true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.takes, FieldNameTakesDefaultValue(QString::fromUtf8(c.name), c.products)) << c.name;
}

TEST_F(FieldEngineTest, AutoTextMapsAliasesThenQuickTexts)
{
    quickTexts.autoTexts.insert(QStringLiteral("THX!"), QStringLiteral("Thank you"));
    QString token;
    EXPECT_TRUE(GetAutoTextField("myco", token));
    EXPECT_EQ(QStringLiteral("%PROFILE_COMPANY%"), token);
    EXPECT_TRUE(GetAutoTextField("MYSAL", token));
    EXPECT_EQ(QStringLiteral("%SALUTATION%"), token);
    EXPECT_FALSE(GetAutoTextField("abc", token));
    EXPECT_TRUE(token.isEmpty());

    // Quick texts only when that setting is on.
    EXPECT_FALSE(GetAutoTextField("thx!", token));
    settings.autoQuickText = true;
    EXPECT_TRUE(GetAutoTextField("thx!", token));
    EXPECT_EQ(QStringLiteral("%QUICK_TEXT:THANK_YOU%"), token);

    settings.autoFields = false;
    EXPECT_FALSE(GetAutoTextField("myco", token));
}

TEST_F(FieldEngineTest, FieldListingHasOneRowPerListedField)
{
    const QString htmlFile = folder() + QStringLiteral("fields.html");
    const QString plainFile = folder() + QStringLiteral("fields.txt");
    ASSERT_TRUE(BuildAvailableFieldsList(htmlFile, true));
    ASSERT_TRUE(BuildAvailableFieldsList(plainFile, false));
    QString html, plain;
    ASSERT_TRUE(ReadTextFile(htmlFile, html));
    ASSERT_TRUE(ReadTextFile(plainFile, plain));

    EXPECT_EQ(75 + 1, html.count(QStringLiteral("<tr>"))); // the header row and 75 fields
    EXPECT_TRUE(html.startsWith(QStringLiteral("<P><FONT SIZE=\"4\"><B>Fields Available in Vandor Relay</B>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</tr>\r\n</table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Sender First Name</td>\r\n<td>&#037;MESSAGE_SENDER_FIRST_NAME&#037;</td>\r\n"
                                             "<td>%MESSAGE_SENDER_FIRST_NAME%</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("QUICK_TEXT")));
    EXPECT_FALSE(html.contains(QStringLiteral("%START%")));

    const QStringList lines = SplitLines(plain);
    EXPECT_EQ(QStringLiteral("FIELDS AVAILABLE IN VANDOR RELAY"), lines.first());
    EXPECT_EQ(77, lines.size()); // heading, blank line, 75 fields
    EXPECT_TRUE(lines.contains(QStringLiteral("Message Attachment Filename: %MESSAGE_ATTACHMENT_FILENAME:1%")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Contact Custom Field: %CONTACT_CUSTOM_FIELD:WEB_SITE%")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Now Numeric Month: %NOW_NUMERIC_MONTH%")));

    EXPECT_FALSE(BuildAvailableFieldsList(folder() + QStringLiteral("missing/dir/x.txt"), false));
}

TEST(FieldCatalogueTest, LineBreaksTravelAsBars)
{
    EXPECT_EQ(QStringLiteral("a|b|"), EncodeLineBreaks("a\r\nb\r\n"));
    EXPECT_EQ(QStringLiteral("a\r\nb"), DecodeLineBreaks("a|b", false));
    EXPECT_EQ(QStringLiteral("a<BR>b"), DecodeLineBreaks("a|b", true));
}

} // namespace
