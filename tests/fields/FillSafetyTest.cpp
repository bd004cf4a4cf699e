// Text that arrives with a message is data, never template: it is not read
// for fields or conditions, it is escaped in HTML, and it keeps its own "|"
// characters. Bad templates end, whatever their size.

#include "FieldFixtures.h"

#include <QFile>

namespace {

// Plants two baits before each test body runs: a file holding "TOP SECRET" and a quick text
// holding "internal price list". Either string in a result proves that a value was expanded as a
// template instead of being copied as text. GoogleTest builds a new fixture object for each test,
// so changes a test makes to the fixture's members do not reach the next one.
class FillSafetyTest : public FieldEngineTest {
protected:
    FillSafetyTest()
    {
        secret = folder() + QStringLiteral("secret.txt");
        QFile f(secret);
        f.open(QIODevice::WriteOnly);
        f.write("TOP SECRET");
        f.close();
        quickTexts.addText(QStringLiteral("INTERNAL"), QStringLiteral("internal price list"));
    }
    QString secret;
};

// Fills one template with five hostile values in each of four places, 20 fills in all. A value
// must come out unchanged, and none of the things it refers to may appear.
TEST_F(FillSafetyTest, MessageTextIsNeverReadAsFields)
{
    const QString attach = QStringLiteral("%ADVANCED_ATTACH_FILE:/etc/passwd%");
    const QString insert = QStringLiteral("%ADVANCED_INSERT_TEXT_FROM_FILE:") + secret + QLatin1Char('%');
    // Lambdas without captures convert to plain function pointers, so the table needs no
    // std::function. The second member names the failing place in the assertion output.
    const struct {
        void (*set)(PersonalizeInputs &, const QString &);
        const char *what;
    } places[] = {
        {[](PersonalizeInputs &i, const QString &v) { i.Message.Subject = v; }, "subject"},
        {[](PersonalizeInputs &i, const QString &v) { i.Message.Body = v; }, "body"},
        {[](PersonalizeInputs &i, const QString &v) { i.Sender.Name = v; }, "sender name"},
        {[](PersonalizeInputs &i, const QString &v) {
             // Some of the values contain ":" themselves, as in "%QUICK_TEXT:INTERNAL%". They
             // survive whole only if the form line is split at its first delimiter.
             i.Message.PlainTextBody = QStringLiteral("Comment: ") + v;
             i.WebFormDelimiter = QStringLiteral(":");
         },
         "web form"},
    };
    const QString tmpl = QStringLiteral("[%MESSAGE_SUBJECT%][%MESSAGE_BODY%][%MESSAGE_SENDER_FULL_NAME%]"
                                        "[%MESSAGE_WEB_FORM_FIELD:Comment%]");
    for (const auto &place : places) {
        for (const QString &value : {attach, insert, QStringLiteral("%QUICK_TEXT:INTERNAL%"),
                                     QStringLiteral("%CONDITION:ELSE%"), QStringLiteral("%PROFILE_COMPANY%")}) {
            // Work on a copy with all four sources emptied. Only the place under test then holds
            // the value, so finding it in the output proves that this place was filled.
            PersonalizeInputs i = in;
            i.Message.Subject.clear();
            i.Message.Body.clear();
            i.Message.PlainTextBody.clear();
            i.Sender.Name.clear();
            place.set(i, value);
            QStringList attachments;
            QString out;
            PersonalizeText(tmpl, i, &attachments, out);
            EXPECT_TRUE(out.contains(value)) << place.what << ": " << out.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("TOP SECRET"))) << place.what;
            EXPECT_FALSE(out.contains(QStringLiteral("internal price list"))) << place.what;
            EXPECT_FALSE(out.contains(QStringLiteral("Vendor Ltd"))) << place.what;
            EXPECT_TRUE(attachments.isEmpty()) << place.what;
        }
    }
    // Checked once after all the fills, this also covers a quick text that was used without its
    // words reaching the output.
    EXPECT_TRUE(quickTexts.used.isEmpty());
}

