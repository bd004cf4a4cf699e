#pragma once
// A data module on a fresh database in a temporary folder, with the record
// routines installed, a fixed clock, a scripted prompter and a debug log,
// for the record and message file tests.

#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestDataModuleHost.h"
#include "TestUtil.h"
#include "data/QVdata.h"
#include "fields/uCustomFields.h"
#include "fields/uResponseGlobals.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/RecordServices.h"
#include "records/uProductGlobals.h"
#include "records/uProfileGlobals.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ExchangeDb : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestAppServices services{dir.path() + QStringLiteral("/settings")};
    ScriptedPrompter prompter;
    FixedClock clock{2024, 3, 12, 14, 7, 9};
    TestDataModuleHost host;
    LiveSettings savedOptions;
    std::unique_ptr<TdmQV> dm;

    void SetUp() override
    {
        RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry/"));
        host.defaultPath = dir.path() + QStringLiteral("/db/");
        DatabasePath.clear();
        savedOptions = Options();
        Options().GuessCountry = false;
        Options().DefaultProfile.clear();
        Options().DefaultResponse.clear();
        Options().UniqueFilenamesWhenExporting = true;
        ContactCustomFieldNames.clear();
        dm = std::make_unique<TdmQV>();
        InstallRecordServices(*dm);
        InstallRecordRoutines();
        ASSERT_TRUE(dm->dmQVCreate());
        ASSERT_EQ(dmQV, dm.get());
        ResetProfileCache();
        ResetProductCache();
        ResetResponseNameCache();
        prompter.clear();
    }

    void TearDown() override
    {
        UninstallRecordRoutines();
        dm.reset();
        Options() = savedOptions;
        RegistryStore::SetFolder(QString());
    }

    // A folder under the temporary folder, made when missing, with "/".
    QString Folder(const QString &name)
    {
        const QString f = dir.path() + QLatin1Char('/') + name + QLatin1Char('/');
        QDir().mkpath(f);
        return f;
    }
    static void WriteFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(data);
    }
    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int AddNamed(Table &t, const QString &name)
    {
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        t.Post();
        return int(t.CurrentKey());
    }
    int AddProfile(const QString &name) { return AddNamed(*dm->tblProfiles, name); }
    int AddProduct(const QString &name) { return AddNamed(*dm->tblProducts, name); }
    int Count(const QString &table)
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table, {}, 0).toInt();
    }
};
