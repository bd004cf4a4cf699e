/*
 * Gives message tests a fixture that builds a fresh database in a temporary folder and takes it
 * down again afterwards. SetUp points the process-wide state (registry folder, data module host,
 * options, database path) at that folder, then creates the data module and opens the database.
 * TearDown destroys the module first and then puts that state back. Between the two, a test stores
 * messages through the helpers here and checks the result by counting rows, reading fields and
 * listing files.
 */
#pragma once
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestDataModuleHost.h"
#include "TestUtil.h"
#include "data/KDBUtils.h"
#include "data/QVdata.h"
#include "data/QVdataServices.h"
#include "data/uAttachmentGlobals.h"
#include "data/uMessageGlobals.h"
#include "platform/RegistryStore.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The data module over a new database in a temporary folder, with the
// record services bound, a scripted prompter and a captured debug log.
class MessageDbTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in the order of their declaration, so dir has to stay above services,
    // which takes its path.
    TestAppServices services{dir.path() + QStringLiteral("/settings")};
    ScriptedPrompter prompter;
    TestDataModuleHost host;
    // Copied while the fixture is constructed, before SetUp changes any option; TearDown writes
    // the copy back so that one test's options do not reach the next.
    LiveSettings savedOptions = Options();
    std::unique_ptr<TdmQV> dm;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry/"));
        DataModuleHost::setInstance(&host);
        host.defaultPath = dbFolder();
        QDir().mkpath(dbFolder());
        DatabasePath.clear();
        BulkOperationRunning = false;
        Options().DisableStatistics = false;
        Options().PendingMessageFolder.clear();
        dm = std::make_unique<TdmQV>();
        InstallRecordServices(*dm);
        dm->OpenDatabase(dbFolder(), false);
        ASSERT_TRUE(dm->DatabaseOpen());
        prompter.clear();
    }

    void TearDown() override
    {
        // The module goes first, while its host, the registry folder and the database files are
        // still there. The temporary folder lasts until the fixture's members are destroyed.
        dm.reset();
        DataModuleHost::setInstance(nullptr);
        RegistryStore::SetFolder(QString());
        DatabasePath.clear();
        Options() = savedOptions;
    }

    QString dbFolder() const { return dir.path() + QStringLiteral("/db/"); }
    QString attachFolder() const { return dbFolder() + QStringLiteral("Attach/"); }

    // A file of the user's, outside the database folder.
    QString userFile(const QString &name, const QByteArray &content)
    {
        const QString folder = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(folder);
        // Opening for writing truncates, so a second call with the same name replaces the first
        // file.
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return folder + name;
    }

    static TKMessage plainMessage(const QString &subject, const QString &body)
    {
        return MakeKMessage(subject, body, QString(), false, QStringLiteral("utf-8"), false);
    }
    static TSmtpAddress sender(const QString &address = QStringLiteral("ann@example.com"),
                               const QString &name = QStringLiteral("Ann Lee"))
    {
        return MakeSmtpAddress(address, name);
    }

    // Stores a plain Inbox message and leaves the Inbox on it.
    bool addInbox(const QString &subject, const QStringList &attachments = {}, bool read = false,
                  bool pending = false, const QString &body = QStringLiteral("Hello there"))
    {
        // The id follows from the subject: "Lunch" gives "id-Lunch", so two calls with the same
        // subject pass the same id.
        return AddMessageToInbox(QString(), {QStringLiteral("me@example.com")}, {}, QStringLiteral("X-Header: 1"), 7,
                                 read, pending, QStringLiteral("id-") + subject, true, attachments,
                                 plainMessage(subject, body), sender());
    }

    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        // The table and the condition become part of the SQL text as they stand; values belong in
        // params, which are bound.
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table
                             + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                         params, -1)
            .toInt();
    }

    static QString str(Table *t, const char *field) { return t->FieldByName(QLatin1String(field)).AsString(); }
    static int num(Table *t, const char *field) { return t->FieldByName(QLatin1String(field)).AsInteger(); }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
};
