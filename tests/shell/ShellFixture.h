#pragma once
#include "ScopedService.h"
#include "ScriptedDatabaseLifecycle.h"
#include "RecordingDesktop.h"
#include "RecordingHelpViewer.h"
#include "RecordingImport.h"
#include "ScriptedResponseWindows.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/LogFile.h"
#include "settings/LiveSettings.h"
#include "shell/ProgramDatabaseLifecycle.h"
#include "shell/ui/MainWindow.h"
#include "settings/SubsystemServices.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// A private home for each test: per-user data folder, registry store, scripted
// message boxes, and recorded browser openings, beeps and help pages.
class ShellTest : public ::testing::Test {
protected:
    // The program's list files and Bayes cache, but no example data in the
    // new database: the tests add their own rows.
    ProgramDatabaseLifecycle programLifecycle;
    ScriptedDatabaseLifecycle lifecycle;
    ScopedService<DatabaseLifecycle> lifecycleService{&ProgramServices::databaseLifecycle, &lifecycle};

    ShellTest()
    {
        lifecycle.LoadLists = [this](const QString &folder) { programLifecycle.LoadCustomFieldLists(folder); };
        lifecycle.SaveLists = [this](const QString &folder) { programLifecycle.SaveCustomFieldLists(folder); };
        lifecycle.FreeBayes = [this] { programLifecycle.FreeAllBayesDBs(); };
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        RegistryStore::SetFolder(m_dir.path() + QStringLiteral("/registry"));
        Options() = LiveSettings();
        TrayTransition = false;
        ExitRequested = false;
    }

    void TearDown() override
    {
        window.reset();
        ShutDown(objects);
        Folders::SetProgramFolder(QString());
        RegistryStore::SetFolder(QString());
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QString TempPath(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QString UserFolder() { return Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)); }

    // The main window runs the real set-up wizard only where a test asks for
    // it (realSetUpWizard); elsewhere the wizard closes at once, as Cancel.
    bool realSetUpWizard = false;
    static void QuietSetUpWizard(MainWindow &main)
    {
        main.RunSetUpWizardDialog = [](bool) { return SetUpWizardResult(); };
    }

    void Start(const QStringList &params = QStringList(), const MainWindowFactory &factory = MainWindowFactory())
    {
        const MainWindowFactory make = [this, factory](const QStringList &p) {
            MainWindow *main = factory ? factory(p) : new MainWindow(p);
            if (!realSetUpWizard)
                QuietSetUpWizard(*main);
            return main;
        };
        objects = StartUp(params, make);
    }

    // A main window without the rest of a start-up (no database).
    MainWindow &Window()
    {
        if (!window) {
            window = std::make_unique<MainWindow>();
            QuietSetUpWizard(*window);
            window->FormCreate();
        }
        return *window;
    }
    MainWindow &Main() { return objects.theMainWindow ? *objects.theMainWindow : Window(); }

    // Switches the debug log on (with a heading) for the rest of the test.
    void EnableLog() { Main().Host().Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay test")); }

    // The debug log's lines so far, without their seconds prefix.
    QStringList LogLines()
    {
        LogFile *log = &Main().Host().DebugLog();
        log->Flush();
        QString text;
        ReadTextFile(log->Filename(), text);
        QStringList lines = SplitLines(text);
        static const QRegularExpression prefix(QStringLiteral("^\\d+: "));
        for (QString &line : lines)
            line.remove(prefix);
        return lines;
    }

    static QByteArray FileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    ScriptedPrompter prompter;
    StartUpObjects objects;
    std::unique_ptr<MainWindow> window;
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop{&ProgramServices::desktop, &desktop};
    QList<QUrl> &openedUrls = desktop.openedUrls;
    QList<int> &beeps = desktop.beeps;
    RecordingHelpViewer help;
    ScopedService<HelpViewer> installedHelp{&ProgramServices::helpViewer, &help};
    QList<QUrl> &helpPages = help.pages;
};

// A message as a test adds it to a message table (Inbox, Outbox, History).
struct MessageRow {
    MessageRow(const QString &sender, const QString &subject, int status = 0, SerialDateTime date = 0, SerialDateTime due = 0,
               const QString &to = QString())
        : sender(sender), subject(subject), status(status), date(date), due(due), to(to)
    {
    }
    QString sender;
    QString subject;
    int status;
    SerialDateTime date;   // 0: now
    SerialDateTime due;    // 0: none
    QString to;
    QString senderName;    // set when not empty
    QString body;          // the body and its plain text, when not empty
};

// A started program with a database (a copy of its own), its main window in
// the view it starts in (as its first showing sets it up), driven through its
// menus, toolbar and keys; rows are added through the tables.
class StartedProgramTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start({QStringLiteral("/NEW")});
        ASSERT_TRUE(objects.ok);
        ASSERT_TRUE(theDataModule && theDataModule->DatabaseOpen());
        W().ShowCurrentMode(true);
        prompter.clear();
    }
    MainWindow &W() { return *objects.theMainWindow; }

    static void AddMessage(Table *table, const MessageRow &row, const QString &extraField = QString(), int extra = 0)
    {
        namespace M = FieldNames::Message;
        table->Append();
        table->FieldByName(M::SenderEmail).SetAsString(row.sender);
        table->FieldByName(M::Subject).SetAsString(row.subject);
        table->FieldByName(M::Date).SetAsDateTime(row.date ? row.date : Now());
        table->FieldByName(M::ToRecipients).SetAsString(row.to);
        if (!row.senderName.isEmpty())
            table->FieldByName(M::SenderFullName).SetAsString(row.senderName);
        if (!row.body.isEmpty()) {
            table->FieldByName(M::Body).SetAsString(row.body);
            table->FieldByName(M::PlainTextBody).SetAsString(row.body);
        }
        if (table->FindField(FieldNames::Inbox::Status).IsValid())
            table->FieldByName(FieldNames::Inbox::Status).SetAsInteger(row.status);
        if (row.due != 0)
            table->FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(row.due);
        if (!extraField.isEmpty())
            table->FieldByName(extraField).SetAsInteger(extra);
        table->Post();
    }
};
