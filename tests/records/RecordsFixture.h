/*
 * Gives the record tests a known starting state and short helpers that write and read table rows
 * directly through the tables of dm. An Add helper appends a row, fills it, posts it and returns
 * its key, and the Contact readers take such a key to find the row again. Writers and readers
 * share the table's one cursor with the code under test, so each helper call moves the current
 * record.
 */
#pragma once
// A data module on a fresh database in a temporary folder, with the record
// routines installed, a fixed clock, a scripted prompter and a debug log.

#include "RecordModuleFixture.h"
#include "FixedClock.h"
#include "ScopedService.h"
#include "ScriptedRecordDialogs.h"
#include "data/DataModule.h"
#include "fields/CustomFields.h"
#include "platform/RegistryStore.h"
#include "records/RecordDialogs.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class RecordsTest : public RecordModuleFixture {
protected:
    // Tuesday 12 March 2024, 2:07:09 pm.
    FixedClock clock{2024, 3, 12, 14, 7, 9};
    // The record windows: cancelled unless a test scripts them.
    ScriptedRecordDialogs dialogs;
    // Declared after dialogs, whose address it takes: members are destroyed in reverse order, so
    // this one goes first and never outlives what it points to.
    ScopedService<RecordDialogs> dialogsService{&ProgramServices::recordDialogs, &dialogs};

    void SetOptions() override
    {
        Options().GuessCountry = false;
        Options().GuessFirstLastName = true;
        Options().DefaultProfile.clear();
        Options().DefaultEmailAddress = SmtpAddress();
        Options().ContactSearches.clear();
        Options().HistoryEmails.clear();
        ContactCustomFieldNames.clear();
        ProductCustomFieldNames.clear();
        ProfileCustomFieldNames.clear();
    }

    // ---- Rows written straight into the tables ----

    struct ContactRow {
        QString email, email2, email3, email4, email5;
        QString fullName;
        SerialDateTime recordDate = 0, adminSentDate = 0, userSentDate = 0;
    };
    // Dates left out of the ContactRow are written as 0. The key is read after Post, while the new
    // row is still the current one.
    int AddContactRow(const ContactRow &r)
    {
        Table &t = *dm->tblContacts;
        t.Append();
        // Runs parallel to fields below: entry i of one belongs to entry i of the other, and the
        // loop's 5 must match both.
        const QString values[] = {r.email, r.email2, r.email3, r.email4, r.email5};
        const char *fields[] = {"Email", "Email2", "Email3", "Email4", "Email5"};
        for (int i = 0; i < 5; ++i)
            t.FieldByName(QLatin1String(fields[i])).SetAsString(values[i]);
        t.FieldByName(QStringLiteral("FullName")).SetAsString(r.fullName);
        t.FieldByName(QStringLiteral("RecordDate")).SetAsDateTime(r.recordDate);
        t.FieldByName(QStringLiteral("AdminSentDate")).SetAsDateTime(r.adminSentDate);
        t.FieldByName(QStringLiteral("UserSentDate")).SetAsDateTime(r.userSentDate);
        t.Post();
        return int(t.CurrentKey());
    }
    // The contact with that Index made current (the filter is switched off when it hides it).
    Table &ContactAt(int index)
    {
        Table &t = *dm->tblContacts;
        if (!t.GotoKey(index)) {
            // The filter stays off afterwards, so a test that still needs it has to switch it on
            // again.
            t.SetFiltered(false);
            // A key that does not exist fails the test here but does not stop it; the table is
            // returned all the same.
            EXPECT_TRUE(t.GotoKey(index)) << index;
        }
        return t;
    }
    QString ContactText(int index, const char *field)
    {
        return ContactAt(index).FieldByName(QLatin1String(field)).AsString();
    }
    int ContactInt(int index, const char *field) { return ContactAt(index).FieldByName(QLatin1String(field)).AsInteger(); }
    SerialDateTime ContactDate(int index, const char *field)
    {
        return ContactAt(index).FieldByName(QLatin1String(field)).AsDateTime();
    }
    // Gives five entries in field order, empty addresses included, so an expected list needs all
    // five.
    QStringList ContactAddresses(int index)
    {
        Table &t = ContactAt(index);
        QStringList list;
        for (const char *f : {"Email", "Email2", "Email3", "Email4", "Email5"})
            list << t.FieldByName(QLatin1String(f)).AsString();
        return list;
    }
    int Count(const QString &table) { return RowCount(table); }

    int AddProfileRow(const QString &name, int priority, bool active = true, const QString &email = QString())
    {
        Table &t = *dm->tblProfiles;
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        t.FieldByName(QStringLiteral("Priority")).SetAsInteger(priority);
        t.FieldByName(QStringLiteral("Active")).SetAsBoolean(active);
        t.FieldByName(QStringLiteral("Email")).SetAsString(email);
        t.Post();
        return int(t.CurrentKey());
    }

    int AddProductRow(const QString &name, const QStringList &searchAs = QStringList(), bool active = true)
    {
        Table &t = *dm->tblProducts;
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        // One search text per line: {"a", "b"} is stored as "a\r\nb", and an empty list as an
        // empty text.
        t.FieldByName(QStringLiteral("SearchAs")).SetAsString(searchAs.join(QStringLiteral("\r\n")));
        t.FieldByName(QStringLiteral("Active")).SetAsBoolean(active);
        t.Post();
        return int(t.CurrentKey());
    }
};
