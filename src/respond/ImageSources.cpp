/*
 * Finds the images an HTML body refers to and turns each local reference into the path of an
 * existing file. ExtractImageSources does the work: it goes through the references one by one,
 * tries several spellings of the path, may ask the user, and then lists the path, rewrites the
 * body through ReplaceImageAttributeValue, or both. ListImageSources and ResolveImageSources call
 * it with a copy of the argument their own callers must not see changed. The base folder can move
 * during a run, so an earlier answer affects the references after it.
 */
#include "respond/ImageSources.h"

#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/RegexRoutines.h"
#include "shared/InlineImageSources.h"

#include <QFileInfo>
#include <QRegularExpression>
#include "platform/ProgramServices.h"

namespace {
const Routine ExtractRoutine("ExtractImageSources");

// A folder of that name does not count as the image.
bool FileThere(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Takes "/a.png", "C:/a.png" and "\\server\a.png" as absolute. The worker has already turned
// backslashes into slashes, so there a network path is caught by the first test.
bool IsAbsoluteReference(const QString &ref)
{
    return ref.startsWith(QLatin1Char('/')) || (ref.size() > 1 && ref.at(1) == QLatin1Char(':')) ||
           ref.startsWith(QLatin1String("\\\\"));
}

// A file: URL as a local path; the slashes after "file://" are one root.
QString FileUrlToPath(const QString &ref)
{
    QString rest = ref.mid(7);
    int i = 0;
    while (i < rest.size() && rest.at(i) == QLatin1Char('/'))
        ++i;
    rest = rest.mid(i);
    if (rest.size() > 1 && rest.at(1) == QLatin1Char(':'))
        return rest; // a drive path as stored by another system
    return QLatin1Char('/') + rest;
}

// Only the double quote is encoded, because ReplaceImageAttributeValue puts the value between
// double quotes, where a bare one would end it early.
QString AttributeValueForHtml(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}
} // namespace

QString MissingImageQuestion(const QString &Reference)
{
    return QStringLiteral("The image, ") + Reference +
           QStringLiteral(", cannot be located.  Would you like to browse for the image now?");
}

QString ReplaceImageAttributeValue(const QString &Html, const QString &Reference, const QString &Replacement)
{
    // An empty reference would match each empty src="" and fill it with the replacement.
    if (Reference.isEmpty())
        return Html;
    // The reference is escaped because dots and brackets in file names would otherwise act as
    // pattern signs. The unquoted form must be followed by a blank, ">" or "/>", so "a.png" is not
    // found within "a.png.bak". Case is ignored in the reference too, not just in the attribute
    // name.
    const QString ref = QRegularExpression::escape(Reference);
    const QRegularExpression pattern(QStringLiteral("(?i)(\\b(?:src|background)\\s*=\\s*)(?:\"") + ref +
                                     QStringLiteral("\"|'") + ref + QStringLiteral("'|") + ref +
                                     QStringLiteral("(?=[\\s>]|/>))"));
    const QString value = QLatin1Char('"') + AttributeValueForHtml(Replacement) + QLatin1Char('"');
    // The result is pieced together by hand so that the replacement goes in literally;
    // QString::replace with a pattern would read a "\1" in a path as a captured group. The first
    // group keeps the attribute name and its spacing as written.
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(Html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += Html.mid(copied, m.capturedStart() - copied);
        out += m.captured(1) + value;
        copied = m.capturedEnd();
    }
    out += Html.mid(copied);
    return out;
}

bool ExtractImageSources(QString &Source, QString &BasePath, QStringList *ImageList, bool RewriteSource,
                         const ImageBrowser &Browser, bool AllowBrowse, bool ClearList)
{
    Log(ExtractRoutine, QStringLiteral("Start, Source: ") + Source);
    Log(ExtractRoutine, QStringLiteral("HTMLBasePath: ") + BasePath);
    if (ClearList && ImageList)
        ImageList->clear();
    // The caller's BasePath is normalized even when the body has no images. The closing separator
    // is needed because file names are appended to it directly below.
    BasePath = AddTrailingBackslash(QString(BasePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    QStringList found;
    GetHtmlImageSources(Source, found, true, true);
    // One replacement call changes all places with the same reference, so each needs handling just
    // once when rewriting. Without rewriting, the references keep the order and the repeats they
    // were found with.
    if (RewriteSource) {
        found.sort();
        found.removeDuplicates();
    }
    Log(ExtractRoutine, QStringLiteral("Images Found: ") + QString::number(found.size()));
    for (const QString &reference : std::as_const(found)) {
        try {
            Log(ExtractRoutine, QStringLiteral("Image Found: ") + reference);
            // A field token is filled in later.
            if (reference.size() > 1 && reference.startsWith(QLatin1Char('%')) && reference.endsWith(QLatin1Char('%')))
                continue;
            if (reference.size() <= 2 || IsHttpUrl(reference))
                continue;
            QString path = reference;
            if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
                path = FileUrlToPath(path);
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!IsAbsoluteReference(path))
                path = GetFullPath(BasePath + path);
            // With the base "/mail/", "pics/my%20cat.png" is tried as "/mail/pics/my%20cat.png",
            // then "/mail/pics/my cat.png", then "/mail/my%20cat.png". The path changes only when
            // a candidate exists, so the later steps start from the unchanged spelling.
            if (!FileThere(path)) {
                const QString spaced = QString(path).replace(QLatin1String("%20"), QLatin1String(" "));
                if (FileThere(spaced))
                    path = spaced;
            }
            if (!FileThere(path)) {
                const QString bare = BasePath + ExtractFileName(path);
                if (FileThere(bare))
                    path = bare;
            }
            if (!FileThere(path)) {
                // Without a way to ask, a missing image is passed over: it is not listed, its
                // reference stays as it is, and the run still returns true.
                if (!AllowBrowse || !Browser)
                    continue;
                const ModalResult answer =
                    Services().prompter->Message(MissingImageQuestion(reference), MsgKind::Confirmation, mbYesNoCancel);
                // Cancel, or no answer, ends the whole run, while No skips this one image. Paths
                // already listed and references already rewritten stay so.
                if (answer == mrCancel || answer == mrNone) {
                    Log(ExtractRoutine, QStringLiteral("End"));
                    return false;
                }
                if (answer != mrYes)
                    continue;
                QString chosen;
                if (!Browser(BasePath, ExtractFileName(path), chosen) || chosen.isEmpty())
                    continue;
                path = chosen;
                // The remaining references are now resolved against the folder just chosen, so one
                // answer can settle several missing images that lie together.
                BasePath = AddTrailingBackslash(QFileInfo(chosen).absolutePath());
            }
            if (ImageList)
                ImageList->append(path);
            if (RewriteSource && path != reference)
                Source = ReplaceImageAttributeValue(Source, reference, path);
            Log(ExtractRoutine, QStringLiteral("Added: ") + path);
        } catch (const std::exception &e) {
            // A failure costs only the reference at hand; the loop goes on with the next one.
            LogError(ExtractRoutine, e);
        }
    }
    Log(ExtractRoutine, QStringLiteral("End"));
    return true;
}

bool ListImageSources(const QString &Source, QString &BasePath, QStringList &ImageList, const ImageBrowser &Browser,
                      bool AllowBrowse, bool ClearList)
{
    // The worker takes its source by non-const reference, which the caller's const text cannot be
    // bound to.
    QString copy = Source;
    return ExtractImageSources(copy, BasePath, &ImageList, false, Browser, AllowBrowse, ClearList);
}

bool ResolveImageSources(QString &Source, const QString &BasePath, bool AllowBrowse, const ImageBrowser &Browser)
{
    // A folder the user browses to serves the rest of this run and is then forgotten.
    QString base = BasePath;
    return ExtractImageSources(Source, base, nullptr, true, Browser, AllowBrowse, false);
}

void RewriteImageSources(const QString &Html, bool ToCid, QString &Out)
{
    Out = SetHtmlImageSourcesToCid(Html, ToCid, ToCid);
}

QString CleanImageFileName(const QString &Reference)
{
    // Without a separator the cut stays at -1 and the whole reference is the name. "C:\pics\my
    // cat.png" is cut after the last "\" and becomes "my_cat.png".
    qsizetype cut = -1;
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = qMax(cut, Reference.lastIndexOf(c));
    QString name = Reference.mid(cut + 1);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (;;) {
        if (name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String(".\\")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1String("../")) || name.startsWith(QLatin1String("..\\")))
            name.remove(0, 3);
        else
            break;
    }
    return name;
}
