/*
 * Finds the user's standard folders, deletes files named in a list, and reads one labelled value
 * out of message text. For deletion, ShellDeleteFiles first expands the whole list through
 * ExpandEntry, then asks, and only then touches the files; DeleteFilesQuietly is the same path
 * without the question and with exceptions turned into false. For reading,
 * ReadMessageFieldFromText cleans each line with TrimFieldLine and compares its start with the
 * field name plus separator. The three areas share no changing data.
 */
#include "shared/MiscRoutines.h"

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStandardPaths>
#include <QTextCursor>

namespace {

const Routine SReadField("ReadMessageFieldFromText");

bool IsFieldLineTrimChar(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('*') || c == QLatin1Char('-');
}

// The files a list entry stands for: itself, or the files its wildcards match.
QStringList ExpandEntry(const QString &entry)
{
    const QString path = Folders::NormalizePath(entry);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // A plain entry is returned without checking that it exists, so a missing file later counts as
    // a failed deletion. Wildcards are recognised only in the last part of the path, not in folder
    // names.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return {path};
    const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList result;
    // The filter lists files only, so a pattern never picks up a folder, but hidden and system
    // files are included.
    const QStringList names = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        result.append(folder + n);
    return result;
}


} // namespace

// A value stored in the registry wins; otherwise the name is looked up in the table below. An
// unknown name gives an empty string, which callers must expect.
QString GetShellFolderPath(const QString &Name)
{
    const QString stored = RegistryStore::ReadString(
        RegRoot::HKEY_CURRENT_USER, QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        Name);
    if (!stored.isEmpty())
        return stored;
    static const struct {
        const char *name;
        QStandardPaths::StandardLocation location;
    } known[] = {
        {"Personal", QStandardPaths::DocumentsLocation},   {"Desktop", QStandardPaths::DesktopLocation},
        {"My Pictures", QStandardPaths::PicturesLocation}, {"My Music", QStandardPaths::MusicLocation},
        {"My Video", QStandardPaths::MoviesLocation},      {"AppData", QStandardPaths::GenericDataLocation},
        {"Local AppData", QStandardPaths::GenericDataLocation},
    };
    for (const auto &k : known) {
        if (SameText(Name, QLatin1String(k.name)))
            return QStandardPaths::writableLocation(k.location);
    }
    return QString();
}

bool ShellDeleteFiles(const QString &Files, bool AllowUndo, bool Confirm, bool Silent,
                      bool ShowErrors)
{
    Q_UNUSED(Silent) // there is no progress window to suppress
    QString list = Files;
    if (list.endsWith(QLatin1Char('\\')) || list.endsWith(QLatin1Char('/')))
        list.chop(1);
    QStringList files;
    // The semicolon always separates, so a file whose name contains one cannot be passed.
    const QStringList entries = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        files += ExpandEntry(entry);
    // Patterns that match nothing end here with false, before the user is asked.
    if (files.isEmpty())
        return false;
    if (Confirm) {
        // The count is taken after expansion, so "*.tmp" with three matches asks about "these 3
        // items".
        const QString what = files.size() == 1 ? QStringLiteral("this item")
                                               : QStringLiteral("these %1 items").arg(files.size());
        const QString question = AllowUndo
                                     ? QStringLiteral("Are you sure you want to move %1 to the Trash?").arg(what)
                                     : QStringLiteral("Are you sure you want to permanently delete %1?").arg(what);
        if (!AskYesNo(question))
            return false;
    }
    bool ok = true;
    for (const QString &file : files) {
        const QFileInfo info(file);
        // A skipped folder does not count as a failure. isDir follows links, so a link to a folder
        // is skipped too.
        if (info.isDir())
            continue; // folders are never deleted
        // exists() is false for a link whose target is gone; the isSymLink test lets such a link
        // be deleted. A failed move to the trash is not followed by a permanent deletion.
        const bool done = info.exists() || info.isSymLink()
                              ? (AllowUndo ? QFile::moveToTrash(file) : QFile::remove(file))
                              : false;
        if (!done) {
            // The remaining files are still tried, so false can mean that part of the list was
            // deleted.
            ok = false;
            if (ShowErrors)
                ShowError(QStringLiteral("Cannot delete file: ") + file);
        }
    }
    return ok;
}

// Deletes permanently and without asking. ShowErrors can still bring up a message for each file
// that fails.
bool DeleteFilesQuietly(const QString &Files, bool ShowErrors)
{
    try {
        return ShellDeleteFiles(Files, false, false, true, ShowErrors);
    } catch (...) {
        return false;
    }
}

QString TrimFieldLine(const QString &Line, bool AlsoEnd)
{
    int start = 0;
    int end = Line.size();
    while (start < end && IsFieldLineTrimChar(Line.at(start)))
        ++start;
    if (AlsoEnd) {
        // The start bound stops a line of only dashes or blanks from being trimmed past its
        // beginning; it becomes empty.
        while (end > start && IsFieldLineTrimChar(Line.at(end - 1)))
            --end;
    }
    return Line.mid(start, end - start);
}

QString ReadMessageFieldFromText(const QString &FieldName, const QString &Separator, const QString &Text,
                                 bool TreatMultipleSpacesAsDelimiters)
{
    QString result;
    if (Text.isEmpty())
        return result;
    try {
        if (FieldName.isEmpty())
            throw EError(QStringLiteral("Invalid Message Field specified"));
        QStringList lines = SplitLines(Text);
        Log(SReadField, QStringLiteral("Start, Process (") + QString::number(lines.size()) + QStringLiteral("): ") + Text);
        const QString key = FieldName + Separator;
        const QLatin1String threeBlanks("   ");
        // Lines split off below are appended and visited in turn.
        for (int i = 0; i < lines.size(); ++i) {
            // Only the front is trimmed, so "- * Name: Ann" becomes "Name: Ann" while a dash at
            // the end of a value survives.
            QString line = TrimFieldLine(lines.at(i), false);
            Log(SReadField, QStringLiteral("Process Line: ") + line);
            if (TreatMultipleSpacesAsDelimiters) {
                // Blanks at the end go first, so that they are not taken for a delimiter.
                const QString trimmed = TrimRight(line);
                const int run = trimmed.indexOf(threeBlanks);
                if (run >= 0) {
                    line = TrimRight(trimmed.left(run));
                    // For "Name: Ann   Phone: 12" run is 9: the line becomes "Name: Ann" and
                    // "Phone: 12" is appended. Further runs in the rest are split when its turn
                    // comes, and each rest is shorter, so this ends.
                    const QString rest = trimmed.mid(run + 3);
                    if (!rest.isEmpty()) {
                        Log(SReadField, QStringLiteral("Adding Split Line: ") + rest);
                        lines.append(rest);
                    }
                }
            }
            // The field name must open the line, in any case. The first match ends the search even
            // when its value is empty, so the caller cannot tell an empty field from a missing
            // one.
            if (line.size() >= key.size() && SameText(line.left(key.size()), key)) {
                result = Trim(line.mid(key.size()));
                Log(SReadField, QStringLiteral("Field: \"") + key + QStringLiteral("\"=\"") + result + QLatin1Char('"'));
                return result;
            }
            Log(SReadField, QStringLiteral("Field: \"") + key + QStringLiteral("\" not found"));
        }
    } catch (const EVandorError &e) {
        Log(SReadField, QStringLiteral("Error: %1").arg(e.message()));
        result.clear();
    }
    return result;
}

