#include "fields/FieldSources.h"
#include "data/FieldNames.h"

#include "data/KDBUtils.h"
#include "data/QVdata.h"
#include "fields/StoredItemNames.h"
#include "fields/uCustomFields.h"
#include "fields/uFields.h"
#include "fields/uPersonalize.h"
#include "fields/uQuickTextGlobals.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "shared/KHtmlRoutine.h"
#include "shared/KRoutine.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"

namespace {

Table *OpenTable(Table *TdmQV::*member)
{
    if (!dmQV)
        return nullptr;
    Table *t = dmQV->*member;
    return t && t->Active() ? t : nullptr;
}

// Locate with the filter removed when the first try fails on a filtered table.
bool LocateWithRetry(Table &table, const std::function<bool()> &locate, bool retry)
{
    return retry ? LocateWithFilterRetry(table, locate) : locate();
}

// "A", "A and B", "A, B and C".
QString JoinWithAnd(const QStringList &items)
{
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// The products of an Index list that exist, in list order, each as the
// callback sees the located record.
void ForEachProduct(const QStringList &products, const std::function<void(Table &)> &visit)
{
    Table *t = OpenTable(&TdmQV::tblProducts);
    if (!t)
        return;
    for (const QString &item : products) {
        bool ok = false;
        const qint64 index = Trim(item).toLongLong(&ok);
        if (!ok || index <= 0)
            continue;
        if (LocateWithRetry(*t, [&] { return t->GotoKey(index); }, true))
            visit(*t);
    }
}

QString ProductText(const QStringList &products, const QString &column, const QString &separator)
{
    QStringList parts;
    ForEachProduct(products, [&](Table &t) {
        const QString value = t.FieldByName(column).AsString();
        if (!value.isEmpty())
            parts << value;
    });
    return parts.join(separator);
}

// ---- Classifying condition values ---------------------------------------------------

enum ValueKind { vkText = 1, vkDate = 2, vkInteger = 3 };

void ClassifyValue(QString &text, TDateTime &date, qint64 &integer, int &kind)
{
    text = UpperCase(TrimText(text, true));
    kind = vkText;
    date = 0;
    integer = 0;
    if (text.isEmpty())
        return;
    TDateTime d = 0;
    if (TryStrToDate(text, d)) {
        date = d;
        kind = vkDate;
        return;
    }
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok) {
        integer = i;
        kind = vkInteger;
    }
}

// ---- The defaults ----------------------------------------------------------------------

class TableContactSource : public FieldContactSource {
public:
    bool LocateContactByIndex(int Index, bool Retry) override
    {
        if (!OpenTable(&TdmQV::tblContacts))
            return false;
        return RecordServicesHost::instance().LocateContactByIndex(*dmQV, Index, Retry);
    }
    bool LocateContactByAddress(const TSmtpAddress &Address, bool Retry) override
    {
        Table *t = OpenTable(&TdmQV::tblContacts);
        const QString address = Trim(Address.Address);
        if (!t || address.isEmpty())
            return false;
        // Any of the contact's five addresses, without case.
        const auto find = [&] {
            for (const QString &field : {FieldNames::Contacts::Email, FieldNames::Contacts::Email2,
                                         FieldNames::Contacts::Email3, FieldNames::Contacts::Email4,
                                         FieldNames::Contacts::Email5})
                if (LocateFieldString(*t, field, address, true))
                    return true;
            return false;
        };
        try {
            return LocateWithRetry(*t, find, Retry);
        } catch (const std::exception &) {
            return false;
        }
    }
    QString GetContactFieldText(const QString &FieldName, int DateStyle) override
    {
        Table *t = OpenTable(&TdmQV::tblContacts);
        if (!t)
            throw EDatabaseError(QStringLiteral("The contacts table is not open"));
        Field f = t->FieldByName(FieldName);
        if (SameText(FieldName, QStringLiteral("ADDRESS")))
            return EncodeLineBreaks(f.AsString());
        if (f.DataType() == FieldType::Date || f.DataType() == FieldType::DateTime) {
            const TDateTime d = f.AsDateTime();
            if (DateStyle == -111)
                return d == 0 ? QString() : FormatDateTime(GlobalFormatSettings().ShortDateFormat, d);
            return d == 0 ? QString() : DateTimeToStyledText(d, DateStyle, QStringLiteral(" "), false, 0);
        }
        return f.AsString();
    }
    TDateTime GetContactFieldDate(const QString &FieldName) override
    {
        Table *t = OpenTable(&TdmQV::tblContacts);
        if (!t)
            throw EDatabaseError(QStringLiteral("The contacts table is not open"));
        return t->FieldByName(FieldName).AsDateTime();
    }
    QString GetContactAlternateEmailText(const QString &Separator) override
    {
        Table *t = OpenTable(&TdmQV::tblContacts);
        if (!t)
            return QString();
        QStringList addresses;
        namespace FN = FieldNames::Contacts;
        for (const QString &column : {FN::Email2, FN::Email3, FN::Email4, FN::Email5}) {
            const QString a = Trim(t->FieldByName(column).AsString());
            if (!a.isEmpty())
                addresses << a;
        }
        return addresses.join(Separator);
    }
};

class TableProfileSource : public FieldProfileSource {
public:
    bool LoadProfile(int Index, TKProfile &Profile, QStringList &CustomFields) override
    {
        Profile = TKProfile();
        CustomFields.clear();
        Table *t = OpenTable(&TdmQV::tblProfiles);
        if (!t || Index <= 0 || !LocateWithRetry(*t, [&] { return t->GotoKey(Index); }, true))
            return false;
        Profile.Sender.Name = t->FieldByName(FieldNames::Profiles::FullName).AsString();
        Profile.Sender.Address = t->FieldByName(FieldNames::Profiles::Email).AsString();
        Profile.Company = t->FieldByName(FieldNames::Profiles::Company).AsString();
        Profile.Website = t->FieldByName(FieldNames::Profiles::Website).AsString();
        Profile.Signature = t->FieldByName(FieldNames::Profiles::Signature).AsString();
        Profile.HTMLSignature = t->FieldByName(FieldNames::Profiles::HTMLSignature).AsString();
        Profile.CustomHTMLSignature = t->FieldByName(FieldNames::Profiles::CustomHTMLSignature).AsBoolean();
        CustomFields = SplitLines(t->FieldByName(FieldNames::Profiles::CustomFields).AsString());
        return true;
    }
};

class TableProductSource : public FieldProductSource {
public:
    QString GetProductNamesText(const QStringList &Products) override
    {
        QStringList names;
        ForEachProduct(Products, [&](Table &t) { names << t.FieldByName(FieldNames::Products::Name).AsString(); });
        return JoinWithAnd(names);
    }
    QString GetProductDescriptionsText(const QStringList &Products, bool HTML) override
    {
        return ProductText(Products, FieldNames::Products::Description, HTML ? CRLF + QStringLiteral("<BR>") : CRLF);
    }
    QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored) override
    {
        QStringList pages;
        ForEachProduct(Products, [&](Table &t) {
            const QString page =
                FormatWebSiteValue(HTML, t.FieldByName(FieldNames::Products::WebPage).AsString(), AsStored);
            if (!page.isEmpty())
                pages << page;
        });
        return pages.join(HTML ? CRLF + QStringLiteral("<BR>") : CRLF);
    }
    QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target) override
    {
        QStringList files;
        ForEachProduct(Products, [&](Table &t) {
            const QString file = t.FieldByName(FieldNames::Products::ImageFilename).AsString();
            if (!file.isEmpty())
                files << file;
        });
        if (Mode == 1) {
            if (Target)
                Target->append(files);
            return QString();
        }
        if (Mode == 2) {
            QStringList tags;
            for (const QString &f : std::as_const(files))
                tags << MakeHtmlImageTag(f, QString());
            return tags.join(CRLF + QStringLiteral("<P>"));
        }
        return files.join(CRLF);
    }
    QString GetProductCustomFieldText(const QStringList &Products, const QString &Name) override
    {
        QStringList values;
        ForEachProduct(Products, [&](Table &t) {
            QString value;
            FindCustomFieldLine(SplitLines(t.FieldByName(FieldNames::Products::CustomFields).AsString()), Name, value);
            if (!value.isEmpty())
                values << value;
        });
        return JoinWithAnd(values);
    }
};

