#include "shell/ProgramDatabaseLifecycle.h"
#include "BareSettingsHost.h"
#include "SendTestSupport.h"
#include "TestAutomationHost.h"
#include "mail/SendingModule.h"
#include "shell/AutomationTimers.h"
#include "DataModuleFixture.h"
#include "ExampleFileWriter.h"
#include "FakeComposerView.h"
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "data/DatabaseTables.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "exchange/ExportRecords.h"
#include "exchange/FolderImport.h"
#include "exchange/RecordImportExport.h"
#include "fields/Personalization.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "htmledit/TextSpellTarget.h"
#include "respond/EditorSpelling.h"
#include "respond/ReplyMerge.h"
#include "shared/HtmlPlainText.h"
#include "shared/HtmlText.h"
#include "shared/RegexRoutines.h"
#include "settings/SettingsFile.h"
#include "settings/SetupWizardRules.h"
#include "settings/LiveSettings.h"
#include "shell/ExampleData.h"
#include "shared/MailRecords.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

class ExampleDataTest : public DataModuleFixture {
protected:
    QString Value(const QString &sql)
    {
        return dm->DBVdr().SelectValue(sql).toString();
    }
};

TEST_F(ExampleDataTest, ANewDatabaseGetsTheContactTheWelcomeMessageAndOneWidget)
{
    Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("me@example.org"), QString());
    CreateExampleRecords(false);
    EXPECT_EQ(RowCount(TableNames::Contacts), 1);
    EXPECT_TRUE(Value(QStringLiteral("SELECT CustomFields FROM Contacts")).contains(QStringLiteral("Gender=Male")));
    EXPECT_EQ(Value(QStringLiteral("SELECT Company FROM Contacts")), QStringLiteral("Orvelt Software"));

    EXPECT_EQ(RowCount(TableNames::Inbox, QStringLiteral("Subject='Welcome to Vandor Relay'")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SenderEmail FROM Inbox")), QStringLiteral("sales@orvelt.com"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT ToRecipients FROM Inbox")).contains(QStringLiteral("me@example.org")));
    EXPECT_FALSE(Value(QStringLiteral("SELECT Body FROM Inbox")).isEmpty());
    // The text body is the welcome page's own plain version, not its HTML
    // with the tags taken out (which leaves the style sheet as text).
    const QString plain = Value(QStringLiteral("SELECT PlainTextBody FROM Inbox"));
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Welcome to Vandor Relay"))) << plain.left(80).toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("font-family")));

    EXPECT_EQ(RowCount(TableNames::Products, QStringLiteral("Name='Widget'")), 1);
    EXPECT_TRUE(Value(QStringLiteral("SELECT SearchAs FROM Products")).contains(QStringLiteral("wdg (our product code)")));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CustomFields FROM Products")).contains(QStringLiteral("Price=$1.99")));

    // Again, without the welcome message: the product is not made twice.
    CreateExampleRecords(true);
    EXPECT_EQ(RowCount(TableNames::Products, QStringLiteral("Name='Widget'")), 1);
    EXPECT_EQ(RowCount(TableNames::Inbox), 1);
}

// ---- The example folder ---------------------------------------------------------

namespace {
QString ShippedExampleFolder()
{
    return QDir(QStringLiteral(VR_TEST_DATA_DIR "/../../resources/Example")).absolutePath() + QLatin1Char('/');
}

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The files beside the program are what the writer makes of the examples, so
// they can be read back by the program's own readers. With the environment
// variable VR_WRITE_EXAMPLE_FILES set to the folder, the test writes them there.
TEST(ExampleFilesTest, TheShippedFilesAreTheWritersOutput)
{
    const QString target = qEnvironmentVariable("VR_WRITE_EXAMPLE_FILES");
    if (!target.isEmpty()) {
        QDir folder(target);
        for (const QString &old : folder.entryList(QDir::Files))
            folder.remove(old);
        ASSERT_EQ(WriteExampleFiles(target).size(), 18);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList written = WriteExampleFiles(dir.path());
    ASSERT_EQ(written.size(), 18);
    const QStringList shipped = QDir(ShippedExampleFolder()).entryList(QDir::Files, QDir::Name);
    QStringList sorted = written;
    sorted.sort();
    EXPECT_EQ(shipped, sorted);
    for (const QString &name : written) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Bytes(ShippedExampleFolder() + name), Bytes(dir.path() + QLatin1Char('/') + name));
    }
    // The picture is a real one.
    const QImage widget(ShippedExampleFolder() + QStringLiteral("Widget.gif"));
    ASSERT_FALSE(widget.isNull());
    EXPECT_EQ(widget.size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(widget.pixel(0, 0)), 0);
    EXPECT_EQ(widget.pixel(24, 24), qRgb(0xE8, 0xF0, 0xFA));
    EXPECT_EQ(widget.pixel(24, 12), qRgb(0x1F, 0x5F, 0xA8));
}

// A new, empty database opened for the first time receives every example.
class NewDatabaseExamplesTest : public DataModuleFixture {
protected:
    void BeforeOpen() override
    {
        // The program's own: what a new database receives.
        lifecycle.ExampleData = [] { ProgramDatabaseLifecycle().CreateExampleData(); };
    }
    QStringList Column(const QString &sql)
    {
        QStringList values;
        for (const QVariantList &row : dm->DBVdr().Select(sql).rows)
            values << row.value(0).toString();
        return values;
    }
    QString Value(const QString &sql, const QVariantList &params = {})
    {
        return dm->DBVdr().SelectValue(sql, params).toString();
    }
};

