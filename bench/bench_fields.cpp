// Filling a typical HTML response (about 20 fields, one conditional block, a
// salutation filled in a second pass) for 10,000 different messages.
// Reports fills per second.

#include "ScopedService.h"
#include "fields/FieldSources.h"
#include "fields/Personalization.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/ProgramServices.h"
#include "platform/Text.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QMap>
#include <QVector>
#include <benchmark/benchmark.h>

namespace {

class BenchClock : public Clock {
public:
    SerialDateTime now() const override { return EncodeDateTime(2024, 5, 28, 14, 30, 0); }
};

// One contact per message, found by the sender's address.
class BenchContacts : public FieldContactSource {
public:
    QMap<QString, int> byAddress;
    QVector<QMap<QString, QString>> rows;
    int current = -1;
    bool LocateContactByIndex(int Index, bool) override
    {
        current = Index < rows.size() ? Index : -1;
        return current >= 0;
    }
    bool LocateContactByAddress(const SmtpAddress &Address, bool) override
    {
        current = byAddress.value(LowerCase(Address.Address), -1);
        return current >= 0;
    }
    QString GetContactFieldText(const QString &FieldName, int) override { return rows.at(current).value(FieldName); }
    SerialDateTime GetContactFieldDate(const QString &) override { return EncodeDate(2023, 1, 10); }
    QString GetContactAlternateEmailText(const QString &) override { return QString(); }
    bool CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right) override
    {
        return StandardCompareConditionValues(Left, Operator, Right);
    }
};

class BenchProducts : public FieldProductSource {
public:
    QString GetProductNamesText(const QStringList &) override { return QStringLiteral("Widget"); }
    QString GetProductDescriptionsText(const QStringList &, bool) override
    {
        return QStringLiteral("A small widget for every desk");
    }
    QString GetProductWebPagesText(const QStringList &, bool HTML, bool AsStored) override
    {
        return FormatWebSiteValue(HTML, QStringLiteral("http://widget.example"), AsStored);
    }
    QString GetProductImagesText(const QStringList &, int, QStringList *) override { return QString(); }
    QString GetProductCustomFieldText(const QStringList &, const QString &) override { return QStringLiteral("$1.99"); }
};

