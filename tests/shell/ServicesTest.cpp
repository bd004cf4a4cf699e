#include "ShellFixture.h"
#include "platform/FormatSettings.h"
#include "mail/SendingModule.h"
#include "shell/AutomationTimers.h"
#include "shared/GeneralRoutines.h"
#include "respond/ui/CharsetMenu.h"
#include "shell/ui/SplashScreen.h"
#include "ScopedService.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>

namespace {
// The display name stays empty, so that a result depends on the address alone.
SmtpAddress Addr(const QString &address) { return MakeSmtpAddress(address, QString()); }

// Mail services that judge addresses by a fixed rule and count class checks.
class FakeMailServices : public MailServices {
public:
    // Installs the fake as the program's mail services while it is being constructed, so a test
    // only has to declare one ahead of the code that asks for it.
    ScopedService<MailServices> installed{&ProgramServices::mailServices, this};
    bool CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position) override
    {
        position = 0;
        errorCode = address.contains(QLatin1Char('.')) ? 0 : 5;
        return errorCode == 0;
    }
    QString GetEmailAddressErrorText(int errorCode) override
    {
        // Repeats the code in the text, which shows a caller's message came from here and with
        // which number.
        return QStringLiteral("syntax error %1").arg(errorCode);
    }
    // Only counts the call; the set-up wizard test reads the count to see that each run made the
    // check.
    void CheckMailRoads() override { ++classChecks; }
    bool MailSendModuleExists() const override { return false; }
    void CreateMailSendModule() override {}
    int classChecks = 0;
};
}

