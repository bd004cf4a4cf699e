#pragma once
// In-memory sources for the field engine and a fixture that installs them
// together with a fixed clock, a scripted prompter and a test debug log.

#include "FixedClock.h"
#include "ScopedService.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "fields/FieldSources.h"
#include "fields/Personalization.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "shared/HtmlText.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct FakeContact {
    int Index = 0;
    QString Email;
    QMap<QString, QString> Columns; // column name -> text
    QMap<QString, SerialDateTime> Dates;
    QString Alternates;             // already joined with CR LF
};

class FakeContacts : public FieldContactSource {
public:
    QVector<FakeContact> contacts;
    int current = -1;
    int lookups = 0;
    QString failingColumn; // reading it raises

    bool LocateContactByIndex(int Index, bool) override
    {
        ++lookups;
        for (int i = 0; i < contacts.size(); ++i)
            if (contacts[i].Index == Index)
                return (current = i), true;
        return false;
    }
    bool LocateContactByAddress(const SmtpAddress &Address, bool) override
    {
        ++lookups;
        for (int i = 0; i < contacts.size(); ++i)
            if (!Address.Address.isEmpty() && SameText(contacts[i].Email, Address.Address))
                return (current = i), true;
        return false;
    }
    QString GetContactFieldText(const QString &FieldName, int) override
    {
        if (SameText(FieldName, failingColumn))
            throw EDatabaseError(QStringLiteral("Field '") + FieldName + QStringLiteral("' not found"));
        if (SameText(FieldName, QStringLiteral("Email")))
            return contacts.at(current).Email;
        return contacts.at(current).Columns.value(FieldName);
    }
    SerialDateTime GetContactFieldDate(const QString &FieldName) override { return contacts.at(current).Dates.value(FieldName); }
    QString GetContactAlternateEmailText(const QString &) override { return contacts.at(current).Alternates; }
    bool CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right) override
    {
        return StandardCompareConditionValues(Left, Operator, Right);
    }
};

class FakeProfiles : public FieldProfileSource {
public:
    QMap<int, ProfileRecord> profiles;
    QMap<int, QStringList> customFields;
    bool LoadProfile(int Index, ProfileRecord &Profile, QStringList &CustomFields) override
    {
        Profile = profiles.value(Index);
        CustomFields = customFields.value(Index);
        return profiles.contains(Index);
    }
    QString GetProfileSignature(const ProfileRecord &Profile, bool HTML) override
    {
        if (!HTML)
            return Profile.Signature;
        return Profile.CustomHTMLSignature ? Profile.HTMLSignature : TextToHtml(Profile.Signature, false, QString(), 0);
    }
};

struct FakeProduct {
    QString Name, Description, WebPage, Image;
    QStringList CustomFields;
};

class FakeProducts : public FieldProductSource {
public:
    QMap<QString, FakeProduct> products; // by Index text
    QList<FakeProduct> of(const QStringList &list) const
    {
        QList<FakeProduct> out;
        for (const QString &i : list)
            if (products.contains(i))
                out << products.value(i);
        return out;
    }
    static QString joinAnd(const QStringList &items)
    {
        if (items.size() <= 1)
            return items.value(0);
        return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
    }
    QString GetProductNamesText(const QStringList &Products) override
    {
        QStringList names;
        for (const FakeProduct &p : of(Products))
            names << p.Name;
        return joinAnd(names);
    }
    QString GetProductDescriptionsText(const QStringList &Products, bool HTML) override
    {
        QStringList d;
        for (const FakeProduct &p : of(Products))
            d << p.Description;
        return d.join(HTML ? QStringLiteral("\r\n<BR>") : QStringLiteral("\r\n"));
    }
    QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored) override
    {
        QStringList d;
        for (const FakeProduct &p : of(Products))
            d << FormatWebSiteValue(HTML, p.WebPage, AsStored);
        return d.join(HTML ? QStringLiteral("\r\n<BR>") : QStringLiteral("\r\n"));
    }
    QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *) override
    {
        QStringList d;
        for (const FakeProduct &p : of(Products))
            d << (Mode == 2 ? QStringLiteral("<IMG src=\"") + p.Image + QStringLiteral("\">") : p.Image);
        return d.join(QStringLiteral("\r\n"));
    }
    QString GetProductCustomFieldText(const QStringList &Products, const QString &Name) override
    {
        QStringList values;
        for (const FakeProduct &p : of(Products))
            for (const QString &line : p.CustomFields)
                if (SameText(line.section(QLatin1Char('='), 0, 0), Name))
                    values << line.section(QLatin1Char('='), 1);
        return joinAnd(values);
    }
};