class TableQuickTextSource : public FieldQuickTextSource {
public:
    bool LoadQuickTextByFieldName(const QString &FieldName, TFieldQuickText &QuickText, bool MarkUsed) override
    {
        QuickText = TFieldQuickText();
        if (!OpenTable(&TdmQV::tblQuickText) || FieldName.isEmpty())
            return false;
        const TKField field = MakePrefixedField(QuickTextFieldPrefix, FieldName);
        const int index = GetQuickTextIndexByField(field);
        if (index < 0)
            return false;
        TQuickTextMessage plain;
        TQuickTextMessage html;
        QStringList files;
        LoadQuickTextMessages(index, plain, html, &files, MarkUsed);
        QuickText.PlainBodyType = plain.BodyType;
        QuickText.PlainBody = plain.Body;
        QuickText.HTMLBodyType = html.BodyType;
        QuickText.HTMLBody = html.Body;
        for (const QString &line : std::as_const(files))
            if (!Trim(line).isEmpty())
                QuickText.Files << line;
        return true;
    }
    QString FindFieldNameByAutoText(const QString &Word) override
    {
        Table *t = OpenTable(&TdmQV::tblQuickText);
        if (!t || Word.isEmpty())
            return QString();
        if (!t->Locate(FieldNames::QuickText::AutoText, Word, LocateOption::CaseInsensitive))
            return QString();
        return t->FieldByName(FieldNames::QuickText::FieldName).AsString();
    }
};

