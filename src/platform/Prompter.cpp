#include "platform/Prompter.h"
#include "platform/Errors.h"

QString QtFileFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!caption.contains(QLatin1Char('(')))
            caption += QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << caption;
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// Until the windows layer installs its dialogs: nothing is shown, the text
// goes to the debug log, and the answer is that of a box closed without a
// choice.
class FallbackPrompter : public Prompter {
public:
    ModalResult Message(const QString &text, MsgKind, MsgButtons buttons, const QString &, MsgButton) override
    {
        Log(Routine("Prompter"), QStringLiteral("Not shown: ") + text);
        return (buttons & mbCancel) ? mrCancel : mrNone;
    }
    bool InputQuery(const QString &, const QString &prompt, QString &, bool) override
    {
        Log(Routine("Prompter"), QStringLiteral("Not asked: ") + prompt);
        return false;
    }
    QString OpenFile(const QString &, const QString &, const QString &) override { return QString(); }
    QStringList OpenFiles(const QString &, const QString &, const QString &) override { return QStringList(); }
    QString SaveFile(const QString &, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString ChooseFolder(const QString &, const QString &) override { return QString(); }
    bool TrustCertificate(const TCertificateDetails &details) override
    {
        Log(Routine("Prompter"), QStringLiteral("Not asked to trust the certificate of the ") + details.Server);
        return false;
    }
};

FallbackPrompter g_fallbackPrompter;
Prompter *g_defaultPrompter = &g_fallbackPrompter;
Prompter *g_prompter = &g_fallbackPrompter;
}

Prompter &Prompter::instance() { return *g_prompter; }
void Prompter::setInstance(Prompter *prompter) { g_prompter = prompter ? prompter : g_defaultPrompter; }

void Prompter::setDefaultInstance(Prompter *prompter)
{
    const bool usingDefault = g_prompter == g_defaultPrompter;
    g_defaultPrompter = prompter ? prompter : &g_fallbackPrompter;
    if (usingDefault)
        g_prompter = g_defaultPrompter;
}

void ShowMessage(const QString &text) { g_prompter->Message(text, MsgKind::Custom, mbOK); }
void ShowInfo(const QString &text) { g_prompter->Message(text, MsgKind::Information, mbOK); }
void ShowWarning(const QString &text) { g_prompter->Message(text, MsgKind::Warning, mbOK); }
void ShowError(const QString &text) { g_prompter->Message(text, MsgKind::Error, mbOK); }

ModalResult MessageDlg(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption)
{
    return g_prompter->Message(text, kind, buttons, caption);
}

bool AskYesNo(const QString &text, const QString &caption)
{
    return g_prompter->Message(text, MsgKind::Confirmation, mbYesNo, caption) == mrYes;
}
