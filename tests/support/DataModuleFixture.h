#pragma once
// The data module over a new database in a temporary folder, with the test's
// debug log, scripted prompter and main-window stand-in, the registry in the
// same folder, and the live settings restored afterwards. Folders add their
// own extras in a thin subclass: BeforeOpen() runs between creating the data
// module and opening its database, OpenModule() opens it.

#include "ScopedService.h"
#include "ScriptedDatabaseLifecycle.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestDataModuleHost.h"
#include "TestUtil.h"
#include "data/DataModule.h"
#include "platform/RegistryStore.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

class DataModuleFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestAppServices services{dir.path() + QStringLiteral("/settings/")};
    ScriptedPrompter prompter;
    TestDataModuleHost host;
    // No example data, list files or Bayes cache unless a folder asks for them.
    ScriptedDatabaseLifecycle lifecycle;
    ScopedService<DatabaseLifecycle> lifecycleService{&ProgramServices::databaseLifecycle, &lifecycle};
    LiveSettings savedOptions = Options();
    std::unique_ptr<DataModule> dm;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry/"));
        host.defaultPath = dbFolder();
        QDir().mkpath(dbFolder());
        DatabasePath.clear();
        BulkOperationRunning = false;
        dm = std::make_unique<DataModule>();
        BeforeOpen();
        OpenModule();
        ASSERT_TRUE(dm->DatabaseOpen());
        ASSERT_EQ(theDataModule, dm.get());
        prompter.clear();
    }

    void TearDown() override
    {
        dm.reset();
        RegistryStore::SetFolder(QString());
        DatabasePath.clear();
        Options() = savedOptions;
    }

    virtual void BeforeOpen() {}
    virtual void OpenModule() { dm->OpenDatabase(dbFolder(), false); }

    QString dbFolder() const { return dir.path() + QStringLiteral("/db/"); }
    QString attachFolder() const { return dbFolder() + QStringLiteral("Attach/"); }

    // The number of rows of a table (that meet Where); -1 when the query fails.
    int RowCount(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table
                             + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                         params, -1)
            .toInt();
    }
};
