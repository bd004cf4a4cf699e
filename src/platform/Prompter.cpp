#include "platform/Prompter.h"
#include "platform/FileFilterExtension.h"
#include "platform/ProgramServices.h"
#include <QRegularExpression>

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

QString AddFilterExtension(const QString &fileName, const QString &selectedFilter)
{
    if (fileName.isEmpty())
        return fileName;
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (fileName.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return fileName;
    const int open = selectedFilter.lastIndexOf(QLatin1Char('('));
    const int close = selectedFilter.indexOf(QLatin1Char(')'), open);
    const QString patterns = open >= 0 && close > open ? selectedFilter.mid(open + 1, close - open - 1) : selectedFilter;
    const QStringList list = patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
    for (const QString &pattern : list) {
        if (!pattern.startsWith(QLatin1String("*.")))
            continue;
        const QString extension = pattern.mid(2);
        if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
            continue;
        return fileName + QLatin1Char('.') + extension;
    }
    return fileName;
}

void ShowMessage(const QString &text) { Services().prompter->Message(text, MsgKind::Custom, mbOK); }
void ShowInfo(const QString &text) { Services().prompter->Message(text, MsgKind::Information, mbOK); }
void ShowWarning(const QString &text) { Services().prompter->Message(text, MsgKind::Warning, mbOK); }
void ShowError(const QString &text) { Services().prompter->Message(text, MsgKind::Error, mbOK); }

ModalResult MessageDlg(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption)
{
    return Services().prompter->Message(text, kind, buttons, caption);
}

bool AskYesNo(const QString &text, const QString &caption)
{
    return Services().prompter->Message(text, MsgKind::Confirmation, mbYesNo, caption) == mrYes;
}
