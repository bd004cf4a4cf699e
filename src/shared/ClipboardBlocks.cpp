/*
 * Collects data blocks in one pending QMimeData and passes them to Qt's clipboard in a single step
 * at the close. Opening only sets a flag and discards leftovers; the pending object appears with
 * the first put or an explicit emptying, and closing without one changes nothing. The open flag
 * and pending pointer are plain globals shared by all functions here, without locking. Reads look
 * at the pending blocks first and then at the system clipboard.
 */
#include "shared/ClipboardBlocks.h"

#include "platform/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

const QString CF_TEXT = QStringLiteral("text/plain");
const QString CF_HTMLFORMAT = QStringLiteral("text/html");
const QString CF_QUICKTEXT = QStringLiteral("application/x-vandor-quick-text");

namespace {

const QString SCannotOpen = QStringLiteral("could not open the clipboard.");
const QString SCannotCopy = QStringLiteral("could not copy data block to clipboard.");

bool g_open = false;
// The blocks collected since the clipboard was opened; null until the first
// change, so that a read-only opening leaves the clipboard alone.
QMimeData *g_pending = nullptr;

// Gives null when the application object is missing or is not a GUI one, since
// QGuiApplication::clipboard() needs a GUI application. Callers must test the result.
QClipboard *SystemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData *CurrentData()
{
    // Blocks put since the opening are seen before they reach the system clipboard.
    if (g_pending)
        return g_pending;
    QClipboard *clipboard = SystemClipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

QMimeData *PendingData()
{
    if (!g_pending) {
        // Putting a block without emptying first keeps the formats already there.
        auto *pending = new QMimeData;
        QClipboard *clipboard = SystemClipboard();
        // setMimeData later replaces the clipboard's whole contents, so formats that should
        // survive must be copied into the new object now.
        if (const QMimeData *current = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr) {
            const QStringList formats = current->formats();
            for (const QString &f : formats)
                pending->setData(f, current->data(f));
        }
        g_pending = pending;
    }
    return g_pending;
}

// The bytes of a text block up to its first NUL.
QByteArray UpToNul(const QByteArray &data)
{
    const int nul = data.indexOf('\0');
    return nul < 0 ? data : data.left(nul);
}

// HTML without a clipboard header ("Version:...", "StartHTML:..." lines).
QString WithoutHtmlHeader(const QString &html)
{
    if (!html.startsWith(QLatin1String("Version:")))
        return html;
    static const char *const keys[] = {"Version:", "StartHTML:", "EndHTML:", "StartFragment:",
                                       "EndFragment:", "StartSelection:", "EndSelection:", "SourceURL:"};
    // Strips lines from the top as long as they begin with a known key, in whatever order they
    // come; the first other line starts the HTML.
    int pos = 0;
    for (;;) {
        bool isHeader = false;
        for (const char *key : keys) {
            if (QStringView(html).mid(pos).startsWith(QLatin1String(key))) {
                isHeader = true;
                break;
            }
        }
        if (!isHeader)
            break;
        const int eol = html.indexOf(QLatin1Char('\n'), pos);
        // The text ends within a header line, so no HTML follows.
        if (eol < 0)
            return QString();
        pos = eol + 1;
    }
    return html.mid(pos);
}

QString Offset(qsizetype n)
{
    // Pads with zeros to ten digits: 105 becomes "0000000105".
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

} // namespace

QString RegisterClipboardFormat(const QString &Name)
{
    if (Name == QLatin1String("HTML Format"))
        return CF_HTMLFORMAT;
    if (Name == QLatin1String("Quick Text Format"))
        return CF_QUICKTEXT;
    return Name;
}

EclipboardError::EclipboardError(const QString &Text, int Code, const QString &SystemMessage)
    : EVandorError(QStringLiteral("APIClipboard: ") + Text + QStringLiteral("\r\nSystem error code: ") +
                   QString::number(Code) + QStringLiteral("\r\nSystem error message: ") + SystemMessage)
{
}

void OpenClipboard()
{
    // Openings do not nest: a second one throws even within the same caller, so code holding a
    // ClipboardOpener must not call WriteClipboardBlock or ReadClipboardBlock.
    if (g_open || !SystemClipboard())
        throw EclipboardError(SCannotOpen);
    g_open = true;
    delete g_pending;
    g_pending = nullptr;
}

void EmptyClipboard()
{
    if (!g_open)
        return;
    delete g_pending;
    // An empty object, unlike a null pointer, makes the close replace the clipboard and stops
    // PendingData from copying the old formats.
    g_pending = new QMimeData;
}

void CloseClipboard()
{
    if (!g_open)
        return;
    // The globals are reset before the handover, so the module already counts as closed while Qt
    // handles the new data.
    g_open = false;
    QMimeData *data = g_pending;
    g_pending = nullptr;
    if (!data)
        return;
    // setMimeData takes ownership of the object; it must be deleted here only when no clipboard
    // takes it.
    if (QClipboard *clipboard = SystemClipboard())
        clipboard->setMimeData(data, QClipboard::Clipboard);
    else
        delete data;
}

bool ClipboardIsOpen()
{
    return g_open;
}

void PutClipboardBlock(const QString &Format, const QByteArray &Data)
{
    // This test comes before the open check, so empty data is accepted silently even while the
    // clipboard is closed.
    if (Data.isEmpty())
        return;
    if (!g_open)
        throw EclipboardError(SCannotCopy);
    QMimeData *data = PendingData();
    if (Format == CF_TEXT) {
        data->setData(CF_TEXT, UpToNul(Data));
    } else if (Format == CF_HTMLFORMAT) {
        data->setData(CF_HTMLFORMAT, WithoutHtmlHeader(QString::fromUtf8(UpToNul(Data))).toUtf8());
    } else {
        data->setData(Format, Data);
    }
}

void WriteClipboardBlock(const QString &Format, const QByteArray &Data, bool EmptyFirst)
{
    ClipboardOpener opener;
    if (EmptyFirst)
        EmptyClipboard();
    PutClipboardBlock(Format, Data);
}

void CopyClipboardBlock(const QString &Format, QByteArray &Stream)
{
    const QMimeData *data = CurrentData();
    if (data && data->hasFormat(Format))
        Stream += data->data(Format);
}

void ReadClipboardBlock(const QString &Format, QByteArray &Stream)
{
    ClipboardOpener opener;
    CopyClipboardBlock(Format, Stream);
}

void SetClipboardText(const QString &Text)
{
    // Without this return, an empty text would still empty the clipboard, because
    // WriteClipboardBlock empties it before the put.
    if (Text.isEmpty())
        return;
    WriteClipboardBlock(CF_TEXT, Text.toUtf8(), true);
}

QString GetClipboardText()
{
    const QMimeData *data = CurrentData();
    if (!data || !data->hasText())
        return QString();
    QString text = data->text();
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QString GetClipboardHtml()
{
    const QMimeData *data = CurrentData();
    if (!data || !data->hasHtml())
        return QString();
    QString html = data->html();
    const int nul = html.indexOf(QChar(0));
    if (nul >= 0)
        html.truncate(nul);
    if (html.isEmpty())
        return QString();
    // HTML that already carries a header is returned with its own offsets.
    if (html.startsWith(QLatin1String("Version:")))
        return html;

    const QLatin1String startMark("<!--StartFragment-->");
    const QLatin1String endMark("<!--EndFragment-->");
    qsizetype fragStart = 0;
    qsizetype fragEnd = html.size();
    const qsizetype s = html.indexOf(startMark, 0, Qt::CaseInsensitive);
    if (s >= 0) {
        // The end mark is searched only after the start mark, and both must be found; otherwise
        // the whole HTML stays the fragment.
        const qsizetype e = html.indexOf(endMark, s + startMark.size(), Qt::CaseInsensitive);
        if (e >= 0) {
            fragStart = s + startMark.size();
            fragEnd = e;
        }
    }
    // Every offset has ten digits, so the header's length is known beforehand.
    const qsizetype headerLength = Offset(0).size() * 4 + QStringLiteral("Version:0.9\r\nStartHTML:\r\nEndHTML:\r\n"
                                                                           "StartFragment:\r\nEndFragment:\r\n").size();
    // The header takes 65 fixed characters plus four offsets of ten, 105 in all. For "Hi" between
    // the two marks the HTML has 20 + 2 + 18 = 40 characters, giving StartHTML 105, EndHTML 145,
    // StartFragment 125 and EndFragment 127.
    return QStringLiteral("Version:0.9\r\nStartHTML:") + Offset(headerLength) + QStringLiteral("\r\nEndHTML:") +
           Offset(headerLength + html.size()) + QStringLiteral("\r\nStartFragment:") + Offset(headerLength + fragStart) +
           QStringLiteral("\r\nEndFragment:") + Offset(headerLength + fragEnd) + QStringLiteral("\r\n") + html;
}
