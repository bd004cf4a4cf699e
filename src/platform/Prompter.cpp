#include "platform/Prompter.h"
#include "platform/FileFilterExtension.h"
#include "platform/ProgramServices.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Patterns in Qt's form: apart by single blanks.
QString QtPatterns(const QString &patterns)
{
    static const QRegularExpression separators(QStringLiteral("[\\s;,]+"));
    return patterns.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// Caption with its patterns in parentheses at the end: these replace what
// it shows there (or are added), so that Qt matches them.
QString WithPatterns(const QString &caption, const QString &patterns)
{
    static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString text = caption;
    text.remove(shown);
    return text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

QList<FileFilterItem> FileFilterItems(const QString &filter)
{
    QList<FileFilterItem> items;
    if (filter.isEmpty())
        return items;
    if (!filter.contains(QLatin1Char('|'))) {
        // Qt's form already; patterns apart by commas are made Qt's.
        static const QRegularExpression shown(QStringLiteral("\\(([^()]*)\\)\\s*$"));
        for (const QString &caption : filter.split(QStringLiteral(";;"))) {
            const QRegularExpressionMatch match = shown.match(caption);
            items.append({caption, match.hasMatch() ? WithPatterns(caption, QtPatterns(match.captured(1))) : caption});
        }
        return items;
    }
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QtPatterns(parts.at(i + 1));
        const QString &caption = parts.at(i);
        // A caption without patterns shows them as Qt would.
        const QString qt = WithPatterns(caption, patterns);
        items.append({caption.contains(QLatin1Char('(')) ? caption : qt, qt});
    }
    return items;
}

QString QtFileFilter(const QString &filter)
{
    QStringList out;
    for (const FileFilterItem &item : FileFilterItems(filter))
        out << item.QtFilter;
    return out.join(QStringLiteral(";;"));
}

QStringList FilterPatterns(const QString &qtFilter)
{
    const int open = qtFilter.lastIndexOf(QLatin1Char('('));
    const int close = qtFilter.indexOf(QLatin1Char(')'), open);
    const QString patterns = open >= 0 && close > open ? qtFilter.mid(open + 1, close - open - 1) : qtFilter;
    return patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

QString AddFilterExtension(const QString &fileName, const QString &selectedFilter)
{
    if (fileName.isEmpty())
        return fileName;
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (fileName.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return fileName;
    for (const QString &pattern : FilterPatterns(selectedFilter)) {
        if (!pattern.startsWith(QLatin1String("*.")))
            continue;
        const QString extension = pattern.mid(2);
        if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
            continue;
        return fileName + QLatin1Char('.') + extension;
    }
    return fileName;
}

QString Prompter::ProposedFolder(ChooserKind kind) const
{
    const QString &last = m_lastFolder[int(kind)];
    return last.isEmpty() ? QDir::homePath() : last;
}

QString Prompter::StartFolder(ChooserKind kind, const QString &initialFolder) const
{
    // A relative folder would be taken from the working folder.
    if (initialFolder.isEmpty() || QDir::isRelativePath(initialFolder))
        return ProposedFolder(kind);
    return initialFolder;
}

void Prompter::Remember(ChooserKind kind, const QString &folder)
{
    if (!folder.isEmpty())
        m_lastFolder[int(kind)] = QDir::cleanPath(folder);
}

QString Prompter::OpenFile(const QString &caption, const QString &initialFolder, const QString &filter)
{
    const QString file = RunOpenFile(caption, StartFolder(ChooserKind::Open, initialFolder), filter);
    if (!file.isEmpty())
        Remember(ChooserKind::Open, QFileInfo(file).absolutePath());
    return file;
}

QStringList Prompter::OpenFiles(const QString &caption, const QString &initialFolder, const QString &filter)
{
    const QStringList files = RunOpenFiles(caption, StartFolder(ChooserKind::Open, initialFolder), filter);
    if (!files.isEmpty())
        Remember(ChooserKind::Open, QFileInfo(files.first()).absolutePath());
    return files;
}

QString Prompter::SaveFile(const QString &caption, const QString &initialFolder, const QString &filter,
                           const QString &defaultName)
{
    const QString file =
        RunSaveFile(caption, StartFolder(ChooserKind::Save, initialFolder), filter, defaultName);
    if (!file.isEmpty())
        Remember(ChooserKind::Save, QFileInfo(file).absolutePath());
    return file;
}

QString Prompter::ChooseFolder(const QString &caption, const QString &initialFolder)
{
    const QString folder = RunChooseFolder(caption, StartFolder(ChooserKind::Folder, initialFolder));
    if (!folder.isEmpty())
        Remember(ChooserKind::Folder, QFileInfo(folder).absoluteFilePath());
    return folder;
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