TEST_F(ShellTest, ShortAddressCheckAndExceptionTexts)
{
    Options().lbxExceptions = QStringList{QString(), QStringLiteral("spam"), QStringLiteral("Hotmial")};
    struct Case {
        const char *address;
        bool checkExceptions;
        bool valid;
        int code;
    };
    const Case cases[] = {
        {"a@b", false, true, 0},
        {"ann@example.com", true, true, 0},
        {"@example.com", false, false, 107},
        {"ann.example.com", false, false, 107},
        {"", false, false, 107},
        {"spam@example.com", true, false, 101},
        {"spam@example.com", false, true, 0},
        // The exception texts compare with case.
        {"ann@hotmial.com", true, true, 0},
        {"ann@Hotmial.com", true, false, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // Starts at a value no row expects, so a valid address passes only if the check really
        // writes 0.
        int code = -1;
        EXPECT_EQ(ValidEmailAddress(Addr(QString::fromLatin1(c.address)), false, c.checkExceptions, code), c.valid);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(ShellTest, FullAddressCheckUsesTheMailServicesSyntaxCheck)
{
    FakeMailServices mail;
    MainWindow &main = Window();
    int code = -1;
    EXPECT_TRUE(CheckEmailAddress(Addr(QStringLiteral("ann@example.com")), true, false, code));
    // The address has an "@" and a name, so its refusal comes from the fake's rule: no dot, code
    // 5, which must reach the caller unchanged.
    EXPECT_FALSE(CheckEmailAddress(Addr(QStringLiteral("ann@localhost")), true, false, code));
    EXPECT_EQ(code, 5);
    // Code 5 is looked up in the mail services, but 101 and 107 keep the program's own texts even
    // with the fake installed, which would have answered "syntax error 101".
    EXPECT_EQ(main.Host().GetEmailErrorCode(5), QStringLiteral("syntax error 5"));
    EXPECT_EQ(main.Host().GetEmailErrorCode(101),
              QStringLiteral("E-mail address contains Exception text as specified in Options"));
    EXPECT_EQ(main.Host().GetEmailErrorCode(107), QStringLiteral("A valid e-mail address was not specified"));
}

TEST_F(ShellTest, WildcardEntriesAreJudgedAsAnAddressAtTheDomain)
{
    Options().lbxExceptions.clear();
    EXPECT_TRUE(CheckWildcardEmailAddress(Addr(QStringLiteral("*@example.com")), false, false));
    EXPECT_TRUE(CheckWildcardEmailAddress(Addr(QStringLiteral("**@example.com")), false, false));
    // Every leading star gives way to one "OK".
    Options().lbxExceptions = QStringList{QStringLiteral("OK@")};
    // "**@example.com" does not itself contain "OK@", so this refusal shows that the exceptions
    // are compared after the stars are replaced.
    EXPECT_FALSE(CheckWildcardEmailAddress(Addr(QStringLiteral("**@example.com")), false, true));
    // A lone star leaves a text without "@", which fails though the exceptions are not asked for.
    EXPECT_FALSE(CheckWildcardEmailAddress(Addr(QStringLiteral("*")), false, false));
}

TEST_F(ShellTest, XMailerTextFollowsTheSetting)
{
    MainWindow &main = Window();
    // Taken from the program itself, so the expected texts stay right when the version changes.
    const QString version = GetAppVersionText();
    struct Case {
        const char *setting;
        QString expected;
    };
    // "-" and "< none >" turn the text off, whereas an empty setting means the program's name and
    // version. The placeholder is replaced wherever it stands and in either case. The last row
    // shows the program's name returning with its capitals when the setting has it in lower case.
    const Case cases[] = {
        {"-", QString()},
        {"< none >", QString()},
        {"oe", QStringLiteral("Microsoft Outlook Express 6.00.2800.1409")},
        {"Sent by %version% (%VERSION%)", QStringLiteral("Sent by ") + version + QStringLiteral(" (") + version +
                                              QLatin1Char(')')},
        {"My Mailer", QStringLiteral("My Mailer")},
        {"", QStringLiteral("Vandor Relay ") + version},
        {"vandor relay %version%", QStringLiteral("Vandor Relay ") + version},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        // Changed while the same window lives on, so the text has to be worked out from the
        // setting at each call.
        Options().SMTPXMailerApp = QString::fromLatin1(c.setting);
        EXPECT_EQ(main.Host().XMailerText(), c.expected);
    }
}

TEST_F(ShellTest, CountryIsGuessedFromTheTopLevelDomain)
{
    Window();
    // Only the part after the last dot counts, in either case: "shop.co.uk" is judged by "uk". A
    // general domain such as "com", an address without a dot and an empty one all give an empty
    // name.
    EXPECT_EQ(GuessCountry(QStringLiteral("ann@shop.co.uk")), QStringLiteral("United Kingdom"));
    EXPECT_EQ(GuessCountry(QStringLiteral("ann@example.DE")), QStringLiteral("Germany"));
    EXPECT_EQ(GuessCountry(QStringLiteral("ann@example.com")), QString());
    EXPECT_EQ(GuessCountry(QStringLiteral("ann@localhost")), QString());
    EXPECT_EQ(GuessCountry(QString()), QString());
}

TEST_F(ShellTest, HelpTopicsShowLocalPagesAndAMissingPageIsReported)
{
    Window();
    const QString folder = GetHelpFolder();

    // No topic means the welcome page.
    ShowHelpTopic(QString());
    ShowHelpTopic(QStringLiteral("index26.htm"));
    ShowHelpTopic(QStringLiteral("index26.htm#Attachment"));
    // Stops the test here if a page is absent, since the at() calls below need all three.
    ASSERT_EQ(helpPages.size(), 3);
    EXPECT_EQ(helpPages.at(0), QUrl::fromLocalFile(folder + QStringLiteral("Welcome.html")));
    EXPECT_EQ(helpPages.at(1), QUrl::fromLocalFile(folder + QStringLiteral("index26.htm")));
    // The part after "#" must become the URL's fragment; left in the path, it would make the
    // program look for a file of that name.
    EXPECT_EQ(helpPages.at(2).fragment(), QStringLiteral("Attachment"));
    EXPECT_TRUE(QFileInfo(helpPages.at(1).toLocalFile()).isFile());
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The help shows inside the program: nothing goes to the desktop.
    EXPECT_TRUE(openedUrls.isEmpty());

    ShowHelpTopic(QStringLiteral("index99.htm"));
    // Still the three pages from before: a missing topic is reported in place of being shown.
    EXPECT_EQ(helpPages.size(), 3);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The help file, ") + folder +
                                               QStringLiteral("index99.htm, cannot be found.  Please reinstall "
                                                              "Vandor Relay.")});
    EXPECT_EQ(prompter.calls().last().kind, MsgKind::Warning);
}

TEST_F(ShellTest, CharsetMenuListsTheFileAndTicksTheCurrentCharset)
{
    MainWindow &main = Window();
    const QString program = TempPath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/resources")));
    // Each line is a caption, "#" and a charset. The sample also has a separator, a blank line, a
    // line without "#", which stays as an entry, and one without a caption, which is left out:
    // seven lines become five actions.
    ASSERT_TRUE(WriteTextFile(program + QStringLiteral("/resources/charsets.ddt"),
                              QStringLiteral("Default#\r\n-\r\n\r\nWestern European#iso-8859-1\r\nNoHash\r\n"
                                             "#hidden\r\nUnicode#utf-8\r\n")));
    // The charset file is looked for below the program folder, so this must precede the first
    // build. TearDown sets the folder back.
    Folders::SetProgramFolder(program);

    struct Case {
        const char *current;
        QString ticked;
    };
    // Charsets compare with case, so "ISO-8859-1" ticks nothing. An empty charset and "unicode"
    // both tick Default, the latter not the entry captioned Unicode, whose charset is utf-8. An
    // entry without "#" is found by its caption.
    const Case cases[] = {
        {"iso-8859-1", QStringLiteral("Western European")},
        {"ISO-8859-1", QString()},
        {"", QStringLiteral("Default")},
        {"unicode", QStringLiteral("Default")},
        {"NoHash", QStringLiteral("NoHash")},
    };
    // One menu serves all rows, so the caption check also proves that a build removes the entries
    // of the one before.
    QMenu menu;
    QStringList clicked;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        BuildCharsetMenu(&menu, QString::fromLatin1(c.current),
                              [&clicked](QAction *item) { clicked << item->statusTip(); }, &main);
        QStringList captions;
        QStringList ticked;
        for (QAction *a : menu.actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->isChecked())
                ticked << a->text();
        }
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Default"), QStringLiteral("-"),
                                         QStringLiteral("Western European"), QStringLiteral("NoHash"),
                                         QStringLiteral("Unicode")}));
        EXPECT_EQ(ticked, c.ticked.isEmpty() ? QStringList() : QStringList{c.ticked});
    }
    // The separator is an action too, which puts Western European at index 2. A single click is
    // expected although the menu was built once per row.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(clicked, QStringList{QStringLiteral("iso-8859-1")});

    // A file that cannot be read leaves the one default entry.
    QFile::remove(program + QStringLiteral("/resources/charsets.ddt"));
    // A folder in the file's place exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/resources/charsets.ddt")));
    BuildCharsetMenu(&menu, QString(), nullptr, nullptr);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Default"));
    EXPECT_TRUE(menu.actions().first()->isChecked());
}

