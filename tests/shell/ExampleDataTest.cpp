#include "shell/ProgramDatabaseLifecycle.h"
#include "DataModuleFixture.h"
#include "ExampleFileWriter.h"
#include "data/DatabaseTables.h"
#include "fields/Personalization.h"
#include "fields/Responses.h"
#include "settings/SettingsFile.h"
#include "settings/LiveSettings.h"
#include "shell/ExampleData.h"
#include "shared/MailRecords.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
// no sentence left with holes.
TEST_F(NewDatabaseExamplesTest, TheProductResponseSpeaksOfAProductOnlyWhenOneIsKnown)
{
    // The program's own default values of the product fields.
    Options().DefaultFieldValues = QStringList{QStringLiteral("PRODUCT_NAME=our products"),
                                               QStringLiteral("PRODUCT_WEB_PAGE=%PROFILE_WEB_SITE%"),
                                               QStringLiteral("PRODUCT_LONG_WEB_PAGE=%PROFILE_LONG_WEB_SITE%")};
    const QStringList widget{Value(QStringLiteral("SELECT \"Index\" FROM Products WHERE Name='Widget'"))};
    ASSERT_FALSE(widget.first().isEmpty());
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "HTML" : "plain");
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
        EXPECT_TRUE(unknown.contains(html ? QStringLiteral("interest in <b>our products</b>.")
                                          : QStringLiteral("interest in our products.")))
            << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QStringLiteral("costs"))) << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QStringLiteral("read more"))) << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QStringLiteral("%"))) << unknown.toStdString();

        in.Products = &widget;
        QString known;
        PersonalizeText(body, in, nullptr, known);
        EXPECT_TRUE(known.contains(QStringLiteral("Widget costs $1.99.  You can read more about it")))
            << known.toStdString();
    }
}
