/*
 * Sends texts with field tokens such as %MESSAGE_SUBJECT% through the fill engine and compares the
 * results, in plain text and in HTML. The fixture prepares recipients, two products, profile
 * fields and a contact; a test then alters the input, the settings or the fakes and calls fill(),
 * often through a table of cases. Such changes last until the test ends, so the order of
 * statements within a test matters. Filling runs in passes: a value put in by one pass may hold
 * tokens for the next, which some tests check through the log. The later tests also call the
 * wrappers, the field listing and the single replacing step directly.
 */
#include "FieldFixtures.h"
#include "fields/TextConditions.h"
#include "platform/DateTime.h"
#include "shared/HtmlPlainText.h"

#include <QDir>
#include <QFile>

namespace {

// A text with tokens and the result expected after filling, both in UTF-8.
struct Case {
    const char *text;
    const char *filled;
};

// The three lists are members because the input holds pointers to them: they have to outlive each
// fill() a test makes.
class PersonalizationTest : public FieldEngineTest {
protected:
    PersonalizationTest()
    {
        to = QStringList{QStringLiteral("Sales Team <sales@vendor.com>"), QStringLiteral("bob@vendor.com")};
        in.ToList = &to;
        productList = QStringList{QStringLiteral("11"), QStringLiteral("12")};
        in.Products = &productList;
        // The bar stands for a line break inside a stored value: Sales|Desk 2 comes out as two
        // lines, joined by CR LF in plain text and by <BR> in HTML.
        profileFields = QStringList{QStringLiteral("Department=Sales|Desk 2")};
        in.ProfileCustomFields = &profileFields;
        // Two products make the joining visible: names and custom values are joined with " and ",
        // while descriptions, web pages and image names go on separate lines.
        products.products.insert(QStringLiteral("11"), {QStringLiteral("Widget"), QStringLiteral("A small widget"),
                                                         QStringLiteral("http://widget.example"), QStringLiteral("w.gif"),
                                                         {QStringLiteral("Price=$1.99")}});
        products.products.insert(QStringLiteral("12"), {QStringLiteral("Gadget"), QStringLiteral("A big gadget"),
                                                         QStringLiteral("https://gadget.example"), QStringLiteral("g.gif"),
                                                         {QStringLiteral("Price=$5")}});
        FakeContact c;
        // The index lets a test pick this contact directly; otherwise it is found by the sender's
        // address, which is the same as Email here.
        c.Index = 5;
        c.Email = QStringLiteral("anna@example.com");
        // Mobile and Fax are left out on purpose of the tests: their tokens must give an empty
        // text. The full name has a middle name that the message sender lacks, so a mix-up of the
        // two sources shows.
        c.Columns = {{QStringLiteral("FullName"), QStringLiteral("Anna Maria Berg")},
                     {QStringLiteral("FirstName"), QStringLiteral("Anna")},
                     {QStringLiteral("Company"), QStringLiteral("Berg & Co")},
                     {QStringLiteral("Email2"), QStringLiteral("anna.b@example.org")},
                     {QStringLiteral("Address"), QStringLiteral("Main St 1|Springfield")},
                     {QStringLiteral("Country"), QStringLiteral("Norway")},
                     {QStringLiteral("Phone"), QStringLiteral("555-1")},
                     {QStringLiteral("UserSentCount"), QStringLiteral("3")},
                     {QStringLiteral("AdminSentCount"), QStringLiteral("0")},
                     {QStringLiteral("CustomFields"),
                      QStringLiteral("Gender=Female\r\nWeb Site=http://anna.example.com\r\nNotes=one|two")}};
        // There is no date for mail sent to the contact, so the CONTACT_WAS_SENT date tokens have
        // to come out empty.
        c.Dates = {{QStringLiteral("RecordDate"), EncodeDate(2023, 1, 10)},
                   {QStringLiteral("UserSentDate"), EncodeDateTime(2024, 5, 20, 8, 0, 0)}};
        c.Alternates = QStringLiteral("old@example.com\r\nolder@example.com");
        contacts.contacts << c;
    }

    // Fills each row on its own with the same input, so rows do not affect each other's text. A
    // mismatch prints the template and the loop goes on to the next row.
    void expectFills(const std::initializer_list<Case> &cases, bool html)
    {
        for (const Case &c : cases)
            EXPECT_EQ(QString::fromUtf8(c.filled), fill(QString::fromUtf8(c.text), html)) << c.text;
    }