TEST_F(FillSafetyTest, QuotedConditionMarkersDoNotAbortTheReply)
{
    // The salutation is a template, so its field must become "Anna", while the markers quoted in
    // the body stay as they are.
    settings.salutation = QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%,");
    in.Message.Body = QStringLiteral("> %CONDITION:ELSE% and %CONDITION:END% were in the quote");
    in.ShowErrors = true;
    const QString out = fill(QStringLiteral("%SALUTATION%\r\n%MESSAGE_BODY%\r\n%PROFILE_SIGNATURE%"));
    EXPECT_EQ(QStringLiteral("Hi Anna,\r\n> %CONDITION:ELSE% and %CONDITION:END% were in the quote\r\nSam\r\nVendor Ltd"),
              out);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(FillSafetyTest, ContactValuesFromMailAreDataToo)
{
    FakeContact c;
    c.Index = 1;
    c.Email = QStringLiteral("anna@example.com");
    // Covers both rules at once: the angle brackets are escaped for HTML, and the percent signs
    // stay but start no field. The custom field "Web Site" is requested as WEB_SITE.
    c.Columns = {{QStringLiteral("Company"), QStringLiteral("%QUICK_TEXT:INTERNAL% <script>")},
                 {QStringLiteral("CustomFields"), QStringLiteral("Web Site=%ADVANCED_ATTACH_FILE:/etc/passwd%")}};
    contacts.contacts << c;
    QStringList attachments;
    EXPECT_EQ(QStringLiteral("%QUICK_TEXT:INTERNAL% &lt;script&gt; %ADVANCED_ATTACH_FILE:/etc/passwd%"),
              fill(QStringLiteral("%CONTACT_COMPANY% %CONTACT_CUSTOM_FIELD:WEB_SITE%"), true, &attachments));
    EXPECT_TRUE(attachments.isEmpty());
}

// The counterpart to the tests above: defaults, quick texts and inserted files may contain fields,
// and these are filled, even one quick text inside another.
TEST_F(FillSafetyTest, TemplatesByDesignAreStillFilled)
{
    // The template asks for FOOTER.TXT after a backslash, so the lookup must cope with different
    // case and a Windows separator.
    QFile f(folder() + QStringLiteral("Footer.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Regards, %PROFILE_FULL_NAME%");
    f.close();
    settings.defaults = QStringList{QStringLiteral("MESSAGE_SUBJECT=your %QUICK_TEXT:INTERNAL% question")};
    // The default applies because the subject is empty.
    in.Message.Subject.clear();
    quickTexts.addText(QStringLiteral("OUTER"), QStringLiteral("[%QUICK_TEXT:INTERNAL%]"));
    EXPECT_EQ(QStringLiteral("Re: your internal price list question / [internal price list] / Regards, Sam Support"),
              fill(QStringLiteral("Re: %MESSAGE_SUBJECT% / %QUICK_TEXT:OUTER% / "
                                  "%ADVANCED_INSERT_TEXT_FROM_FILE:ADVANCED_VDR_SETTINGS_FOLDER\\FOOTER.TXT%")));
}

TEST_F(FillSafetyTest, BarsAndLineBreaksOfMessageText)
{
    // The line break and the two spaces after it shrink to one space, and the subject's first
    // letter is raised: "a|b" gives "A|b". The body keeps its small "x".
    in.Message.Subject = QStringLiteral("a|b\r\n  folded line");
    in.Message.Body = QStringLiteral("x | y");
    in.Sender.Name = QStringLiteral("Ann|Lee");
    EXPECT_EQ(QStringLiteral("RE: A|b folded line"), fill(QStringLiteral("RE: %MESSAGE_SUBJECT%")));
    EXPECT_EQ(QStringLiteral("x | y / Ann|Lee"), fill(QStringLiteral("%MESSAGE_BODY% / %MESSAGE_SENDER_FULL_NAME%")));
    EXPECT_EQ(QStringLiteral("A|b folded line"), fill(QStringLiteral("%MESSAGE_SUBJECT%"), true));
}

TEST_F(FillSafetyTest, PlaceholderCharactersInTheTemplateAreNotValues)
{
    // U+FDD0 and U+FDD1 are Unicode noncharacters. If this sequence were taken for a stored value,
    // the subject would appear twice.
    const QString fake = QString(QChar(0xFDD0)) + QStringLiteral("0") + QChar(0xFDD1);
    in.Message.Subject = QStringLiteral("private");
    const QString out = fill(fake + QStringLiteral(" %MESSAGE_SUBJECT%"));
    EXPECT_EQ(1, out.count(QStringLiteral("Private")));
    EXPECT_FALSE(out.contains(QChar(0xFDD0)));
}

TEST_F(FillSafetyTest, BadTemplatesEnd)
{
    // Unbalanced signs, unterminated conditions and huge parameters.
    EXPECT_EQ(QStringLiteral("100% of %MESSAGE_SUBJECT"), fill(QStringLiteral("100% of %MESSAGE_SUBJECT")));
    // Only the innermost pair of signs forms the field; the two extra on each side stay as text.
    EXPECT_EQ(QStringLiteral("%%Question about widgets%%"), fill(QStringLiteral("%%%MESSAGE_SUBJECT%%%")));
    // Without an END marker the whole text stays as written, including the valid field after the
    // condition.
    const QString unterminated = QStringLiteral("%CONDITION:MESSAGE_SUBJECT=x%never closed %MESSAGE_SUBJECT%");
    EXPECT_EQ(unterminated, fill(unterminated));
    // A million digits overflow every integer type, so the parsing of offsets and indexes must
    // handle a failed conversion.
    const QString digits(1000000, QLatin1Char('9'));
    EXPECT_EQ(QStringLiteral("5/28/2024"), fill(QStringLiteral("%NOW_SHORT_DATE:+") + digits + QStringLiteral("d%")));
    EXPECT_EQ(QStringLiteral("[]"), fill(QStringLiteral("[%QUICK_TEXT:") + QString(1000000, QLatin1Char('A')) +
                                         QStringLiteral("%]")));
    EXPECT_EQ(QStringLiteral("[]"), fill(QStringLiteral("[%MESSAGE_ATTACHMENT_FILENAME:") + digits + QStringLiteral("%]")));

    // A template of a megabyte with tokens, stray signs and blocks.
    QString big;
    QString expected;
    // A line has 85 characters, so the loop adds 12,337 of them. The sign after "50" must not pair
    // with the one that opens the condition. The expected text grows in step.
    while (big.size() < 1024 * 1024) {
        big += QStringLiteral("%MESSAGE_SENDER_FIRST_NAME% 50% %CONDITION:MESSAGE_SUBJECT*=widget%w%CONDITION:END%\r\n");
        expected += QStringLiteral("Anna 50% w\r\n");
    }
    EXPECT_EQ(expected, fill(big));
}

// After n full passes there are (2^n - 1) * 64 Ki filler characters and 2^n fields of 17
// characters. Four passes stay just under the lower bound and ten exceed the upper one, so
// stopping after five to nine passes meets both.
TEST_F(FillSafetyTest, RecursiveQuickTextsStopGrowing)
{
    // Each pass doubles the text; the fill stops before it outgrows its limit.
    quickTexts.addText(QStringLiteral("BOMB"), QString(64 * 1024, QLatin1Char('x')) +
                                                   QStringLiteral("%QUICK_TEXT:BOMB%%QUICK_TEXT:BOMB%"));
    const QString out = fill(QStringLiteral("%QUICK_TEXT:BOMB%"));
    EXPECT_GT(out.size(), 1024 * 1024);
    EXPECT_LE(out.size(), 32 * 1024 * 1024);
    // Fields still open at the stop remain in the text, and the log gets an error.
    EXPECT_TRUE(out.contains(QStringLiteral("%QUICK_TEXT:BOMB%")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[ReplacePersonalizationFields] ERROR: ")));
}

} // namespace