class FakeQuickTexts : public FieldQuickTextSource {
public:
    QMap<QString, FieldQuickText> items; // by upper-case field name
    QMap<QString, QString> autoTexts;     // upper-case word -> field name
    QStringList used;
    bool LoadQuickTextByFieldName(const QString &FieldName, FieldQuickText &QuickText, bool MarkUsed) override
    {
        const QString key = UpperCase(FieldName);
        if (!items.contains(key))
            return false;
        QuickText = items.value(key);
        if (MarkUsed)
            used << key;
        return true;
    }
    QString FindFieldNameByAutoText(const QString &Word) override { return autoTexts.value(UpperCase(Word)); }
    void addText(const QString &field, const QString &plain, const QString &html = QString(),
                 const QStringList &files = {})
    {
        FieldQuickText q;
        q.PlainBodyType = 2;
        q.PlainBody = plain;
        q.HTMLBodyType = html.isEmpty() ? 1 : 2;
        q.HTMLBody = html;
        q.Files = files;
        items.insert(UpperCase(field), q);
    }
};

class FakeSettings : public FieldSettingsSource {
public:
    QString salutation;
    QStringList defaults;
    bool autoFields = true;
    bool autoQuickText = false;
    int defaultProfile = -1;
    QString Salutation() override { return salutation; }
    QStringList DefaultFieldValues() override { return defaults; }
    bool TreatMultipleSpacesAsDelimitersInWebForms() override { return false; }
    bool AutoCorrectFields() override { return autoFields; }
    bool AutoCorrectQuickText() override { return autoQuickText; }
    int DefaultProfileIndex() override { return defaultProfile; }
    QString GuessCountry(const QString &EmailAddress) override
    {
        return EmailAddress.endsWith(QLatin1String(".de"), Qt::CaseInsensitive) ? QStringLiteral("Germany") : QString();
    }
};

class FieldEngineTest : public ::testing::Test {
protected:
    FieldEngineTest() : clock(2024, 5, 28, 14, 30, 0), services(tmp.path() + QLatin1Char('/'))
    {
        in.Sender = SmtpAddress{QStringLiteral("Anna Berg"), QStringLiteral("anna@example.com")};
        in.Message.Subject = QStringLiteral("question about widgets");
        in.Message.Body = QStringLiteral("Hello,\r\nhow much is it?");
        in.Message.PlainTextBody = in.Message.Body;
        in.MessageDateText = QStringLiteral("3/5/2024 9:15:00 AM");
        in.Profile.Sender = SmtpAddress{QStringLiteral("Sam Support"), QStringLiteral("support@vendor.com")};
        in.Profile.Company = QStringLiteral("Vendor Ltd");
        in.Profile.Website = QStringLiteral("http://www.vendor.com");
        in.Profile.Signature = QStringLiteral("Sam\r\nVendor Ltd");
        in.StartLeavesNothing = false;
    }
    QString fill(const QString &text, bool html = false, QStringList *attachments = nullptr)
    {
        PersonalizeInputs i = in;
        i.HTML = html;
        QString out;
        PersonalizeText(text, i, attachments, out);
        return out;
    }
    QString folder() const { return tmp.path() + QLatin1Char('/'); }

    QTemporaryDir tmp;
    FixedClock clock;
    ScriptedPrompter prompter;
    TestAppServices services;
    FakeContacts contacts;
    FakeProfiles profiles;
    FakeProducts products;
    FakeQuickTexts quickTexts;
    FakeSettings settings;
    ScopedService<FieldContactSource> contactsService{&ProgramServices::contactSource, &contacts};
    ScopedService<FieldProfileSource> profilesService{&ProgramServices::profileSource, &profiles};
    ScopedService<FieldProductSource> productsService{&ProgramServices::productSource, &products};
    ScopedService<FieldQuickTextSource> quickTextsService{&ProgramServices::quickTextSource, &quickTexts};
    ScopedService<FieldSettingsSource> settingsService{&ProgramServices::fieldSettings, &settings};
    PersonalizeInputs in;
};