    // The input points at this list, so a test that redirects in.ToList has to set it back to this
    // member.
    QStringList to;
    QStringList productList;
    QStringList profileFields;
};

TEST_F(PersonalizationTest, EveryFieldKindInPlainText)
{
    // Brackets around a token make an empty value visible. Names of custom fields are matched
    // without regard to case: price finds Price, and gender finds Gender. The START token leaves
    // the marker #START# in the text, which the wrapper tested further down does not return.
    expectFills(
        {
            {"%MESSAGE_SENDER_FULL_NAME%|%MESSAGE_SENDER_FIRST_NAME%|%MESSAGE_SENDER_LAST_NAME%",
             "Anna Berg|Anna|Berg"},
            {"%MESSAGE_SENDER_FULL_EMAIL% / %MESSAGE_SENDER_EMAIL%", "Anna Berg <anna@example.com> / anna@example.com"},
            {"Re: %MESSAGE_SUBJECT%", "Re: Question about widgets"},
            {">%MESSAGE_BODY%<", ">Hello,\r\nhow much is it?<"},
            {"%MESSAGE_TO_RECIPIENTS%", "Sales Team <sales@vendor.com>, bob@vendor.com"},
            {"%MESSAGE_TO_NAME% %MESSAGE_TO_EMAIL%", "Sales Team sales@vendor.com"},
            {"[%MESSAGE_CC_RECIPIENTS%][%MESSAGE_SENDER_COUNTRY%]", "[][]"},
            {"%PROFILE_FULL_NAME%|%PROFILE_FIRST_NAME%|%PROFILE_LAST_NAME%", "Sam Support|Sam|Support"},
            {"%PROFILE_FULL_EMAIL% %PROFILE_EMAIL%", "Sam Support <support@vendor.com> support@vendor.com"},
            {"%PROFILE_COMPANY% %PROFILE_WEB_SITE% %PROFILE_LONG_WEB_SITE%",
             "Vendor Ltd www.vendor.com http://www.vendor.com"},
            {"--\r\n%PROFILE_SIGNATURE%", "--\r\nSam\r\nVendor Ltd"},
            {"%PROFILE_CUSTOM_FIELD:Department%", "Sales\r\nDesk 2"},
            {"%PRODUCT_NAME%: %PRODUCT_DESCRIPTION%", "Widget and Gadget: A small widget\r\nA big gadget"},
            {"%PRODUCT_WEB_PAGE%|%PRODUCT_LONG_WEB_PAGE%",
             "widget.example\r\ngadget.example|http://widget.example\r\nhttps://gadget.example"},
            {"%PRODUCT_IMAGE_FILENAME%[%PRODUCT_IMAGE_EMBEDDED%]", "w.gif\r\ng.gif[]"},
            {"%PRODUCT_CUSTOM_FIELD:price%", "$1.99 and $5"},
            {"%CONTACT_FULL_NAME%|%CONTACT_FIRST_NAME%|%CONTACT_COMPANY%", "Anna Maria Berg|Anna|Berg & Co"},
            {"%CONTACT_EMAIL% %CONTACT_EMAIL2%", "anna@example.com anna.b@example.org"},
            {"%CONTACT_OLD_EMAILS%", "old@example.com\r\nolder@example.com"},
            {"%CONTACT_ADDRESS%", "Main St 1\r\nSpringfield"},
            {"%CONTACT_COUNTRY% %CONTACT_PHONE% [%CONTACT_MOBILE%]", "Norway 555-1 []"},
            {"%CONTACT_SHORT_DATE% %CONTACT_LONG_DATE% %CONTACT_YEAR%", "1/10/2023 Tuesday, January 10, 2023 2023"},
            {"%CONTACT_SENT_US_COUNT% %CONTACT_SENT_US_SHORT_DATE% [%CONTACT_WAS_SENT_SHORT_DATE%]", "3 5/20/2024 []"},
            {"%CONTACT_CUSTOM_FIELD:Gender% %CONTACT_CUSTOM_FIELD:gender%", "Female Female"},
            {"%CONTACT_CUSTOM_FIELD:Notes%", "one\r\ntwo"},
            {"%ADVANCED_MESSAGE_FORMAT%", "Plain"},
            {"a%BREAK%b", "a\r\nb"},
            {"%START%Dear", "#START#Dear"},
        },
        false);
}

// The recipients of a quoted header show their names as the message writes
// them, in plain text, in HTML and in the plain text of that HTML: a name with
// a comma is not turned around.
TEST_F(PersonalizationTest, RecipientListsShowNamesAsWritten)
{
    // For one recipient list, holds the plain text, the HTML, and the text read back from that
    // HTML. The last one has no quotes around a name with a comma, since the link text is written
    // without them.
    const struct {
        const char *what;
        QStringList cc;
        const char *plain;
        const char *html;
        const char *htmlText;
    } cases[] = {
        {"a quoted name with a comma", {"\"\u00d6konomie, Abt.\" <oekonomie@shop.test>"},
         "\"\u00d6konomie, Abt.\" <oekonomie@shop.test>",
         "<A HREF=\"MAILTO:oekonomie@shop.test\">\u00d6konomie, Abt.</A>", "\u00d6konomie, Abt. <oekonomie@shop.test>"},
        {"a plain name", {"Carol Jones <carol@localhost>"}, "Carol Jones <carol@localhost>",
         "<A HREF=\"MAILTO:carol@localhost\">Carol Jones</A>", "Carol Jones <carol@localhost>"},
        {"an address only", {"tim@example.org"}, "tim@example.org",
         "<A HREF=\"MAILTO:tim@example.org\">tim@example.org</A>", "tim@example.org"},
        {"several",
         {"\"Smith, John\" <j@example.com>", "tim@example.org", "\"Berg, Anna\" <anna@example.com>"},
         "\"Smith, John\" <j@example.com>, tim@example.org, \"Berg, Anna\" <anna@example.com>",
         "<A HREF=\"MAILTO:j@example.com\">Smith, John</A>, <A HREF=\"MAILTO:tim@example.org\">tim@example.org</A>, "
         "<A HREF=\"MAILTO:anna@example.com\">Berg, Anna</A>",
         "Smith, John <j@example.com>, tim@example.org, Berg, Anna <anna@example.com>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Points into the local table, which is gone when the test ends; the two assignments after
        // the loop take these pointers out again.
        in.CCList = &c.cc;
        EXPECT_EQ(fill(QStringLiteral("%MESSAGE_CC_RECIPIENTS%"), false), QString::fromUtf8(c.plain));
        const QString html = fill(QStringLiteral("%MESSAGE_CC_RECIPIENTS%"), true);
        EXPECT_EQ(html, QString::fromUtf8(c.html));
        EXPECT_EQ(HtmlMessagePlainText(html), QString::fromUtf8(c.htmlText));
        // The To list must be formatted by the same rules as the Cc list, so the same expected
        // HTML serves for both.
        in.ToList = &c.cc;
        EXPECT_EQ(fill(QStringLiteral("%MESSAGE_TO_RECIPIENTS%"), true), QString::fromUtf8(c.html));
    }
    // No Cc list is given as a null pointer, which is also how the other tests get an empty
    // %MESSAGE_CC_RECIPIENTS%.
    in.CCList = nullptr;
    in.ToList = &to;
}

TEST_F(PersonalizationTest, HtmlOutputEscapesMessageTextAndLinksAddresses)
{
    // The ampersand, angle brackets and quotes are characters that HTML would read as markup; they
    // have to arrive as entities.
    in.Message.Subject = QStringLiteral("Q&A <b>now</b>");
    in.Sender.Name = QStringLiteral("Anna \"AB\" Berg");
    // Line breaks inside a value become <BR> alone, while the break between two products is CR LF
    // followed by <BR>. Values that are links or images already are not escaped a second time.
    expectFills(
        {
            {"%MESSAGE_SUBJECT%", "Q&amp;A &lt;b&gt;now&lt;/b&gt;"},
            {"%MESSAGE_SENDER_FULL_NAME%", "Anna &quot;AB&quot; Berg"},
            {"%MESSAGE_SENDER_EMAIL%", "<A HREF=\"MAILTO:anna@example.com\">anna@example.com</A>"},
            {"%MESSAGE_TO_RECIPIENTS%",
             "<A HREF=\"MAILTO:sales@vendor.com\">Sales Team</A>, <A HREF=\"MAILTO:bob@vendor.com\">bob@vendor.com</A>"},
            {"%MESSAGE_BODY%", "Hello,<BR>how much is it?"},
            {"%CONTACT_COMPANY%", "Berg &amp; Co"},
            {"%CONTACT_ADDRESS%", "Main St 1<BR>Springfield"},
            {"%CONTACT_OLD_EMAILS%", "old@example.com<BR>older@example.com"},
            {"%PROFILE_WEB_SITE%", "<A HREF=\"http://www.vendor.com\">www.vendor.com</A>"},
            {"%PROFILE_SIGNATURE%", "Sam<BR>Vendor Ltd"},
            {"%PROFILE_CUSTOM_FIELD:DEPARTMENT%", "Sales<BR>Desk 2"},
            {"%PRODUCT_DESCRIPTION%", "A small widget\r\n<BR>A big gadget"},
            {"%PRODUCT_IMAGE_EMBEDDED%", "<IMG src=\"w.gif\">\r\n<IMG src=\"g.gif\">"},
            {"%ADVANCED_MESSAGE_FORMAT%%BREAK%", "HTML<BR>"},
        },
        true);

    // An HTML message gives the inner part of its body.
    in.Message.HTMLFormat = true;
    // Unlike the plain body above, this one is markup already and goes in unescaped. Trim drops
    // any line breaks left over from around the paragraph.
    in.Message.Body = QStringLiteral("<HTML><BODY>\r\n<P>Hi <b>there</b></P>\r\n</BODY></HTML>");
    EXPECT_EQ(QStringLiteral("<P>Hi <b>there</b></P>"), Trim(fill(QStringLiteral("%MESSAGE_BODY%"), true)));
}

// A web address holding an ampersand or a quote reaches an HTML reply as a
// link whose target and text read as the address; plain text keeps it as typed.
TEST(WebSiteValue, AnAddressIsEscapedInItsLink)
{
    const QString address = QStringLiteral("http://shop.example/?a=1&b=\"2\"");
    EXPECT_EQ(FormatWebSiteValue(true, address, false),
              QStringLiteral("<A HREF=\"http://shop.example/?a=1&amp;b=&quot;2&quot;\">shop.example/?a=1&amp;b=&quot;2&quot;</A>"));
    EXPECT_EQ(FormatWebSiteValue(true, address, true),
              QStringLiteral("<A HREF=\"http://shop.example/?a=1&amp;b=&quot;2&quot;\">http://shop.example/?a=1&amp;b=&quot;2&quot;</A>"));
    EXPECT_EQ(FormatWebSiteValue(false, address, false), QStringLiteral("shop.example/?a=1&b=\"2\""));
    // An empty address gives an empty text, not a link without a target.
    EXPECT_EQ(FormatWebSiteValue(true, QString(), false), QString());
}

TEST_F(PersonalizationTest, SalutationIsFilledInTheFollowingPass)
{
    // The salutation's value holds a token itself, so one pass is not enough: Dear %SALUTATION%,
    // first becomes Dear Hi %MESSAGE_SENDER_FIRST_NAME%, and then Dear Hi Anna,.
    settings.salutation = QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%");
    EXPECT_EQ(QStringLiteral("Dear Hi Anna,"), fill(QStringLiteral("Dear %SALUTATION%,")));
    // Pass 1 finds SALUTATION, pass 2 the sender's first name, pass 3 nothing.
    EXPECT_EQ(3, services.log.filter(QStringLiteral("[GetPersonalizationFieldsUsedInMessage] Fields: ")).size());
    // The pass logs the value before its inner token is filled, which shows that the first name
    // was left to the following pass.
    EXPECT_TRUE(services.logContains(QStringLiteral("[GetPersonalizationFieldsUsedInMessage] Fields: %SALUTATION%")));
    EXPECT_TRUE(services.logContains(
        QStringLiteral("[GetPersonalizationFieldsForCurrentUser] DestStrings: SALUTATION=Hi %MESSAGE_SENDER_FIRST_NAME%")));
}

TEST_F(PersonalizationTest, TokensIgnoreCaseAndUnknownOnesAreRemoved)
{
    // An unknown name is removed when it begins like a field, such as MESSAGE_, RESPONSE: or
    // QUICK_TEXT:. Other text between percent signs stays, so %FOO_BAR% and the percentages in a
    // sentence are kept.
    expectFills(
        {
            {"%message_subject% / %MESSAGE_SUBJECT% / %Message_Subject%",
             "Question about widgets / Question about widgets / Question about widgets"},
            {"[%MESSAGE_NO_SUCH_FIELD%][%RESPONSE:Thanks%][%QUICK_TEXT:Missing%]", "[][][]"},
            {"%FOO_BAR% stays, 100% sure, 50%", "%FOO_BAR% stays, 100% sure, 50%"},
            {"%MESSAGE_HEADER%%MESSAGE_ANY_FIELD%x", "x"},
        },
        false);
}

TEST_F(PersonalizationTest, DefaultValuesFillEmptyFieldsAndMayHoldFields)
{
    // A default is used only when its field is empty. Names match without regard to case, a bar
    // gives a line break, and the PROFILE_COMPANY entry must not show up because the profile has a
    // company.
    settings.defaults = QStringList{QStringLiteral("MESSAGE_SENDER_FIRST_NAME=Sir/Madam"),
                                    QStringLiteral("contact_company=%PROFILE_COMPANY% customer"),
                                    QStringLiteral("PROFILE_COMPANY=never used"),
                                    QStringLiteral("MESSAGE_WEB_FORM_FIELD:PHONE=no phone|given")};
    // With no name and an address unknown to the contacts, both the sender's first name and the
    // contact fields become empty, so their defaults apply.
    in.Sender = SmtpAddress{QString(), QStringLiteral("nobody@nowhere.org")};
    EXPECT_EQ(QStringLiteral("Dear Sir/Madam"), fill(QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%")));
    // The contact is not found: its default holds a field of its own.
    EXPECT_EQ(QStringLiteral("Vendor Ltd customer"), fill(QStringLiteral("%CONTACT_COMPANY%")));
    // The message has no such form field, so the default no phone|given is used, with its bar
    // turned into the line break of the output format.
    EXPECT_EQ(QStringLiteral("no phone\r\ngiven"), fill(QStringLiteral("%MESSAGE_WEB_FORM_FIELD:Phone%")));
    EXPECT_EQ(QStringLiteral("no phone<BR>given"), fill(QStringLiteral("%MESSAGE_WEB_FORM_FIELD:Phone%"), true));
}

TEST_F(PersonalizationTest, DateFieldsAndOffsets)
{
    // Now is Tuesday 28 May 2024, 14:30; the message is of 5 March 2024, 9:15.
    expectFills(
        {
            {"%NOW_SHORT_DATE%|%NOW_LONG_DATE%|%NOW_TIME%", "5/28/2024|Tuesday, May 28, 2024|2:30 PM"},
            {"%NOW_DAY_OF_WEEK% %NOW_DAY_OF_MONTH% %NOW_MONTH% %NOW_NUMERIC_MONTH% %NOW_YEAR%", "Tuesday 28 May 5 2024"},
            {"%MESSAGE_SHORT_DATE% %MESSAGE_TIME% %MESSAGE_DAY_OF_WEEK%", "3/5/2024 9:15 AM Tuesday"},
            {"%NOW_SHORT_DATE:+1d%", "5/29/2024"},
            {"%NOW_SHORT_DATE:1d%", "5/28/2024"},
            {"%NOW_SHORT_DATE:+5d%", "6/2/2024"},
            {"%NOW_SHORT_DATE:+5D%", "6/2/2024"},
            {"%NOW_SHORT_DATE:-1w%", "5/21/2024"},
            {"%NOW_SHORT_DATE:x3d%", "5/25/2024"},
            {"%NOW_SHORT_DATE:+8m%", "1/28/2025"},
            {"%NOW_SHORT_DATE:-2y%", "5/28/2022"},
            {"%NOW_SHORT_DATE:+400d%", "7/2/2025"},
            {"%NOW_TIME:+10h% %NOW_SHORT_DATE:+10h%", "12:30 AM 5/29/2024"},
            {"%NOW_SHORT_DATE:+d% %NOW_SHORT_DATE:+1q% %NOW_SHORT_DATE:+1.5d%", "5/28/2024 5/28/2024 5/28/2024"},
            {"%NOW_YEAR:+1000000y%", "2024"},
            {"%MESSAGE_SHORT_DATE:+1m%", "4/5/2024"},
            {"[%CONTACT_WAS_SENT_LONG_DATE%][%NOW_SHORT_DATE:-50000000d%]", "[][]"},
        },
        false);

    // A month step keeps the day where it can and otherwise takes the month's last day. Each
    // offset counts from 31 January itself: +1m gives 29 February, yet +2m gives 31 March, not 29
    // March.
    clock.set(EncodeDateTime(2024, 1, 31, 10, 0, 0));
    EXPECT_EQ(QStringLiteral("2/29/2024 3/31/2024 2/28/2025"),
              fill(QStringLiteral("%NOW_SHORT_DATE:+1m% %NOW_SHORT_DATE:+2m% %NOW_SHORT_DATE:+13m%")));
    // A year step is shortened the same way, from 29 to 28 February. Days are counted exactly: 29
    // back reach 31 January, and 31 more reach 31 December.
    clock.set(EncodeDate(2024, 2, 29));
    EXPECT_EQ(QStringLiteral("2/28/2025 12/31/2023"), fill(QStringLiteral("%NOW_SHORT_DATE:+1y% %NOW_SHORT_DATE:-60d%")));

    // A message date that does not read is the current time.
    in.MessageDateText = QStringLiteral("not a date");
    EXPECT_EQ(QStringLiteral("2/29/2024"), fill(QStringLiteral("%MESSAGE_SHORT_DATE%")));
}

TEST_F(PersonalizationTest, ConditionsWithEveryKindOfField)
{
    // NOTHING stands for an empty value, and *= and *<> test for contained text without regard to
    // case. Counts compare as numbers: 3>=3 holds, 3>3 does not. Dates compare as dates, since as
    // text "Tuesday, March 5, 2024" would not come before "5/28/2024". The operator may also
    // arrive as &gt; from HTML. A condition on an unknown field drops its block.
    expectFills(
        {
            {"%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi %MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%Hello"
             "%CONDITION:END%,",
             "Hi Anna,"},
            {"%CONDITION:CONTACT_COMPANY=NOTHING%none%CONDITION:ELSE%%CONTACT_COMPANY%%CONDITION:END%", "Berg & Co"},
            {"%CONDITION:CONTACT_SENT_US_COUNT&gt;=3%regular%CONDITION:END%", "regular"},
            {"%CONDITION:CONTACT_SENT_US_COUNT>3%x%CONDITION:ELSE%y%CONDITION:END%", "y"},
            {"%CONDITION:MESSAGE_SUBJECT*=WIDGET%w%CONDITION:END%|%CONDITION:MESSAGE_SUBJECT*<>widget%n%CONDITION:END%",
             "w|"},
            {"%CONDITION:MESSAGE_LONG_DATE<5/28/2024%old%CONDITION:END%", "old"},
            {"%CONDITION:NOW_SHORT_DATE:+1d=5/29/2024%tomorrow%CONDITION:END%", "tomorrow"},
            {"%CONDITION:CONTACT_CUSTOM_FIELD:Gender=female%Ms%CONDITION:END% %CONDITION:CONTACT_CUSTOM_FIELD:"
             "Gender=female%Ms%CONDITION:END%",
             "Ms Ms"},
            {"%CONDITION:MESSAGE_SENDER_EMAIL=anna@example.com%match%CONDITION:END%", "match"},
            {"%CONDITION:ADVANCED_MESSAGE_FORMAT=HTML%html%CONDITION:ELSE%plain%CONDITION:END%", "plain"},
            {"a%CONDITION:NO_SUCH_FIELD=x%b%CONDITION:END%c", "ac"},
        },
        false);
    // The same text as in the last rows above, now in HTML: the format a condition sees is that of
    // the output being made, not that of the message.
    EXPECT_EQ(QStringLiteral("html"),
              fill(QStringLiteral("%CONDITION:ADVANCED_MESSAGE_FORMAT=HTML%html%CONDITION:ELSE%plain%CONDITION:END%"),
                   true));

    // A contact that is not found has empty fields.
    in.Sender.Address = QStringLiteral("stranger@example.net");
    EXPECT_EQ(QStringLiteral("none"), fill(QStringLiteral("%CONDITION:CONTACT_COMPANY=NOTHING%none%CONDITION:END%")));
    // The contact is looked up once a pass, however many contact fields there are.
    contacts.lookups = 0;
    fill(QStringLiteral("%CONTACT_COMPANY% %CONTACT_PHONE% %CONDITION:CONTACT_FAX=NOTHING%x%CONDITION:END%"));
    EXPECT_EQ(1, contacts.lookups);
    // A contact index wins over the sender's address.
    in.ContactIndex = 5;
    EXPECT_EQ(QStringLiteral("Berg & Co"), fill(QStringLiteral("%CONTACT_COMPANY%")));
}

TEST_F(PersonalizationTest, ConditionalTextErrorsStopTheFill)
{
    // The ELSE has no condition before it. %MESSAGE_SUBJECT% is 17 characters long and a space
    // follows, so the ELSE begins at position 19, counted from 1, as the message below says.
    const QString text = QStringLiteral("%MESSAGE_SUBJECT% %CONDITION:ELSE% %ADVANCED_ATTACH_FILE:/tmp/a.txt%");
    // The list starts with an old entry to show that it is emptied even when the fill stops; a
    // caller never gets files from an earlier fill.
    QStringList attachments{QStringLiteral("stale")};
    // One error holds back the whole text: even the valid subject token stays, and the attachment
    // token collects nothing.
    EXPECT_EQ(text, fill(text, false, &attachments));
    EXPECT_TRUE(attachments.isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());

    in.ShowErrors = true;
    EXPECT_EQ(text, fill(text));
    // The box must appear once for the fill, not once for each pass.
    ASSERT_EQ(1, prompter.calls().size());
    EXPECT_EQ(QStringLiteral("The following errors exist in your conditional fields specification:\r\n\r\n"
                             "pos 19: \"%CONDITION:ELSE%\" outside of any condition"),
              prompter.calls().first().text);
    EXPECT_EQ(MsgKind::Information, prompter.calls().first().kind);
}

TEST_F(PersonalizationTest, InvalidConditionExpressionCountsAsFalse)
{
    // A> has an operator but nothing to compare with. The subject is not empty, so the second
    // condition is true when judged alone: c is its normal result, and d can come only from the
    // error before it.
    const QString text = QStringLiteral("%CONDITION:A>%a%CONDITION:ELSE%b%CONDITION:END%"
                                        "%CONDITION:MESSAGE_SUBJECT<>NOTHING%c%CONDITION:ELSE%d%CONDITION:END%");
    // Without errors shown only the invalid one is false.
    EXPECT_EQ(QStringLiteral("bc"), fill(text));
    EXPECT_TRUE(prompter.messages().isEmpty());
    // With errors shown the box appears and the conditions after it count as false too.
    in.ShowErrors = true;
    EXPECT_EQ(QStringLiteral("bd"), fill(text));
    // The first fill showed nothing, so this single message belongs to the second, and the
    // condition after the invalid one adds no message.
    ASSERT_EQ(1, prompter.messages().size());
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("An specified condition (A>) is invalid: ")));
}

TEST_F(PersonalizationTest, WebFormFields)
{
    // A form line is a name, the delimiter and a value. The leading bullet before Email is not
    // part of the name, and Phone: is present with an empty value.
    in.Message.Body = QStringLiteral("New enquiry\r\n  * Email: visitor@example.com\r\nName: Vic Tor\r\nPhone:\r\n");
    in.Message.PlainTextBody = in.Message.Body;
    in.WebFormDelimiter = QStringLiteral(":");
    // Names match without regard to case. A field with an empty value, one that is missing and one
    // without a name all give an empty text.
    expectFills(
        {
            {"%MESSAGE_WEB_FORM_FIELD:Email%", "visitor@example.com"},
            {"%MESSAGE_WEB_FORM_FIELD:name% <%MESSAGE_WEB_FORM_FIELD:Phone%>", "Vic Tor <>"},
            {"[%MESSAGE_WEB_FORM_FIELD:Fax%][%MESSAGE_WEB_FORM_FIELD:%]", "[][]"},
        },
        false);
    // An HTML message reads its plain-text body.
    in.Message.HTMLFormat = true;
    // The wrong address stands only in the HTML body, so the result shows which of the two bodies
    // was read.
    in.Message.Body = QStringLiteral("<HTML><BODY>Email: wrong@example.com</BODY></HTML>");
    EXPECT_EQ(QStringLiteral("visitor@example.com"), fill(QStringLiteral("%MESSAGE_WEB_FORM_FIELD:EMAIL%")));
}

TEST_F(PersonalizationTest, AttachmentFieldsAndCollectedFiles)
{
    // The file needs real content because MESSAGE_ATTACHMENT_AS_TEXT reads it. The photo is only
    // listed, which is enough for a token that gives the file name.
    QFile report(folder() + QStringLiteral("report.txt"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("line 1\r\nline <2>");
    report.close();
    const QStringList received{folder() + QStringLiteral("report.txt"), folder() + QStringLiteral("photo.jpg")};
    in.AttachmentList = &received;
    // Attachments are numbered from 1: number 2 is the photo, while 0, 3 and x below match nothing
    // and give an empty text.
    EXPECT_EQ(received.at(0), fill(QStringLiteral("%MESSAGE_ATTACHMENT_FILENAME:1%")));
    EXPECT_EQ(received.at(1), fill(QStringLiteral("%MESSAGE_ATTACHMENT_FILENAME:2%")));
    expectFills(
        {
            {"[%MESSAGE_ATTACHMENT_FILENAME:0%][%MESSAGE_ATTACHMENT_FILENAME:3%][%MESSAGE_ATTACHMENT_FILENAME:x%]",
             "[][][]"},
            {"%MESSAGE_ATTACHMENT_AS_TEXT:1%", "line 1\r\nline <2>"},
        },
        false);
    // Text read from a file is escaped like message text, so <2> cannot turn into a tag.
    EXPECT_EQ(QStringLiteral("line 1<BR>line &lt;2&gt;"), fill(QStringLiteral("%MESSAGE_ATTACHMENT_AS_TEXT:1%"), true));

    // Files named by fields and by quick texts are collected, each filled in turn.
    QFile(folder() + QStringLiteral("My File.pdf")).open(QIODevice::WriteOnly);
    // The file name holds two tokens with their percent signs, each filled before the file is
    // collected. The resulting Vendor Ltd.pdf is not created here, yet it is still expected in the
    // list.
    quickTexts.addText(QStringLiteral("PRICES"), QStringLiteral("See the list."), QString(),
                       {QStringLiteral("%ADVANCED_VDR_SETTINGS_FOLDER%/%PROFILE_COMPANY%.pdf")});
    QStringList attachments;
    // The long dash stands for the space in My File.pdf. The upper-case name has to be matched to
    // the file on disk, and the list must hold the name as the disk spells it, with a forward
    // slash.
    const QString token = QStringLiteral("%ADVANCED_ATTACH_FILE:ADVANCED_VDR_SETTINGS_FOLDER\\MY") + QChar(0x2014) +
                          QStringLiteral("FILE.PDF%");
    EXPECT_EQ(QStringLiteral("Hello. See the list."),
              fill(QStringLiteral("Hello.") + token + QStringLiteral(" %QUICK_TEXT:prices%"), false, &attachments));
    // The order follows the text: the file of the attach token comes first, then that of the quick
    // text.
    EXPECT_EQ((QStringList{folder() + QStringLiteral("My File.pdf"), folder() + QStringLiteral("Vendor Ltd.pdf")}),
              attachments);
    EXPECT_EQ(QStringList{QStringLiteral("PRICES")}, quickTexts.used);

    // An image is embedded in HTML and attached to plain text.
    QFile(folder() + QStringLiteral("Logo.png")).open(QIODevice::WriteOnly);
    // (a folder field inside a token is written without its "%" signs)
    const QString imageToken = QStringLiteral("%ADVANCED_EMBED_IMAGE_FROM_FILE:ADVANCED_VDR_SETTINGS_FOLDER/LOGO.PNG%");
    attachments.clear();
    // In HTML the picture goes into the text with its full path and the spelling found on disk, so
    // nothing is added to the attachments.
    EXPECT_EQ(QStringLiteral("<IMG alt=\"\" src=\"") + folder() + QStringLiteral("Logo.png\" align=baseline border=0>"),
              fill(imageToken, true, &attachments));
    EXPECT_TRUE(attachments.isEmpty());
    // Plain text cannot show a picture: the token leaves no text behind and the file is collected
    // instead.
    EXPECT_EQ(QString(), fill(imageToken, false, &attachments));
    EXPECT_EQ(QStringList{folder() + QStringLiteral("Logo.png")}, attachments);
}

TEST_F(PersonalizationTest, QuickTextsByFormat)
{
    quickTexts.addText(QStringLiteral("BOTH"), QStringLiteral("plain <text>"), QStringLiteral("<b>html</b>"));
    // Has no HTML version. HTML output falls back to the plain text and turns its line break into
    // <BR>.
    quickTexts.addText(QStringLiteral("PLAINONLY"), QStringLiteral("one\r\ntwo"));
    // An entry without any text of its own has to give an empty result in both formats.
    FieldQuickText files;
    files.PlainBodyType = 0;
    files.HTMLBodyType = 1;
    quickTexts.items.insert(QStringLiteral("FILESONLY"), files);
    // Plain output keeps <text> as typed, because nothing is escaped in this format.
    expectFills({{"%QUICK_TEXT:BOTH%|%QUICK_TEXT:PLAINONLY%|%QUICK_TEXT:FILESONLY%", "plain <text>|one\r\ntwo|"}}, false);
    expectFills({{"%QUICK_TEXT:BOTH%|%QUICK_TEXT:PLAINONLY%|%QUICK_TEXT:FILESONLY%", "<b>html</b>|one<BR>two|"}}, true);

    // A quick text's own fields are filled in the next pass.
    quickTexts.addText(QStringLiteral("GREET"), QStringLiteral("Thanks, %MESSAGE_SENDER_FIRST_NAME%!"));
    EXPECT_EQ(QStringLiteral("Thanks, Anna!"), fill(QStringLiteral("%QUICK_TEXT:Greet%")));
}

TEST_F(PersonalizationTest, AFieldProducedByTheTenthPassStays)
{
    // The text names itself, so each pass adds one x and brings the same token back. Without a
    // limit on the passes the fill would never end; with ten, the result is ten x and the token
    // left over.
    quickTexts.addText(QStringLiteral("LOOP"), QStringLiteral("x%QUICK_TEXT:LOOP%"));
    EXPECT_EQ(QString(10, QLatin1Char('x')) + QStringLiteral("%QUICK_TEXT:LOOP%"), fill(QStringLiteral("%QUICK_TEXT:LOOP%")));
    // Each use is recorded, repeated ones too, so the count equals the number of passes.
    EXPECT_EQ(10, quickTexts.used.size());
    // This line is logged once for each pass that replaces something, which confirms the limit
    // independently of the quick texts.
    EXPECT_EQ(10, services.log.filter(QStringLiteral("[GetPersonalizationFieldsForCurrentUser] DestStrings")).size());
}

TEST_F(PersonalizationTest, FilesAndSettingsLocations)
{
    QDir(folder()).mkpath(QStringLiteral("Texts"));
    QFile html(folder() + QStringLiteral("Texts/Notes.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    // The token inside the file is filled in the pass after the one that inserts the file.
    html.write("<HTML><BODY>\r\n<P>Dear %MESSAGE_SENDER_FIRST_NAME%</P>\r\n</BODY></HTML>");
    html.close();
    QFile ini(folder() + QStringLiteral("Texts/Tool.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Options]\r\nName=Tool Box\r\n");
    ini.close();

    // Parameters come upper-cased: the files are found without regard to case.
    EXPECT_EQ(QStringLiteral("Dear Anna"),
              Trim(fill(QStringLiteral("%ADVANCED_INSERT_TEXT_FROM_FILE:ADVANCED_VDR_SETTINGS_FOLDER\\texts\\notes.html%"))));
    // A missing file and an empty file name both give an empty text, with no error raised.
    expectFills(
        {
            {"[%ADVANCED_INSERT_TEXT_FROM_FILE:ADVANCED_VDR_SETTINGS_FOLDER\\nothing.txt%]", "[]"},
            {"[%ADVANCED_INSERT_TEXT_FROM_FILE:%]", "[]"},
        },
        false);
    EXPECT_EQ(QStringLiteral("<P>Dear Anna</P>"),
              Trim(fill(QStringLiteral("%ADVANCED_INSERT_TEXT_FROM_FILE:ADVANCED_VDR_SETTINGS_FOLDER/TEXTS/NOTES.HTML%"), true)));
    // The parameter is a path, then the section in brackets, then the key. Section and key are
    // found without regard to case: [options]name reads Name from [Options].
    EXPECT_EQ(QStringLiteral("Tool Box"),
              fill(QStringLiteral("%advanced_read_from_ini_file:ADVANCED_VDR_SETTINGS_FOLDER\\Texts\\Tool.ini[options]name%")));
    // folder() ends with a separator but the token's value does not, so a text has to write its
    // own slash or backslash after the token.
    EXPECT_EQ(folder().chopped(1), fill(QStringLiteral("%ADVANCED_VDR_SETTINGS_FOLDER%")));
}

TEST_F(PersonalizationTest, ContactReadErrorsAreShownWhenAsked)
{
    // Only reading this column fails. The other contact fields of the same fill must still get
    // their values, so Norway appears both times.
    contacts.failingColumn = QStringLiteral("Company");
    EXPECT_EQ(QStringLiteral("[] Norway"), fill(QStringLiteral("[%CONTACT_COMPANY%] %CONTACT_COUNTRY%")));
    EXPECT_TRUE(prompter.messages().isEmpty());
    in.ShowErrors = true;
    EXPECT_EQ(QStringLiteral("[] Norway"), fill(QStringLiteral("[%CONTACT_COMPANY%] %CONTACT_COUNTRY%")));
    // The list holds one message although two fills ran: the first kept silent because ShowErrors
    // was off.
    EXPECT_EQ(QStringList{QStringLiteral("An error was encountered: Field 'Company' not found")}, prompter.messages());
}

TEST_F(PersonalizationTest, WrappersLoadTheProfile)
{
    ProfileRecord p;
    p.Sender = SmtpAddress{QStringLiteral("Pat Default"), QStringLiteral("pat@vendor.com")};
    // Profile 7 has its own Department, different from the one in the fixture's input. Billing in
    // the result shows that the wrapper loaded the fields itself.
    profiles.profiles.insert(7, p);
    profiles.customFields.insert(7, {QStringLiteral("Department=Billing")});
    settings.defaultProfile = 7;

    QString out;
    // The profile number -99 selects the default profile, here 7. The START token leaves nothing
    // in the result, and message fields are empty as there is no message.
    PersonalizeTextWithoutMessage(QStringLiteral("%START%%PROFILE_FULL_NAME%, %PROFILE_CUSTOM_FIELD:DEPARTMENT% [%MESSAGE_SUBJECT%]"),
                                  false, QString(), in.Sender, -99, -1, false, out);
    EXPECT_EQ(QStringLiteral("Pat Default, Billing []"), out);

    OutgoingMessage m = MakePlainOutgoingMessage(QStringLiteral("SUBJECT"), QStringLiteral("BODY"), false);
    // MESSAGE DATE cannot be read as a date, so the long date is that of the fixture's clock,
    // Tuesday 28 May 2024.
    PersonalizeTextForMessage(QStringLiteral("To: %MESSAGE_TO_RECIPIENTS% Re: %MESSAGE_SUBJECT% %MESSAGE_LONG_DATE%"),
                              false, QStringLiteral("MESSAGE DATE"),
                              SmtpAddress{QStringLiteral("TO RECIPIENTS"), QStringLiteral("to@example.com")},
                              SmtpAddress{QStringLiteral("A SENDER"), QStringLiteral("sender@example.com")}, m, 7, -1,
                              false, out);
    EXPECT_EQ(QStringLiteral("To: TO RECIPIENTS <to@example.com> Re: SUBJECT Tuesday, May 28, 2024"), out);

    // An unknown profile leaves the profile fields empty.
    PersonalizeTextForProfile(QStringLiteral("[%PROFILE_FULL_NAME%]"), 99,
                              {.Sender = in.Sender, .Message = in.Message, .ContactIndex = -1}, nullptr, out);
    EXPECT_EQ(QStringLiteral("[]"), out);
}

TEST_F(PersonalizationTest, FieldListOfATemplate)
{
    QStringList list;
    // A token is listed once whatever its case, in the spelling met first. Conditions are listed
    // without percent signs and once for each occurrence, so the same one appears twice.
    EXPECT_TRUE(GetPersonalizationFieldsUsedInMessage(
        list,
        QStringLiteral("%message_subject% %PROFILE_COMPANY% %MESSAGE_SUBJECT% %CONDITION:A=1%x%CONDITION:END%"
                       "%CONDITION:A=1%y%CONDITION:END%"),
        true));
    EXPECT_EQ((QStringList{QStringLiteral("%message_subject%"), QStringLiteral("%PROFILE_COMPANY%"),
                           QStringLiteral("CONDITION:A=1"), QStringLiteral("CONDITION:A=1")}),
              list);
    // An END without a condition makes the listing fail; the false result tells the caller that
    // the blocks do not fit together.
    EXPECT_FALSE(GetPersonalizationFieldsUsedInMessage(list, QStringLiteral("%CONDITION:END%"), false));
}

TEST_F(PersonalizationTest, OneReplacingStepFromAValueList)
{
    // The value list below has no first name, so the replacing step has to turn to this default.
    settings.defaults = QStringList{QStringLiteral("MESSAGE_SENDER_FIRST_NAME=Sir|Madam")};
    FieldValueList values;
    FieldValue subject;
    // The value holds a token and a tag to show that it goes in exactly as given: this step
    // neither fills %NOW_YEAR% nor escapes <b>, not even for HTML.
    subject.Text = subject.Output = QStringLiteral("Re: %NOW_YEAR% <b>");
    subject.FromMessage = true;
    values.Add(QStringLiteral("MESSAGE_SUBJECT"), subject);
    FieldValue flag;
    flag.Text = flag.Output = QStringLiteral("True");
    // Conditions are stored under a name made from their expression, and the text True stands for
    // one that holds. This one selects yes and drops the ELSE part.
    values.AddCondition(ConditionToValueName(QStringLiteral("MESSAGE_SENDER_FIRST_NAME=NOTHING")), flag);

    const QString text = QStringLiteral("[%message_subject%] %MESSAGE_SENDER_FIRST_NAME% %MESSAGE_BODY% "
                                        "%CONDITION:MESSAGE_SENDER_FIRST_NAME=NOTHING%yes%CONDITION:ELSE%no"
                                        "%CONDITION:END%");
    // Has the form that the field listing returns: tokens with their percent signs, conditions
    // without. MESSAGE_BODY is left out, so its token must survive.
    const QStringList fields{QStringLiteral("%message_subject%"), QStringLiteral("%MESSAGE_SENDER_FIRST_NAME%"),
                             QStringLiteral("CONDITION:MESSAGE_SENDER_FIRST_NAME=NOTHING")};
    // Listed tokens get their value or their default (line breaks decoded);
    // a token that is not listed stays; the value itself is not read again.
    const struct {
        bool html;
        const char *filled;
    } cases[] = {
        {false, "[Re: %NOW_YEAR% <b>] Sir\r\nMadam %MESSAGE_BODY% yes"},
        {true, "[Re: %NOW_YEAR% <b>] Sir<BR>Madam %MESSAGE_BODY% yes"},
    };
    for (const auto &c : cases) {
        QString out;
        ReplacePersonalizationFields(text, c.html, fields, values, out);
        EXPECT_EQ(QString::fromUtf8(c.filled), out) << c.html;
    }

    // Conditional-text errors leave the blocks as they stand.
    QString out;
    // Only the blocks are left alone here; the subject is still replaced. This differs from a
    // whole fill, where such an error returns the text untouched.
    ReplacePersonalizationFields(QStringLiteral("%CONDITION:ELSE% %MESSAGE_SUBJECT%"), false,
                                 {QStringLiteral("%MESSAGE_SUBJECT%")}, values, out);
    EXPECT_EQ(QStringLiteral("%CONDITION:ELSE% Re: %NOW_YEAR% <b>"), out);

    // The list starts with an entry to show that conditions are added behind what is there
    // already.
    QStringList list{QStringLiteral("%X%")};
    EXPECT_TRUE(GetConditionsUsedInText(list, QStringLiteral("%CONDITION:A=1%x%CONDITION:END%"), true));
    EXPECT_EQ((QStringList{QStringLiteral("%X%"), QStringLiteral("CONDITION:A=1")}), list);
    EXPECT_FALSE(GetConditionsUsedInText(list, QStringLiteral("%CONDITION:END%"), true));
    // There is one message, from the call just above with errors shown. The replacing step met a
    // misplaced ELSE earlier and added none.
    EXPECT_EQ(QStringList{QStringLiteral("The following errors exist in your conditional fields specification:\r\n"
                                         "\r\npos 1: \"%CONDITION:END%\" outside of any condition")},
              prompter.messages());
}

} // namespace