TEST_F(NewDatabaseExamplesTest, ResponsesAndQuickTextsComeFromTheExampleFolder)
{
    EXPECT_EQ(Column(QStringLiteral("SELECT Name FROM Responses ORDER BY \"Index\"")),
              (QStringList{QStringLiteral("Default Response"), QStringLiteral("Example HTML Response"),
                           QStringLiteral("Example Web Form Response"), QStringLiteral("Example Product Response")}));
    EXPECT_EQ(dm->FindDefaultResponse(), Value(QStringLiteral("SELECT \"Index\" FROM Responses WHERE "
                                                                 "Name='Default Response'")).toInt());
    EXPECT_EQ(Value(QStringLiteral("SELECT Type FROM Responses WHERE Name='Example Web Form Response'")),
              QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("SELECT WebFormEmail FROM Responses WHERE Type=1")), QStringLiteral("Email"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT HTMLBody FROM Responses WHERE Name='Example HTML Response'"))
                    .contains(QStringLiteral("<b>%PROFILE_COMPANY%</b>")));
    EXPECT_TRUE(Value(QStringLiteral("SELECT PlainBody FROM Responses WHERE Name='Default Response'"))
                    .contains(QStringLiteral("Thank you for your message.")));

    EXPECT_EQ(Column(QStringLiteral("SELECT Name FROM QuickText ORDER BY \"Index\"")),
              (QStringList{QStringLiteral("Thank You"), QStringLiteral("Opening Hours"),
                           QStringLiteral("Product Picture"), QStringLiteral("Widget Picture File"),
                           QStringLiteral("Embedded Picture"), QStringLiteral("Company Details"),
                           QStringLiteral("Product Details"), QStringLiteral("Returns Policy"),
                           QStringLiteral("Personal Greeting"), QStringLiteral("Dates"), QStringLiteral("All Fields")}));
    const QString folder = ExampleFolder();
    // Bodies named by "FILE:" are the files' texts; the picture they show and
    // the files they attach are the example folder's.
    EXPECT_TRUE(Value(QStringLiteral("SELECT PlainBody FROM QuickText WHERE Name='Returns Policy'"))
                    .startsWith(QStringLiteral("You may return any product within 30 days")));
    const QString embedded = Value(QStringLiteral("SELECT HTMLBody FROM QuickText WHERE Name='Embedded Picture'"));
    EXPECT_TRUE(embedded.contains(folder + QStringLiteral("Widget.gif"))) << embedded.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT Type FROM QuickText WHERE Name='Widget Picture File'")), QStringLiteral("1"));
    for (const QString &name : {QStringLiteral("Product Picture"), QStringLiteral("Widget Picture File")}) {
        const QString files = Value(QStringLiteral("SELECT Attachments FROM QuickText WHERE Name=?"), {name});
        EXPECT_EQ(files.trimmed(), folder + QStringLiteral("Widget.gif"));
        EXPECT_TRUE(QFileInfo::exists(files.trimmed()));
    }
    // The listing of every field was written beside its record file and read in.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("ExAllFieldsQT.html")));
    const QString plain = Value(QStringLiteral("SELECT PlainBody FROM QuickText WHERE Name='All Fields'"));
    const QString html = Value(QStringLiteral("SELECT HTMLBody FROM QuickText WHERE Name='All Fields'"));
    EXPECT_TRUE(plain.contains(QStringLiteral("MESSAGE_SUBJECT"))) << plain.left(200).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("MESSAGE_SUBJECT")));
    EXPECT_FALSE(plain.startsWith(QStringLiteral("FILE:")));
    // The per-user copy is made; the program's own folder is not written to.
    EXPECT_FALSE(QFileInfo::exists(ShippedExampleFolder() + QStringLiteral("ExAllFieldsQT.html")));
    EXPECT_NE(folder, ShippedExampleFolder());

    // The example product shows the picture, and nothing asked the user anything.
    EXPECT_EQ(Value(QStringLiteral("SELECT ImageFilename FROM Products WHERE Name='Widget'")),
              folder + QStringLiteral("Widget.gif"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

// A reply made from an example response carries one sign-off: the profile's
// signature, added where the response asks for it and nowhere else.
TEST_F(NewDatabaseExamplesTest, ExampleResponsesSignOffOnceWithTheProfileSignature)
{
    const QString signature = QStringLiteral("%PROFILE_SIGNATURE%");
    ASSERT_TRUE(DefaultProfileSignature.startsWith(QStringLiteral("Regards")));
    for (const QVariantList &row :
         dm->DBVdr().Select(QStringLiteral("SELECT Name, PlainBody, HTMLBody, HTMLBodyType FROM Responses")).rows) {
        struct Body {
            QString text;
            bool html;
        };
        QList<Body> bodies{{row.value(1).toString(), false}};
        if (row.value(3).toInt() == 2)
            bodies << Body{row.value(2).toString(), true};
        for (const Body &body : bodies) {
            SCOPED_TRACE((row.value(0).toString() + (body.html ? QStringLiteral(" (HTML)") : QString())).toStdString());
            const QString reply = AddStandardFieldsToBody(body.text, body.html);
            EXPECT_EQ(reply.count(signature), 1) << reply.toStdString();
            QString merged = reply;
            merged.replace(signature, DefaultProfileSignature);
            EXPECT_EQ(merged.count(QStringLiteral("Regards")), 1) << merged.toStdString();
            EXPECT_EQ(merged.count(QStringLiteral("%PROFILE_FULL_NAME%")), 1) << merged.toStdString();
        }
    }
}

// The example product response tells what the product is and costs only when
// the message names one; without a product the reply reads as a whole, with
// no sentence left with holes, with the program's default field values or
// without any (a user may clear them).
TEST_F(NewDatabaseExamplesTest, TheProductResponseSpeaksOfAProductOnlyWhenOneIsKnown)
{
    const QStringList widget{Value(QStringLiteral("SELECT \"Index\" FROM Products WHERE Name='Widget'"))};
    ASSERT_FALSE(widget.first().isEmpty());
    // The program's own default values of the product fields, and none.
    const QStringList programDefaults{QStringLiteral("PRODUCT_NAME=our products"),
                                      QStringLiteral("PRODUCT_WEB_PAGE=%PROFILE_WEB_SITE%"),
                                      QStringLiteral("PRODUCT_LONG_WEB_PAGE=%PROFILE_LONG_WEB_SITE%")};
    for (const QStringList &defaults : {programDefaults, QStringList()}) {
        Options().DefaultFieldValues = defaults;
        for (const bool html : {false, true}) {
            SCOPED_TRACE(std::string(html ? "HTML" : "plain") + (defaults.isEmpty() ? ", no defaults" : ""));
            const QString body = Value(html ? QStringLiteral("SELECT HTMLBody FROM Responses WHERE Name=?")
                                            : QStringLiteral("SELECT PlainBody FROM Responses WHERE Name=?"),
                                       {QStringLiteral("Example Product Response")});
            ASSERT_FALSE(body.isEmpty());
            PersonalizeInputs in;
            in.HTML = html;
            in.StartLeavesNothing = true;
            const QStringList none;
            in.Products = &none;
            QString unknown;
            PersonalizeText(body, in, nullptr, unknown);
            EXPECT_TRUE(unknown.contains(QStringLiteral("interest in our products."))) << unknown.toStdString();
            EXPECT_FALSE(unknown.contains(QStringLiteral("costs"))) << unknown.toStdString();
            EXPECT_FALSE(unknown.contains(QStringLiteral("read more"))) << unknown.toStdString();
            EXPECT_FALSE(unknown.contains(QStringLiteral("%"))) << unknown.toStdString();

            in.Products = &widget;
            QString known;
            PersonalizeText(body, in, nullptr, known);
            EXPECT_TRUE(known.contains(html ? QStringLiteral("interest in <b>Widget</b>.")
                                            : QStringLiteral("interest in Widget.")))
                << known.toStdString();
            EXPECT_TRUE(known.contains(QStringLiteral("Widget costs $1.99.")) &&
                        known.contains(QStringLiteral("You can read more about Widget at")))
                << known.toStdString();
        }
    }
}

// ---- Every example merged into a reply and sent ----------------------------------

// The composer's controls; the editors take out the caret's marker when
// they place the caret there, and the HTML editor gives the plain text of
// its page as the message's plain part, as the program's editor does.
// (Outside the anonymous namespace: the fixture below holds one, and a
// fixture's members may not be of a type local to one file when the file is
// built in a batch.)
class PageTextComposerView : public FakeComposerView {
public:
    QString EditorPlainBody() override { return html ? HtmlMessagePlainText(htmlBody) : plainText; }
    void PlaceCursorAtStartMarker() override { (html ? htmlBody : plainText).remove(QStringLiteral("#START#")); }
};

namespace {

// What a mail program meets in an HTML text that it cannot read as meant:
// field tokens left, a "<" that starts no tag (a tag inside an attribute), an
// end tag that closes nothing or another element, an element never closed
// (but those whose end HTML lets the next element imply), a link without an
// address to go to. Empty when there is nothing.
QStringList HtmlFaults(const QString &Html)
{
    static const QRegularExpression tag(
        QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)((?:\\s+[^\\s\"'<>/=]+(?:\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|"
                       "[^\\s\"'<>=`]+))?)*)\\s*/?>"));
    static const QRegularExpression attribute(
        QStringLiteral("([^\\s\"'<>/=]+)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'<>=`]+)))?"));
    static const QRegularExpression url(QStringLiteral("^(https?://[^\\s\"'<>]+|mailto:[^\\s\"'<>]+@[^\\s\"'<>]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QStringList empty{QStringLiteral("area"), QStringLiteral("base"),  QStringLiteral("br"),
                                   QStringLiteral("col"),  QStringLiteral("embed"), QStringLiteral("hr"),
                                   QStringLiteral("img"),  QStringLiteral("input"), QStringLiteral("link"),
                                   QStringLiteral("meta"), QStringLiteral("source"), QStringLiteral("wbr")};
    static const QStringList endImplied{QStringLiteral("p"),  QStringLiteral("li"), QStringLiteral("td"),
                                        QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("option")};
    auto unclosed = [&](const QStringList &elements) {
        QStringList left;
        for (const QString &e : elements)
            if (!endImplied.contains(e))
                left << e;
        return left;
    };
    QStringList faults;
    if (HasPersonalizationFields(Html) || Html.contains(QLatin1String("%CONDITION:"), Qt::CaseInsensitive))
        faults << QStringLiteral("a field token is left");
    QStringList open;
    for (int at = Html.indexOf(QLatin1Char('<')); at >= 0; at = Html.indexOf(QLatin1Char('<'), at)) {
        if (Html.mid(at, 4) == QLatin1String("<!--")) {
            const int end = Html.indexOf(QLatin1String("-->"), at);
            if (end < 0)
                faults << QStringLiteral("a comment never closed");
            at = end < 0 ? int(Html.size()) : end + 3;
            continue;
        }
        if (Html.mid(at, 9).compare(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) == 0) {
            at = Html.indexOf(QLatin1Char('>'), at) + 1;
            if (at == 0)
                break;
            continue;
        }
        const QRegularExpressionMatch m =
            tag.match(Html, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            faults << QStringLiteral("a '<' that starts no tag: ") + Html.mid(at, 60);
            ++at;
            continue;
        }
        at = int(m.capturedEnd());
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty();
        QString href;
        bool hasHref = false;
        for (auto it = attribute.globalMatch(m.captured(3)); it.hasNext();) {
            const QRegularExpressionMatch a = it.next();
            const QString value = a.captured(2) + a.captured(3) + a.captured(4);
            if (value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('>')))
                faults << QStringLiteral("a tag inside an attribute: ") + m.captured(0);
            if (a.captured(1).compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
                hasHref = true;
                href = value;
            }
        }
        if (closing) {
            const int opened = int(open.lastIndexOf(name));
            if (opened < 0) {
                faults << QStringLiteral("</%1> closes nothing").arg(name);
            } else {
                if (!unclosed(open.mid(opened + 1)).isEmpty())
                    faults << QStringLiteral("</%1> closes <%2>").arg(name, unclosed(open.mid(opened + 1)).join(' '));
                open = open.mid(0, opened);
            }
            continue;
        }
        if (name == QLatin1String("a") && (!hasHref || !url.match(href).hasMatch()))
            faults << QStringLiteral("a link that goes nowhere: ") + m.captured(0);
        if (!empty.contains(name) && !m.captured(0).endsWith(QLatin1String("/>")))
            open << name;
    }
    if (!unclosed(open).isEmpty())
        faults << QStringLiteral("never closed: ") + unclosed(open).join(QLatin1Char(' '));
    return faults;
}

// What does not belong in a plain-text part: tags, character references,
// field tokens (unless the text shows them on purpose).
QStringList PlainFaults(const QString &Text, bool TokensShown)
{
    // "<ann@example.com>" is an address, not a tag.
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][A-Za-z0-9]*(?:[\\s/][^<>]*)?>|<!"));
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#x[0-9a-f]+|[a-z]+);"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    if (tag.match(Text).hasMatch())
        faults << QStringLiteral("a tag: ") + Text.mid(int(tag.match(Text).capturedStart()), 60);
    if (reference.match(Text).hasMatch())
        faults << QStringLiteral("a character reference: ") + reference.match(Text).captured(0);
    if (!TokensShown && (HasPersonalizationFields(Text) || Text.contains(QLatin1String("%CONDITION:"))))
        faults << QStringLiteral("a field token is left");
    return faults;
}

QStringList ImageFiles(const QString &Html)
{
    QStringList sources;
    GetHtmlImageSources(Html, sources, true, false);
    return sources;
}

// What is left of a sentence whose field was empty: a blank before a stop
// or a comma ("contacting ."), blanks in a row inside a sentence ("reply
// to  within"), a label with nothing after it ("Price: ", a line ending in
// ":" with nothing under it), a line that ends in a word that wants one
// after it ("Your enquiry to", "our web site,"), an empty line first, two
// empty lines in a row. Text is what a reader sees: a plain part, or the
// text of an HTML part. Empty when there is nothing.
QStringList SentenceFaults(const QString &Text)
{
    static const QRegularExpression blankBeforeStop(QStringLiteral("\\S[ \\t]+[.,;:!?](\\s|$)"));
    static const QRegularExpression blanksInside(QStringLiteral("[A-Za-z0-9,;][ \\t]{2,}[A-Za-z0-9]"));
    static const QRegularExpression hanging(
        QStringLiteral("(:[ \\t]+|,[ \\t]*|\\b(to|in|at|of|for|from|about|and|with|by|the|a|an|our)[ \\t]*)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    const QStringList lines = SplitLines(Text);
    if (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        faults << QStringLiteral("an empty line first");
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        for (const QRegularExpression *re : {&blankBeforeStop, &blanksInside, &hanging})
            if (re->match(line).hasMatch())
                faults << QStringLiteral("a hole: \"%1\"").arg(line);
        if (line.trimmed().endsWith(QLatin1Char(':'))) {
            int next = i + 1;
            while (next < lines.size() && lines[next].trimmed().isEmpty())
                ++next;
            if (next == lines.size() || lines[next].trimmed().endsWith(QLatin1Char(':')))
                faults << QStringLiteral("nothing after \"%1\"").arg(line);
        }
        if (i >= 1 && i + 1 < lines.size() && line.trimmed().isEmpty() && lines[i - 1].trimmed().isEmpty())
            faults << QStringLiteral("two empty lines in a row after \"%1\"").arg(i >= 2 ? lines[i - 2] : QString());
    }
    return faults;
}

// An HTML element that shows nothing, where a field's value was to stand
// ("<b></b>", "<li></li>", "<p></p>"), or that ends in an empty line.
QStringList EmptyElements(const QString &Html)
{
    static const QRegularExpression empty(
        QStringLiteral("<(b|i|u|em|strong|a|span|font|li|p|td)\\b[^>]*>(\\s|&nbsp;)*</\\1>"),
        QRegularExpression::CaseInsensitiveOption);
    // A line break that ends a paragraph or a cell leaves an empty line.
    static const QRegularExpression lastBreak(QStringLiteral("<br\\s*/?>(\\s|&nbsp;)*</(p|td|li|div)>"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    for (auto it = empty.globalMatch(Html); it.hasNext();)
        faults << QStringLiteral("an empty element: ") + it.next().captured(0);
    for (auto it = lastBreak.globalMatch(Html); it.hasNext();)
        faults << QStringLiteral("an empty last line: ") + it.next().captured(0);
    return faults;
}

// The reply's own text: what stands before the quoted original (the reply
// header and the quoted lines, plain or HTML), without the blanks and empty
// lines at its end.
QString OwnPart(const QString &Text)
{
    static const QRegularExpression quote(
        QStringLiteral("^(>|From: )|<blockquote|<div[^>]*>\\s*<b>From:</b>"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = quote.match(Text);
    QString own = m.hasMatch() ? Text.left(m.capturedStart()) : Text;
    while (!own.isEmpty() && own.back().isSpace())
        own.chop(1);
    return own;
}

} // namespace

// Who a new user's first replies go to, and what is known of them.
struct ExampleScenario {
    const char *name;
    // The profile names a company and a web site (the set-up wizard asks
    // for them, and lets them be empty).
    bool company;
    // The message gives the sender's name, and comes from the web site's
    // form with its fields filled.
    bool sender;
    // The product the message is about: none, the example Widget with all
    // its details, or one known by its name alone.
    enum { NoProduct, Widget, NameOnly } product;
};

void PrintTo(const ExampleScenario &Scenario, std::ostream *Out) { *Out << Scenario.name; }

// A new user's first replies: the example profile (as the setup wizard
// makes it), the example product and contact, and a message asking about
// the product, answered on a fixed day; each reply is queued and sent to a
// recording SMTP server, and read there as its receiver reads it.
class ExamplesSentTest : public NewDatabaseExamplesTest, public ::testing::WithParamInterface<ExampleScenario> {
protected:
    // Tuesday 15 December 2026, 10:20 am.
    FixedClock clock{2026, 12, 15, 10, 20, 0};
    PageTextComposerView view;
    ReplyComposer composer{view};
    SmtpSink sink;
    TestAutomationHost automationHost;
    std::unique_ptr<AutomationTimers> automation;

    void BeforeOpen() override
    {
        NewDatabaseExamplesTest::BeforeOpen();
        // A new user's settings: the program's defaults (the default field
        // values and reply headers among them).
        BareSettingsHost settingsHost;
        SettingsRunState state;
        LiveSettings settings;
        LoadEntries(dir.path() + QStringLiteral("/new-user/"), settings, state, false, settingsHost);
        Options() = settings;
        Options().SendMethod = smSMTP;
        Options().SMTPTimeOut = 60;
        Options().AlwaysShowSendingErrors = false;
        Options().CheckForInternetConnection = false;
    }

    void SetUp() override
    {
        NewDatabaseExamplesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                      sink.Port());
        automation = std::make_unique<AutomationTimers>(automationHost);
        // The editors' spelling checker of this user's settings.
        ResetEditorSpellChecker();
        const ExampleScenario &scenario = GetParam();
        ProfileRecord profile;
        profile.Sender = MakeSmtpAddress(QStringLiteral("sales@shop.example.com"), QStringLiteral("Sam Seller"));
        if (scenario.company) {
            profile.Company = QStringLiteral("Example Shop");
            profile.Website = QStringLiteral("https://shop.example.com");
        }
        profile.Signature = DefaultProfileSignature;
        view.profile = SaveProfile(true, -1, QStringLiteral("Sales"), false, true, nullptr, nullptr, profile,
                                   QStringLiteral("Sales desk"));
        ASSERT_GT(view.profile, 0);
        // The greeting the setup wizard offers first ("Hi First_Name", "Hi").
        Options().SetSalutation(SetupWizardSalutation(1, 1, false, QString()));
        view.sender = profile.Sender;
        QString product;
        if (scenario.product == ExampleScenario::Widget)
            product = Value(QStringLiteral("SELECT \"Index\" FROM Products WHERE Name='Widget'"));
        else if (scenario.product == ExampleScenario::NameOnly)
            product = QString::number(SaveProduct(true, -1, QStringLiteral("Gadget"), false, nullptr, nullptr,
                                                  QString(), QString(), QString()));
        view.products = product.isEmpty() ? QStringList() : QStringList{product};
        view.productsUsed = true;

        // Through the web site's form: from the example contact with every
        // field filled, or from someone who gives no name and fills in
        // nothing but the address.
        const SmtpAddress sender =
            scenario.sender
                ? MakeSmtpAddress(QStringLiteral("john.example@example.com"), QStringLiteral("John Example"))
                : MakeSmtpAddress(QStringLiteral("someone@example.net"), QString());
        const QString body = scenario.sender ? QStringLiteral("Name: John Example\r\nEmail: john.example@example.com\r\n"
                                                              "Comments: Does the Widget come in blue?\r\n")
                                             : QStringLiteral("Name: \r\nEmail: someone@example.net\r\nComments: \r\n");
        const OutgoingMessage message = MakeOutgoingMessage(
            scenario.sender ? QStringLiteral("Widget colours") : QString(), body, body, false, QString(), false);
        ASSERT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("12/14/2026 9:30:00 AM"),
                                       .To = QStringList{profile.Sender.Address},
                                       .Profile = view.profile,
                                       .Message = message,
                                       .Sender = sender}));
        const qint64 index = Value(QStringLiteral("SELECT MAX(\"Index\") FROM Inbox")).toLongLong();
        dm->tblInbox->Refresh();
        ASSERT_TRUE(dm->LocateMessageByIndex(dm->tblInbox, index, true, false));
        view.AnswerCurrent(*dm->tblInbox, message, sender, QStringList{profile.Sender.Address});
        view.to = FormatNameAddress(sender.Address, sender.Name);
        prompter.clear();
    }

    void TearDown() override
    {
        ResetEditorSpellChecker();
        automation.reset();
        FreeMailSendModule();
        NewDatabaseExamplesTest::TearDown();
    }

    // The reply as it is built, checked part by part; then queued, sent and
    // read at the server: its subject and the text a reader sees of its
    // plain part and of its HTML part (empty for a plain reply).
    struct Read {
        QString subject, plain, html, htmlText;
    };
    Read CheckSent(const QString &What, int Response, bool TokensShown = false)
    {
        SCOPED_TRACE(What.toStdString());
        const OutgoingMessage built = composer.BuildMessage(false, false);
        EXPECT_FALSE(built.Body.trimmed().isEmpty());
        EXPECT_EQ(PlainFaults(built.Subject, false), QStringList()) << built.Subject.toStdString();
        if (built.HTMLFormat) {
            EXPECT_EQ(HtmlFaults(built.Body), QStringList()) << built.Body.toStdString();
            for (const QString &image : ImageFiles(built.Body))
                EXPECT_TRUE(QFileInfo(image).isFile()) << image.toStdString();
        }
        for (const QString &file : view.attachments)
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

        Read read;
        QStringList to, cc, bcc;
        EXPECT_TRUE(view.ValidateRecipients(to, cc, bcc));
        const int before = int(sink.Messages().size());
        if (!composer.SaveMessageTask(Response, to, cc, bcc)) {
            ADD_FAILURE() << "not queued: " << prompter.messages().join(QLatin1Char('|')).toStdString();
            return read;
        }
        automation->SendAutomatedMessages(false);
        if (sink.Messages().size() != before + 1) {
            ADD_FAILURE() << "not sent: " << prompter.messages().join(QLatin1Char('|')).toStdString();
            return read;
        }
        const QByteArray data = sink.Messages().last().data;
        EXPECT_TRUE(WireLinesValid(data));
        const ParsedMessage parsed = ParseMessage(data);
        EXPECT_TRUE(parsed.ok);
        read.subject = parsed.subject;
        const ParsedPart *plain = parsed.body.Find(QStringLiteral("text/plain"));
        const ParsedPart *html = parsed.body.Find(QStringLiteral("text/html"));
        EXPECT_NE(plain, nullptr) << parsed.body.Shape().toStdString();
        EXPECT_EQ(html != nullptr, built.HTMLFormat) << parsed.body.Shape().toStdString();
        read.plain = plain ? plain->text : QString();
        if (html) {
            read.html = html->text;
            read.htmlText = HtmlMessagePlainText(html->text);
            EXPECT_EQ(HtmlFaults(read.html), QStringList()) << read.html.toStdString();
            if (!TokensShown) {
                EXPECT_EQ(EmptyElements(OwnPart(read.html)), QStringList()) << read.html.toStdString();
                EXPECT_EQ(SentenceFaults(OwnPart(read.htmlText)), QStringList()) << read.htmlText.toStdString();
            }
        }
        EXPECT_EQ(PlainFaults(read.plain, TokensShown), QStringList()) << read.plain.toStdString();
        EXPECT_EQ(PlainFaults(read.subject, false), QStringList()) << read.subject.toStdString();
        if (!TokensShown) {
            EXPECT_EQ(SentenceFaults(OwnPart(read.plain)), QStringList()) << read.plain.toStdString();
            // Nothing the reply says is marked as misspelt in the editor.
            EXPECT_EQ(Misspelt(OwnPart(read.html.isEmpty() ? read.plain : read.htmlText)), QStringList());
        }
        EXPECT_EQ(SentenceFaults(read.subject), QStringList()) << read.subject.toStdString();
        return read;
    }

    // The words of Text that the editor's live spelling marks.
    QStringList Misspelt(const QString &Text)
    {
        TextSpellTarget target;
        target.Text = [&Text] { return Text; };
        MarkMisspelledWords(target, Text, EditorSpellChecker(),
                            [this](const QString &word, int &checkType, QString &replacement) {
                                checkType = composer.WordCheck(word, checkType, replacement);
                            },
                            SpellCheckerOptions());
        QStringList words;
        for (const auto &mark : target.Marks())
            words << Text.mid(mark.first, mark.second - mark.first);
        return words;
    }

    // What the merge or preview called What brought besides its text: a box
    // (the prompter's calls) or an error in the debug log. Both are taken
    // away, so that each road answers for its own.
    void ExpectQuiet(const QString &What)
    {
        QStringList shown;
        for (const ScriptedPrompter::Call &call : prompter.calls())
            shown << call.what + QStringLiteral(": ") + call.text;
        EXPECT_EQ(shown, QStringList()) << What.toStdString();
        QStringList errors;
        for (const QString &line : std::as_const(services.log))
            if (line.contains(QLatin1String("ERROR"), Qt::CaseInsensitive))
                errors << line;
        EXPECT_EQ(errors, QStringList()) << What.toStdString();
        prompter.clear();
        services.log.clear();
    }

    void Clear(bool Html)
    {
        view.html = Html;
        view.htmlBody.clear();
        view.plainText.clear();
        view.subject.clear();
        view.attachments.clear();
        view.modified = false;
        composer.ResetMergeState();
    }
};

// Every example response in each of its formats, and every example quick
// text inserted into a reply of each format, reaches the customer as whole
// mail that reads as sentences, whether the fields it uses are filled or
// empty: well-formed HTML with a sensible plain part, its links and pictures
// whole, every field filled and no hole where a value was left out.
TEST_P(ExamplesSentTest, EveryResponseAndQuickTextSendsWholeMail)
{
    const ExampleScenario &scenario = GetParam();
    std::map<QString, Read> replies;
    const auto rows = dm->DBVdr().Select(QStringLiteral("SELECT \"Index\", Name, PlainBodyType, HTMLBodyType "
                                                        "FROM Responses ORDER BY \"Index\"")).rows;
    ASSERT_EQ(rows.size(), 4);
    for (const QVariantList &row : rows) {
        const int plainType = row.value(2).toInt(), htmlType = row.value(3).toInt();
        for (const bool html : {false, true}) {
            if (html ? !(htmlType == 2 || (htmlType == 1 && plainType == 2)) : plainType != 2)
                continue;
            const QString what = row.value(1).toString() + (html ? QStringLiteral(" (HTML)") : QStringLiteral(" (plain)"));
            Clear(html);
            ASSERT_EQ(composer.SetReplyToResponse(row.value(0).toInt(), true), moApplied) << what.toStdString();
            EXPECT_EQ(view.html, html) << what.toStdString();
            ExpectQuiet(what + QStringLiteral(" merged"));
            const Read read = CheckSent(what, row.value(0).toInt());
            ExpectQuiet(what + QStringLiteral(" sent"));
            // The reply greets the customer once.
            static const QRegularExpression greeting(QStringLiteral("^(Hi|Hello|Dear)\\b"),
                                                     QRegularExpression::MultilineOption);
            EXPECT_EQ(OwnPart(read.plain).count(greeting), 1) << what.toStdString() << ": " << read.plain.toStdString();
            if (what == QLatin1String("Example HTML Response (HTML)") && scenario.company) {
                EXPECT_TRUE(read.html.contains(QLatin1String("<a href=\"https://shop.example.com\""), Qt::CaseInsensitive))
                    << read.html.toStdString();
            }
            replies[what] = read;
        }
    }
    EXPECT_EQ(replies.size(), 8u);

    for (const QVariantList &row :
         dm->DBVdr().Select(QStringLiteral("SELECT \"Index\", Name, Type FROM QuickText ORDER BY \"Index\"")).rows) {
        const QString name = row.value(1).toString();
        QuickTextMessage plain, html;
        QStringList files;
        LoadQuickTextMessages(row.value(0).toInt(), plain, html, &files, false);
        for (const QString &file : files)
            EXPECT_TRUE(QFileInfo(file).isFile()) << name.toStdString() << ": " << file.toStdString();
        if (name == QLatin1String("All Fields")) {
            // The listing's own words, the fields' captions among them, are
            // no spelling faults (its tokens are no words, its values the
            // message's).
            static const QRegularExpression token(QStringLiteral("%[^%\\s]+%"));
            EXPECT_EQ(Misspelt(QString(plain.Body).remove(token)), QStringList());
            EXPECT_EQ(Misspelt(HtmlMessagePlainText(html.Body).remove(token)), QStringList());
        }
        // As the Quick Text panel shows it before it is inserted: the
        // preview for a reply of either format, and the hint over the tree
        // (at most 350 characters of it).
        const int index = row.value(0).toInt();
        const auto fill = [this](const QString &text) { return composer.PersonalizeText(text, false, false, nullptr); };
        for (const bool inHtml : {false, true}) {
            const QString preview = fill(GetQuickTextPreviewText(index, false, 0, true, inHtml));
            ExpectQuiet(name + (inHtml ? QStringLiteral(" (HTML preview)") : QStringLiteral(" (plain preview)")));
            EXPECT_EQ(PlainFaults(preview, name == QLatin1String("All Fields")), QStringList())
                << name.toStdString() << ": " << preview.toStdString();
        }
        const QString hint = GetQuickTextPreviewText(index, true, 350, true, false, fill);
        ExpectQuiet(name + QStringLiteral(" (hint)"));
        EXPECT_TRUE(hint.startsWith(name.toUpper())) << hint.toStdString();
        if (name != QLatin1String("All Fields")) {
            EXPECT_EQ(PlainFaults(hint, false), QStringList()) << name.toStdString() << ": " << hint.toStdString();
        }
        if (row.value(2).toInt() != 0)
            continue;   // a file quick text inserts its files only
        for (const bool inHtml : {false, true}) {
            Clear(inHtml);
            QStringList collected;
            // As the editor inserts it: the HTML body, or in an HTML reply the
            // plain body as text.
            if (!inHtml && plain.BodyType == 2)
                view.SetPlainBody(composer.PersonalizeText(plain.Body, false, false, &collected));
            else if (inHtml && html.BodyType == 2)
                view.SetHTMLBody(composer.PersonalizeText(html.Body, true, false, &collected));
            else if (inHtml && html.BodyType == 1 && plain.BodyType == 2)
                view.SetHTMLBody(TextToHtml(composer.PersonalizeText(plain.Body, false, false, &collected), false,
                                            QString(), 0));
            else
                continue;
            view.subject = QStringLiteral("RE: Widget colours");
            view.AddAttachments(collected + files);
            const QString what = name + (inHtml ? QStringLiteral(" (HTML)") : QStringLiteral(" (plain)"));
            ExpectQuiet(what + QStringLiteral(" merged"));
            // The field listing shows every field's token beside its value.
            replies[what] = CheckSent(what, -1, name == QLatin1String("All Fields"));
            ExpectQuiet(what + QStringLiteral(" sent"));
        }
    }
    EXPECT_EQ(replies.size(), 28u);

    // What the customer reads where a field is used: a text the reply holds,
    // the whole text when it starts with "=", the subject after "Subject: ".
    const bool company = scenario.company, sender = scenario.sender;
    const bool widget = scenario.product == ExampleScenario::Widget;
    const bool gadget = scenario.product == ExampleScenario::NameOnly;
    const QList<QPair<QString, QString>> readings{
        {QStringLiteral("Example HTML Response (plain)"),
         company ? QStringLiteral("Thank you for contacting Example Shop.") : QStringLiteral("Thank you for contacting us.")},
        {QStringLiteral("Example HTML Response (HTML)"),
         company ? QStringLiteral("Thank you for contacting Example Shop.") : QStringLiteral("Thank you for contacting us.")},
        {QStringLiteral("Example Web Form Response (plain)"),
         company ? QStringLiteral("Subject: Your enquiry to Example Shop") : QStringLiteral("Subject: Your enquiry")},
        {QStringLiteral("Example Web Form Response (plain)"),
         sender ? QStringLiteral("Thank you for filling in the form on our web site.  You wrote:\r\n\r\n"
                                 "Does the Widget come in blue?\r\n\r\n"
                                 "We will reply to john.example@example.com within one working day.")
                : QStringLiteral("Thank you for filling in the form on our web site.\r\n\r\n"
                                 "We will reply to someone@example.net within one working day.")},
        {QStringLiteral("Company Details (plain)"),
         company ? QStringLiteral("=Example Shop\r\nE-mail: sales@shop.example.com\r\nWeb: https://shop.example.com")
                 : QStringLiteral("=E-mail: sales@shop.example.com")},
        {QStringLiteral("Product Details (plain)"),
         widget   ? QStringLiteral("=Widget: Widget is an example product for Vandor Relay.  Specifying products in "
                                   "Vandor Relay allows you to quickly find the most accurate responses for your "
                                   "messages\r\nPrice: $1.99\r\nMore details: https://www.orvelt.com/")
         : gadget ? QStringLiteral("=Gadget")
                  : QStringLiteral("=Please tell us which of our products you would like to know more about.")},
        {QStringLiteral("Example Product Response (plain)"),
         widget   ? QStringLiteral("Thank you for your interest in Widget.\r\n\r\nWidget is an example product")
         : gadget ? QStringLiteral("Thank you for your interest in Gadget.\r\n\r\nRegards")
                  : QStringLiteral("Thank you for your interest in our products.\r\n\r\nRegards")},
        {QStringLiteral("Example Product Response (HTML)"),
         widget ? QStringLiteral("Widget costs $1.99.") : QStringLiteral("Regards")},
        {QStringLiteral("Dates (plain)"),
         QStringLiteral("=Today is Tuesday, December 15, 2026.  Your message reached us on Monday, December 14, 2026 "
                        "at 9:30 AM.")},
    };
    for (const auto &[what, expectedText] : readings) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(replies.count(what));
        const Read &read = replies[what];
        // (line ends as the reader's: the parts are read with LF)
        QString text = read.html.isEmpty() ? read.plain : read.htmlText;
        text.remove(QLatin1Char('\r'));
        const QString expected = QString(expectedText).remove(QLatin1Char('\r'));
        if (expected.startsWith(QLatin1String("Subject: ")))
            EXPECT_EQ(read.subject, expected.mid(9));
        else if (expected.startsWith(QLatin1Char('=')))
            EXPECT_EQ(text, expected.mid(1));
        else
            EXPECT_TRUE(text.contains(expected)) << text.toStdString();
    }
    if (!widget) {
        EXPECT_FALSE(replies[QStringLiteral("Example Product Response (HTML)")].htmlText.contains(QLatin1String("costs")));
    }
    // The reply that tells of its versions says the same in each of them, so
    // that it reads true whichever one the reader's mail program shows.
    const auto versions = [](const QString &text) {
        static const QRegularExpression sentence(QStringLiteral("This reply has two versions: [^.]*\\."));
        return sentence.match(text.simplified()).captured(0);
    };
    const Read &plainReply = replies[QStringLiteral("Example HTML Response (plain)")];
    const Read &htmlReply = replies[QStringLiteral("Example HTML Response (HTML)")];
    EXPECT_FALSE(versions(plainReply.plain).isEmpty()) << plainReply.plain.toStdString();
    EXPECT_EQ(versions(htmlReply.plain), versions(plainReply.plain)) << "the HTML reply's plain part";
    EXPECT_EQ(versions(htmlReply.htmlText), versions(plainReply.plain)) << "the HTML reply's HTML part";
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ExamplesSentTest,
    ::testing::Values(ExampleScenario{"Filled", true, true, ExampleScenario::Widget},
                      ExampleScenario{"Empty", false, false, ExampleScenario::NoProduct},
                      ExampleScenario{"ProductByNameAlone", true, true, ExampleScenario::NameOnly}),
    [](const ::testing::TestParamInfo<ExampleScenario> &info) { return std::string(info.param.name); });

// ---- The examples as record files, into another user's database -----------------

namespace {
// A file as the records name it: its name and a digest of its bytes.
QString FileLine(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return QFileInfo(Path).fileName() + QStringLiteral(" (missing)");
    return QFileInfo(Path).fileName() + QLatin1Char('#') +
           QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}
} // namespace

// The new database of a user of a home of its own (a private data folder),
// so that the test can move to another home.
class ExamplesToAnotherHomeTest : public NewDatabaseExamplesTest {
protected:
    QTemporaryDir homes;
    QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");

    void SetUp() override
    {
        ASSERT_TRUE(homes.isValid());
        qputenv("XDG_DATA_HOME", (homes.path() + QStringLiteral("/first")).toUtf8());
        NewDatabaseExamplesTest::SetUp();
    }
    void TearDown() override
    {
        NewDatabaseExamplesTest::TearDown();
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    // The responses or quick texts by name, with every field an import
    // fills; an attachment or picture is its file's name and bytes. Files
    // receives every file they name.
    std::map<QString, QStringList> Records(int Kind, QStringList &Files)
    {
        Table &t = *ExportKindTable(Kind);
        std::map<QString, QStringList> records;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (int code : RecordFieldIndexes(Kind)) {
                const QString name = RecordKindFieldName(Kind, code);
                QString value = t.FieldByName(name).AsString();
                if (name == QLatin1String("Attachments")) {
                    QStringList files;
                    for (const QString &path : SplitLines(value)) {
                        Files << path;
                        files << FileLine(path);
                    }
                    value = files.join(QLatin1Char('|'));
                } else if (name == QLatin1String("HTMLBody")) {
                    for (const QString &source : ImageFiles(value)) {
                        Files << source;
                        value.replace(source, FileLine(source));
                    }
                }
                values << name + QLatin1Char('=') + value;
            }
            records[t.FieldByName(FieldNames::Name).AsString()] = values;
        }
        return records;
    }
};

// The examples exported as record files and imported into an empty database
// in another home (where the first user's files are not) arrive whole:
// every response and quick text, each attachment and picture taken from
// beside the record files and kept in the database folder. The progress
// names what is imported.
TEST_F(ExamplesToAnotherHomeTest, ExamplesTravelAsRecordFiles)
{
    QStringList ownFiles;
    const auto responses = Records(ikResponses, ownFiles);
    const auto quickTexts = Records(ikQuickText, ownFiles);
    ASSERT_EQ(responses.size(), 4u);
    ASSERT_EQ(quickTexts.size(), 11u);
    // The picture is both an attachment and embedded.
    ASSERT_GE(ownFiles.filter(QStringLiteral("Widget.gif")).size(), 3) << ownFiles.join('|').toStdString();
    const QString exported = homes.path() + QStringLiteral("/exported/");
    for (int kind : {ikResponses, ikQuickText})
        ASSERT_TRUE(ExportRecordsToFolder(kind, exported, true, fefRecordFile, false, true, false));

    // Another home: the first user's data folder is not there.
    dm.reset();
    ASSERT_TRUE(QDir(homes.path() + QStringLiteral("/first")).removeRecursively());
    qputenv("XDG_DATA_HOME", (homes.path() + QStringLiteral("/second")).toUtf8());
    const QString database = homes.path() + QStringLiteral("/second/db/");
    ASSERT_TRUE(QDir().mkpath(database));
    lifecycle.ExampleData = nullptr;
    dm = std::make_unique<DataModule>();
    dm->OpenDatabase(database, false);
    ASSERT_TRUE(dm->DatabaseOpen());
    ASSERT_EQ(RowCount(TableNames::QuickText), 0);
    prompter.clear();
    services.progressCaptions.clear();

    const std::map<int, QString> filters{{ikResponses, QStringLiteral("*.krs")}, {ikQuickText, QStringLiteral("*.kqt")}};
    for (const auto &[kind, filter] : filters) {
        FolderImport import;
        import.Kind = kind;
        import.Folder = exported;
        import.Filter = filter;
        import.IncludeSubfolders = true;
        import.DuplicateAction = 0;
        EXPECT_EQ(ImportFromFolder(import).Imported, kind == ikResponses ? 4 : 11);
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    QStringList arrivedFiles;
    EXPECT_EQ(Records(ikResponses, arrivedFiles), responses);
    EXPECT_EQ(Records(ikQuickText, arrivedFiles), quickTexts);
    EXPECT_EQ(arrivedFiles.size(), ownFiles.size());
    // Each is the import's own copy: the exported folder may go.
    for (const QString &file : arrivedFiles)
        EXPECT_TRUE(file.startsWith(database + QStringLiteral("Imported Files/"))) << file.toStdString();
    EXPECT_EQ(services.progressCaptions,
              (QStringList{QStringLiteral("Importing Responses"), QStringLiteral("Importing Quick Text")}));
}
