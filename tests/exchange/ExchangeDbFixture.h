#pragma once
// A data module on a fresh database in a temporary folder, with the record
// routines installed, a fixed clock, a scripted prompter and a debug log,
// for the record and message file tests.

#include "RecordModuleFixture.h"
#include "FixedClock.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "fields/CustomFields.h"
#include "fields/Responses.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

class ExchangeDb : public RecordModuleFixture {
protected:
    FixedClock clock{2024, 3, 12, 14, 7, 9};

    void SetOptions() override
    {
        Options().GuessCountry = false;
        Options().DefaultProfile.clear();
        Options().DefaultResponse.clear();
        Options().UniqueFilenamesWhenExporting = true;
        ContactCustomFieldNames.clear();
    }

    void SetUp() override
    {
        RecordModuleFixture::SetUp();
        ResetResponseNameCache();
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
        t.FieldByName(FieldNames::Name).SetAsString(name);
        t.Post();
        return int(t.CurrentKey());
    }
    int AddProfile(const QString &name) { return AddNamed(*dm->tblProfiles, name); }
    int AddProduct(const QString &name) { return AddNamed(*dm->tblProducts, name); }
};