class LiveSettingsSource : public FieldSettingsSource {};

TableContactSource g_defaultContacts;
TableProfileSource g_defaultProfiles;
TableProductSource g_defaultProducts;
TableQuickTextSource g_defaultQuickTexts;
LiveSettingsSource g_defaultSettings;

FieldContactSource *g_contacts = &g_defaultContacts;
FieldProfileSource *g_profiles = &g_defaultProfiles;
FieldProductSource *g_products = &g_defaultProducts;
FieldQuickTextSource *g_quickTexts = &g_defaultQuickTexts;
FieldSettingsSource *g_settings = &g_defaultSettings;

} // namespace

// ---- Contacts -----------------------------------------------------------------------------

bool FieldContactSource::CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right)
{
    return StandardCompareConditionValues(Left, Operator, Right);
}

bool FieldContactSource::StandardCompareConditionValues(const QString &Left, const QString &Operator,
                                                        const QString &Right)
{
    QString left = Left;
    QString right = Right;
    TDateTime leftDate, rightDate;
    qint64 leftInt, rightInt;
    int leftKind, rightKind;
    ClassifyValue(left, leftDate, leftInt, leftKind);
    ClassifyValue(right, rightDate, rightInt, rightKind);
    const bool dates = leftKind == vkDate;
    auto is = [&](const char *a, const char *b = nullptr) {
        return Operator == QLatin1String(a) || (b && Operator == QLatin1String(b));
    };
    if (is(">", "&gt;"))
        return dates ? leftDate > rightDate : leftInt > rightInt;
    if (is("<", "&lt;"))
        return dates ? leftDate < rightDate : leftInt < rightInt;
    if (is(">=", "&gt;="))
        return dates ? leftDate >= rightDate : leftInt >= rightInt;
    if (is("<=", "&lt;="))
        return dates ? leftDate <= rightDate : leftInt <= rightInt;
    if (is("<>", "&lt;&gt;"))
        return dates ? leftDate != rightDate : left != right;
    if (is("="))
        return dates ? leftDate == rightDate : left == right;
    if (is("*="))
        return left.contains(right);
    if (is("*<>", "*&lt;&gt;"))
        return !left.contains(right);
    return false;
}

FieldContactSource &FieldContactSource::instance() { return *g_contacts; }
void FieldContactSource::setInstance(FieldContactSource *source) { g_contacts = source ? source : &g_defaultContacts; }

// ---- Profiles -----------------------------------------------------------------------------

QString FieldProfileSource::GetProfileSignature(const TKProfile &Profile, bool HTML)
{
    if (!HTML)
        return Profile.Signature;
    if (Profile.CustomHTMLSignature)
        return Profile.HTMLSignature;
    return TextToHtml(Profile.Signature, false, QString(), 0);
}

FieldProfileSource &FieldProfileSource::instance() { return *g_profiles; }
void FieldProfileSource::setInstance(FieldProfileSource *source) { g_profiles = source ? source : &g_defaultProfiles; }

// ---- Products and quick texts ---------------------------------------------------------------

FieldProductSource &FieldProductSource::instance() { return *g_products; }
void FieldProductSource::setInstance(FieldProductSource *source) { g_products = source ? source : &g_defaultProducts; }

FieldQuickTextSource &FieldQuickTextSource::instance() { return *g_quickTexts; }
void FieldQuickTextSource::setInstance(FieldQuickTextSource *source)
{
    g_quickTexts = source ? source : &g_defaultQuickTexts;
}

// ---- Settings -------------------------------------------------------------------------------

QString FieldSettingsSource::Salutation() { return Options().GetSalutation(); }
QStringList FieldSettingsSource::DefaultFieldValues() { return Options().DefaultFieldValues; }
bool FieldSettingsSource::TreatMultipleSpacesAsDelimitersInWebForms()
{
    return Options().TreatMultipleSpacesAsDelimitersInWebForms;
}
bool FieldSettingsSource::AutoCorrectFields() { return Options().AutoCorrectFields; }
bool FieldSettingsSource::AutoCorrectQuickText() { return Options().AutoCorrectQuickText; }
int FieldSettingsSource::DefaultProfileIndex() { return Options().GetDefaultProfileIndex(); }
QString FieldSettingsSource::GuessCountry(const QString &EmailAddress) { return ::GuessCountry(EmailAddress); }

FieldSettingsSource &FieldSettingsSource::instance() { return *g_settings; }
void FieldSettingsSource::setInstance(FieldSettingsSource *source) { g_settings = source ? source : &g_defaultSettings; }
