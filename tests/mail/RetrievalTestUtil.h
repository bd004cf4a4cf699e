#pragma once
#include "DataModuleFixture.h"
#include "MailTestServers.h"
#include "RecordingDesktop.h"
#include "ScopedService.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "mail/RetrievalRun.h"
#include "mail/ui/RetrievalDialog.h"
#include "platform/Pop3Client.h"
#include "platform/RegistryStore.h"
#include "RecordingRetrievalShell.h"
#include "ScopedService.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A database in a temporary folder, the retrieval settings for a POP3
// account on 127.0.0.1, a captured debug log, a scripted prompter and the
// application titles the retrieval window sets. Temporary files go to a
// folder of the test's own.
class RetrievalTest : public DataModuleFixture {
protected:
    RecordingRetrievalShell shell;
    // The beep of a run that ends, heard by no one.
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop{&ProgramServices::desktop, &desktop};
    QStringList &titles = shell.Titles;
    int &titleResets = shell.TitleResets;
    int &progressHides = shell.ProgressHides;
    std::unique_ptr<ScopedService<RetrievalShellHooks>> shellInstalled;
    QByteArray savedTmpDir;
    QByteArray savedCacheHome;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedTmpDir = qgetenv("TMPDIR");
        savedCacheHome = qgetenv("XDG_CACHE_HOME");
        // The program's temporary folder lies in the user's cache folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
        QDir().mkpath(tempFolder());
        qputenv("TMPDIR", QFile::encodeName(tempFolder()));
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;

        Options().RetrieveMethod = RetrievalMethod::Pop3;
        Options().DebugLogging = true;
        Options().ChokeDownload = 0;
        Options().POPMaxMessageSize = 0;
        Options().POPShowConnectionErrors = true;
        Options().PendingMessageFolder.clear();
        Options().MessageRetrievalFolder.clear();
        Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), QStringLiteral("alice"),
                                                    QStringLiteral("secret"), false, 110);

        shellInstalled = std::make_unique<ScopedService<RetrievalShellHooks>>(&ProgramServices::retrievalShell, &shell);
        // The time-outs bound a hang only; a test of a stalled server sets its own.
        Pop3Client::SetDefaultTimeouts(30000, 60000);
        prompter.clear();
    }

    void TearDown() override
    {
        DataModuleFixture::TearDown();
        shellInstalled.reset();
        Pop3Client::SetDefaultTimeouts(30000, 60000);
        Pop3Client::SetDefaultAdditionalCaCertificates({});
        RetrievalRun::SetStoreGroup(RetrievalRun::DefaultGroupMessages, RetrievalRun::DefaultGroupMs);
        qputenv("XDG_CACHE_HOME", savedCacheHome);
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
    }

    QString tempFolder() const { return dir.path() + QStringLiteral("/cache/Orvelt/Vandor Relay/Temp"); }

    // The crash tests: the database's files in a folder, a copy of them in
    // Image (as a crash at that moment leaves them), and the database opened
    // again from such a copy.
    static QStringList databaseFiles(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("vdr_data.db*")}, QDir::Files);
    }
    bool takeDatabaseImage(const QString &image)
    {
        bool taken = true;
        for (const QString &name : databaseFiles(dbFolder()))
            taken = QFile::copy(dbFolder() + name, image + name) && taken;
        return taken;
    }
    void reopenFromImage(const QString &image)
    {
        dm->CloseDatabase();
        for (const QString &name : databaseFiles(dbFolder()))
            ASSERT_TRUE(QFile::remove(dbFolder() + name));
        for (const QString &name : databaseFiles(image))
            ASSERT_TRUE(QFile::copy(image + name, dbFolder() + name));
        dm->OpenDatabase(dbFolder(), false);
        ASSERT_TRUE(dm->DatabaseOpen());
    }

    void UsePort(quint16 port, bool tls = false)
    {
        Options().PopServer.Port = port;
        Options().PopServer.UseSSL = tls;
    }

    // The account's server holds M1, M2 and M3, and takes commands ahead
    // (PIPELINING) or not.
    void ServeThreeMessages(ScriptedPop3Server &server, bool pipelining)
    {
        server.OfferPipelining(pipelining);
        server.Messages = {SimpleMessage(QStringLiteral("M1")), SimpleMessage(QStringLiteral("M2")),
                           SimpleMessage(QStringLiteral("M3"))};
        UsePort(server.Port());
    }

    static QByteArray Fixture(const char *name)
    {
        QFile f(TestDataPath(QStringLiteral("mail/") + QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    static QByteArray SimpleMessage(const QString &subject, const QString &from = QStringLiteral("ann@example.com"),
                                    const QString &body = QStringLiteral("Hello"))
    {
        return (QStringLiteral("From: ") + from + QStringLiteral("\r\nTo: help@shop.example\r\nSubject: ") + subject +
                QStringLiteral("\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\n") + body + QStringLiteral("\r\n"))
            .toUtf8();
    }

    int inboxCount() { return dm->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox"), {}, -1).toInt(); }

    QStringList inboxSubjects()
    {
        QStringList list;
        Table *t = dm->tblInbox;
        t->Refresh();
        for (t->First(); !t->Eof(); t->Next())
            list << t->FieldByName(QStringLiteral("Subject")).AsString();
        list.sort();
        return list;
    }

    // Makes the Inbox record with that subject current.
    bool locate(const QString &subject)
    {
        dm->tblInbox->Refresh();
        return LocateFieldString(*dm->tblInbox, QStringLiteral("Subject"), subject, false);
    }
    QString field(const char *name) { return dm->tblInbox->FieldByName(QLatin1String(name)).AsString(); }
    int intField(const char *name) { return dm->tblInbox->FieldByName(QLatin1String(name)).AsInteger(); }

    // The stored files of the current record's attachment set, as "name" or
    // "CID:id name".
    QStringList storedAttachments()
    {
        QStringList files;
        QStringList images;
        ReadAttachmentSet(intField("AttachmentSetIndex"), files, &images);
        QStringList out;
        for (const QString &f : files)
            out << QFileInfo(f).fileName();
        for (const QString &i : images)
            out << QStringLiteral("CID ") + QFileInfo(i).fileName();
        return out;
    }

    int addProfile(const QString &name, int priority, bool active, const QString &rules)
    {
        Table *t = dm->tblProfiles;
        t->Append();
        t->FieldByName(QStringLiteral("Name")).SetAsString(name);
        t->FieldByName(QStringLiteral("Priority")).SetAsInteger(priority);
        t->FieldByName(QStringLiteral("Active")).SetAsBoolean(active);
        t->FieldByName(QStringLiteral("Rules")).SetAsString(rules);
        t->Post();
        return int(t->CurrentKey());
    }

    QStringList tempFilesLeft() const
    {
        QStringList left;
        QDir root(tempFolder());
        for (const QString &entry : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            left << entry;
        return left;
    }
};
