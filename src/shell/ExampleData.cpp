/*
 * Fills a new database with sample content through the import and save routines of other units.
 * Responses and quick texts come from files in the example folder, while the contact, the welcome
 * message and the product are put together in code. A missing file is skipped, and an exception
 * from an import or a save is logged and goes no further, so one bad item does not keep the others
 * out. The Create functions do not use each other's results.
 */
#include "shell/ExampleData.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "exchange/RecordFiles.h"
#include "fields/FieldCatalogue.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/Products.h"
#include "settings/MainServices.h"
#include "shared/HtmlText.h"
#include "shared/PostalAddress.h"
#include <QFileInfo>

namespace {
const QString MakerWebSite = QStringLiteral("https://www.orvelt.com/");
const QString MakerSalesAddress = QStringLiteral("sales@orvelt.com");
// Takes the place of the welcome message's recipient when no default sender address is set.
const QString ExampleEvaluator = QStringLiteral("evaluator@example.com");

// Returns as a value what ReadTextFile stores through its parameter, so that the text can stand
// inside an expression, as in the choice of the plain-text part below.
QString ReadFileText(const QString &path)
{
    QString text;
    ReadTextFile(path, text);
    return text;
}
} // namespace

// Callers append file names with no separator in between, so the path has to end with one.
QString ExampleFolder() { return GetExampleFolder(); }

bool CreateExampleResponses()
{
    // Cleared ahead of the imports, and therefore also when none of the files can be imported.
    if (theDataModule)
        theDataModule->DefaultResponseName.clear();
    const char *files[] = {"DefaultResponse.krs", "ExHTMLResponse.krs", "ExWebFormResponse.krs",
                           "ExProductResponse.krs"};
    bool first = false;
    const QString folder = ExampleFolder();
    for (int i = 0; i < 4; ++i) {
        const QString file = folder + QString::fromLatin1(files[i]);
        bool added = false;
        // The flag stays false both for a missing file and for an import that throws. The try sits
        // inside the loop so that the next file still gets its turn.
        try {
            added = QFileInfo::exists(file) && ImportResponseFile(file, 0);
        } catch (const std::exception &e) {
            LogError(Routine("CreateExampleResponses"), e);
        }
        // Only the file at index 0 decides the result; how the other three fared does not reach
        // the caller.
        if (i == 0)
            first = added;
    }
    return first;
}

void CreateExampleQuickTexts()
{
    const char *files[] = {"ExPlainQT.kqt",   "ExHTMLQT.kqt",    "ExWithFilesQT.kqt",     "ExFileQT.kqt",
                           "ExEmbedImageQT.kqt", "ExCompanyQT.kqt", "ExProductQT.kqt", "ExReadFromFileQT.kqt",
                           "ExAdvancedQT.kqt", "ExDateQT.kqt"};
    auto import = [](const QString &file) {
        try {
            if (QFileInfo::exists(file))
                ImportQuickTextFile(file, 0);
        } catch (const std::exception &e) {
            LogError(Routine("CreateExampleQuickTexts"), e);
        }
    };
    const QString folder = ExampleFolder();
    for (const char *name : files)
        import(folder + QString::fromLatin1(name));
    const QString allFields = folder + QStringLiteral("ExAllFieldsQT.kqt");
    if (!QFileInfo::exists(allFields))
        return;
    // Both listings are written beside the record file under its base name, .html first. The &&
    // stops at a failure, so without the .html listing the .txt one is not attempted and the quick
    // text is not imported.
    const QString base = folder + QStringLiteral("ExAllFieldsQT");
    if (BuildAvailableFieldsList(base + QStringLiteral(".html"), true) &&
        BuildAvailableFieldsList(base + QStringLiteral(".txt"), false))
        import(allFields);
}

void CreateExampleRecords(bool SkipWelcome)
{
    const Routine routine("CreateExampleRecords");
    // Contact, message and product each have their own try, so a failure in one is logged and the
    // next is still created.
    try {
        const QStringList custom{QStringLiteral("Gender=Male"), QStringLiteral("Web Site=") + MakerWebSite};
        const PostalAddress postal = MakeVdrAddress(QStringLiteral("John"), QStringLiteral("Example"),
                                                  QStringLiteral("Orvelt Software"), QString(),
                                                  QStringLiteral("United States"), QString(), QString(), QString());
        ProcessSubscribe(MakeSmtpAddress(QStringLiteral("john.example@example.com"), QStringLiteral("John Example")),
                         SmtpAddress(), SmtpAddress(), postal, QString(), &custom, true, false, false);
    } catch (const std::exception &e) {
        LogError(routine, e);
    }

    const QString page = GetHelpFolder() + QStringLiteral("Welcome.html");
    if (!SkipWelcome && QFileInfo::exists(page)) {
        try {
            OutgoingMessage message;
            message.Subject = WelcomeMessageSubject;
            message.Body = ReadFileText(page);
            const QString textFile = GetHelpFolder() + QStringLiteral("Welcome.txt");
            // Without Welcome.txt the visible text of the HTML page becomes the plain-text part.
            message.PlainTextBody =
                QFileInfo::exists(textFile) ? ReadFileText(textFile) : HtmlVisibleText(message.Body);
            message.HTMLFormat = true;
            SmtpAddress recipient;
            GetDefaultSenderAddress(recipient);
            if (recipient.Address.isEmpty())
                recipient = MakeSmtpAddress(ExampleEvaluator, QString());
            const SmtpAddress sender = MakeSmtpAddress(MakerSalesAddress, QStringLiteral("Orvelt Software"));
            AddMessageToInbox({.DateText = DateTimeToStr(Now()),
                               .To = QStringList{FormatNameAddress(recipient.Address, recipient.Name)},
                               .Profile = -1,
                               .CopyAttachments = true,
                               .Message = message,
                               .Sender = sender});
        } catch (const std::exception &e) {
            LogError(routine, e);
        }
    }

    try {
        // A negative index means that no product has this name, so a repeated call does not add a
        // second Widget.
        if (GetProductIndex(QStringLiteral("Widget")) < 0) {
            const QString image = ExampleFolder() + QStringLiteral("Widget.gif");
            const QStringList searchAs{QStringLiteral("Widget"), QStringLiteral("wdg (our product code)"),
                                       QStringLiteral("widgit (a common misspelling)")};
            const QStringList custom{QStringLiteral("Price=$1.99")};
            SaveProduct(true, -1, QStringLiteral("Widget"), false, &custom, &searchAs,
                        QFileInfo::exists(image) ? image : QString(), MakerWebSite,
                        QStringLiteral("Widget is an example product for Vandor Relay.  Specifying products in Vandor "
                                       "Relay allows you to quickly find the most accurate responses for your "
                                       "messages"));
        }
    } catch (const std::exception &e) {
        LogError(routine, e);
    }
}