class BenchSettings : public FieldSettingsSource {
public:
    QString Salutation() override { return QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%,"); }
    QStringList DefaultFieldValues() override
    {
        return {QStringLiteral("MESSAGE_SUBJECT=Your message"), QStringLiteral("CONTACT_COMPANY=your company")};
    }
    bool TreatMultipleSpacesAsDelimitersInWebForms() override { return false; }
    bool AutoCorrectFields() override { return true; }
    bool AutoCorrectQuickText() override { return false; }
    int DefaultProfileIndex() override { return -1; }
    QString GuessCountry(const QString &) override { return QStringLiteral("Germany"); }
};

const QString Template = QStringLiteral(
    "<HTML><BODY>\r\n"
    "<P>%SALUTATION%</P>\r\n"
    "<P>%START%Thank you for your message of %MESSAGE_LONG_DATE% about &quot;%MESSAGE_SUBJECT%&quot;.</P>\r\n"
    "%CONDITION:CONTACT_COMPANY<>NOTHING%<P>We are glad to help %CONTACT_COMPANY% again.</P>%CONDITION:ELSE%"
    "<P>Welcome as a new customer.</P>%CONDITION:END%\r\n"
    "<P>%PRODUCT_NAME% (%PRODUCT_DESCRIPTION%) costs %PRODUCT_CUSTOM_FIELD:Price%; see %PRODUCT_WEB_PAGE%.</P>\r\n"
    "<P>We will reply to %MESSAGE_SENDER_EMAIL% by %NOW_LONG_DATE:+3d%.</P>\r\n"
    "<P>Your reference: %CONTACT_CUSTOM_FIELD:Reference% from %MESSAGE_SENDER_COUNTRY%.</P>\r\n"
    "<P>Kind regards,<BR>%PROFILE_FULL_NAME%<BR>%PROFILE_COMPANY%<BR>%PROFILE_WEB_SITE%</P>\r\n"
    "<P>%PROFILE_SIGNATURE%</P>\r\n"
    "<BLOCKQUOTE>%MESSAGE_SENDER_FULL_EMAIL% wrote on %MESSAGE_SHORT_DATE% at %MESSAGE_TIME%:<BR>%MESSAGE_BODY%"
    "</BLOCKQUOTE>\r\n"
    "</BODY></HTML>");

struct Message {
    SmtpAddress sender;
    OutgoingMessage message;
    QString date;
};

QVector<Message> MakeMessages(BenchContacts &contacts)
{
    QVector<Message> messages;
    const QStringList first{"Anna", "Bob", "Chen", "Dana", "Emil", "Fatima", "Goran", "Hana"};
    const QStringList last{"Berg", "Lee", "Novak", "Smith", "Okafor", "Rossi", "Ivanova"};
    for (int i = 0; i < 10000; ++i) {
        Message m;
        const QString name = first.at(i % first.size()) + QLatin1Char(' ') + last.at(i % last.size());
        const QString address = QStringLiteral("user%1@example.de").arg(i);
        m.sender = SmtpAddress{name, address};
        m.message.Subject = QStringLiteral("question %1 about widgets & <prices>").arg(i);
        m.message.Body = QStringLiteral("Hello,\r\nI would like to know more about order %1.\r\nThanks,\r\n%2")
                             .arg(i)
                             .arg(name)
                             .repeated(3);
        m.message.PlainTextBody = m.message.Body;
        m.date = QStringLiteral("3/%1/2024 9:%2:00 AM").arg(1 + i % 28).arg(10 + i % 50);
        messages << m;
        if (i % 2 == 0) {
            contacts.byAddress.insert(address, contacts.rows.size());
            contacts.rows.append({{QStringLiteral("Company"), QStringLiteral("Company %1").arg(i)},
                                  {QStringLiteral("CustomFields"), QStringLiteral("Reference=R-%1").arg(i)}});
        }
    }
    return messages;
}

void BM_FillTypicalHtmlResponse(benchmark::State &state)
{
    BenchClock clock;
    ScopedService<Clock> clockScope(&ProgramServices::clock, &clock);
    SetGlobalFormatSettings(FormatSettings::UsEnglish());
    BenchContacts contacts;
    BenchProducts products;
    BenchSettings settings;
    ScopedService<FieldContactSource> contactScope(&ProgramServices::contactSource, &contacts);
    ScopedService<FieldProductSource> productScope(&ProgramServices::productSource, &products);
    ScopedService<FieldSettingsSource> settingsScope(&ProgramServices::fieldSettings, &settings);
    const QVector<Message> messages = MakeMessages(contacts);
    const QStringList productList{QStringLiteral("1")};

    PersonalizeInputs in;
    in.HTML = true;
    in.Products = &productList;
    in.Profile.Sender = SmtpAddress{QStringLiteral("Sam Support"), QStringLiteral("support@vendor.com")};
    in.Profile.Company = QStringLiteral("Vendor Ltd");
    in.Profile.Website = QStringLiteral("http://www.vendor.com");
    in.Profile.Signature = QStringLiteral("Sam Support\r\nVendor Ltd\r\n+1 555 0100");

    qint64 fills = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        for (const Message &m : messages) {
            in.Sender = m.sender;
            in.Message = m.message;
            in.MessageDateText = m.date;
            QString out;
            PersonalizeText(Template, in, nullptr, out);
            chars += out.size();
            benchmark::DoNotOptimize(out);
            ++fills;
        }
    }
    state.SetItemsProcessed(fills);
    state.counters["fills/s"] = benchmark::Counter(double(fills), benchmark::Counter::kIsRate);
    state.counters["chars/fill"] = fills ? double(chars) / double(fills) : 0.0;
}

BENCHMARK(BM_FillTypicalHtmlResponse)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own services; the benchmark replaces the field sources.
    ProgramComposition composition;
    composition.Install(Services());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