TEST_F(ShellTest, BuiltInCharsetListIsUsedWithoutAResourcesFolder)
{
    Window();
    // This folder is never created, so there is no charset file to find in it.
    Folders::SetProgramFolder(TempPath(QStringLiteral("bare")));
    QMenu menu;
    BuildCharsetMenu(&menu, QStringLiteral("utf-8"), nullptr, nullptr);
    EXPECT_GT(menu.actions().size(), 10);
    QStringList ticked;
    for (QAction *a : menu.actions())
        if (a->isChecked())
            ticked << a->statusTip();
    EXPECT_EQ(ticked, QStringList{QStringLiteral("utf-8")});
}

TEST_F(ShellTest, OverwriteIsConfirmedOnlyForAnExistingFile)
{
    Window();
    const QString file = TempPath(QStringLiteral("export.csv"));
    // With no file there yet, the answer is yes without a question.
    EXPECT_TRUE(CheckOverwriteFile(file));
    EXPECT_TRUE(prompter.messages().isEmpty());

    ASSERT_TRUE(WriteTextFile(file, QStringLiteral("a,b")));
    // The answer has to be lined up before the call that asks for it.
    prompter.answer(mrNo);
    EXPECT_FALSE(CheckOverwriteFile(file));
    prompter.answer(mrYes);
    EXPECT_TRUE(CheckOverwriteFile(file));
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("Are you sure you want to overwrite the file, ") + file + QLatin1Char('?'));
}

TEST_F(ShellTest, ContactDateColumnsShortenToTheDateOrHideNoDate)
{
    MainWindow &main = Window();
    const QFontMetrics metrics(main.font());
    const QString full = QStringLiteral("1/15/2024 3:04:05 PM");
    struct Case {
        QString text;
        int width;
        QString expected;
    };
    // At 20 pixels the full text does not fit and loses its time. 12/30/1899 is day zero of serial
    // dates and stands for no date, so it empties even with ample room. Text that is no date stays
    // whole however narrow the column.
    const Case cases[] = {
        {full, 1000, full},
        {full, 20, QStringLiteral("1/15/2024")},
        {QStringLiteral("12/30/1899"), 1000, QString()},
        {QStringLiteral("not a date"), 5, QStringLiteral("not a date")},
        {QString(), 5, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A copy, because the call rewrites the text it is given.
        QString text = c.text;
        GetDateFieldText(c.width, metrics, text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ShellTest, MailSendModuleIsCreatedOnce)
{
    // The module is a global, so one left from earlier would make the first call below find it and
    // create nothing.
    FreeMailSendModule();
    Window();
    EnableLog();
    EnsureSendingModule();
    SendingModule *first = theSendingModule;
    ASSERT_NE(first, nullptr);
    EnsureSendingModule();
    EXPECT_EQ(theSendingModule, first);
    const QStringList log = LogLines();
    // The first three lines were logged before the part under test. The second call leaves only
    // its "start" line, since it returns as soon as it finds the module.
    EXPECT_EQ(log.mid(3), (QStringList{QStringLiteral("[CreatedmMailSend] start"),
                                       QStringLiteral("[CreatedmMailSend] Created dmMailSend"),
                                       QStringLiteral("[CreatedmMailSend] end"),
                                       QStringLiteral("[CreatedmMailSend] start")}));
}

TEST_F(ShellTest, SetUpWizardResultsOpenTheImportWizard)
{
    FakeMailServices mail;
    RecordingImport import;
    ScopedService installedImport(&ProgramServices::importWizard, &import);
    ScriptedResponseWindows responseWindows;
    MainWindow &main = Window();
    // The first run of the wizard has to remove the splash screen and reset this pointer, which is
    // checked below.
    theSplashScreen = new SplashScreen;

    struct Case {
        int result;
        int imports;
    };
    SetUpWizardResult next;
    // File and folder are both filled in throughout, so each import must pick the one its result
    // calls for and leave the other empty.
    next.edtImportQTFromFile = QStringLiteral("/home/ann/snippets.kqt");
    next.edtImportQTFromFolder = QStringLiteral("/home/ann/texts");
    next.chkImportQTSubfolders = true;
    QList<bool> firstRuns;
    // Replaces the quiet wizard that Window() puts in, so it must come after that call. Capturing
    // by reference lets later changes to the result reach the next run.
    main.RunSetUpWizardDialog = [&next, &firstRuns](bool firstRun) {
        firstRuns << firstRun;
        return next;
    };

    next.modalResult = 1; // OK without an import
    main.RunSetUpWizard(true);
    EXPECT_EQ(theSplashScreen, nullptr);
    EXPECT_TRUE(import.presets.isEmpty());

    next.modalResult = SetUpWizardResult::ImportQuickTextFile;
    main.RunSetUpWizard(false);
    next.modalResult = SetUpWizardResult::ImportQuickTextFolder;
    main.RunSetUpWizard(false);
    EXPECT_EQ(firstRuns, (QList<bool>{true, false, false}));
    // One check per run, including the run that imported nothing.
    EXPECT_EQ(mail.classChecks, 3);
    ASSERT_EQ(import.presets.size(), 2);
    EXPECT_EQ(import.presets.at(0).sourceFile, QStringLiteral("/home/ann/snippets.kqt"));
    EXPECT_TRUE(import.presets.at(0).sourceFolder.isEmpty());
    EXPECT_EQ(import.presets.at(1).sourceFolder, QStringLiteral("/home/ann/texts"));
    EXPECT_TRUE(import.presets.at(1).includeSubfolders);
    EXPECT_TRUE(import.presets.at(1).sourceFile.isEmpty());
    // After each import of quick texts their list shows.
    EXPECT_EQ(responseWindows.listEditorPages, (QList<int>{1, 1}));
}

TEST_F(ShellTest, AFileDroppedOnTheWindowOpensTheImportWizard)
{
    RecordingImport import;
    ScopedService installedImport(&ProgramServices::importWizard, &import);
    ScriptedResponseWindows responseWindows;
    MainWindow &main = Window();
    const auto local = [](const char *path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
    struct Case {
        const char *name;
        QList<QUrl> urls;
        QString imported; // empty: no import
    };
    // The first local file decides alone: web links before it are skipped, but when it is
    // "notes.txt" the importable "two.csv" after it is not tried. Relative paths are resolved
    // against the current folder.
    const QList<Case> cases = {
        {"the first local file only", {QUrl(QStringLiteral("https://example.com/x.csv")), local("/tmp/one.csv"),
                                       local("/tmp/two.csv")}, QStringLiteral("/tmp/one.csv")},
        {"a relative path made absolute", {local("lists/three.csv")},
         QDir::current().absoluteFilePath(QStringLiteral("lists/three.csv"))},
        {"a first file that is not importable", {local("/tmp/notes.txt"), local("/tmp/two.csv")}, QString()},
        {"no local file", {QUrl(QStringLiteral("https://example.com/x.csv"))}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        import.presets.clear();
        // The drag and drop events keep only a pointer to this data, so it has to outlive both.
        QMimeData data;
        data.setUrls(c.urls);
        // A drop comes after the drag entered the window.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main, &drop);
        // The drop is accepted in every row, even when nothing in it can be imported.
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_TRUE(main.acceptDrops()) << "the window takes drops again";
        if (c.imported.isEmpty()) {
            EXPECT_TRUE(import.presets.isEmpty());
            continue;
        }
        ASSERT_EQ(import.presets.size(), 1);
        EXPECT_EQ(import.presets.at(0).sourceFile, c.imported);
        // The wizard is told to begin from the dropped file.
        EXPECT_TRUE(import.presets.at(0).startFromSource);
    }
}
