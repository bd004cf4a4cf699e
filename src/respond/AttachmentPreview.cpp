#include "respond/AttachmentPreview.h"

#include "data/AttachmentSets.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"

#include <QFileInfo>

namespace {
QString OrDefault(const QString &masks, const QString &def) { return Trim(masks).isEmpty() ? def : masks; }
} // namespace

AttachmentPreviewKind AttachmentPreviewKindOf(const QString &fileName, const QString &imageMasks,
                                              const QString &textMasks, const QString &webMasks)
{
    if (FileMatchesFilter(fileName, OrDefault(imageMasks, DefaultPreviewFormatsImages)))
        return AttachmentPreviewKind::Image;
    if (FileMatchesFilter(fileName, OrDefault(textMasks, DefaultPreviewFormatsText)))
        return AttachmentPreviewKind::Text;
    if (FileMatchesFilter(fileName, OrDefault(webMasks, DefaultPreviewFormatsIE))) {
        if (FileHasExtension(fileName, QStringLiteral(".pdf")))
            return AttachmentPreviewKind::Pdf;
        if (IsHtmlFile(fileName, true))
            return AttachmentPreviewKind::Html;
    }
    return AttachmentPreviewKind::None;
}

AttachmentPreviewKind AttachmentPreviewKindOf(const QString &fileName)
{
    const LiveSettings &o = Options();
    return AttachmentPreviewKindOf(fileName, o.PreviewFormatsImages, o.PreviewFormatsText, o.PreviewFormatsIE);
}

QString AttachmentCountHeading(int count) { return QStringLiteral("Attachments: ") + QString::number(count); }

QString AttachmentHeading(int index, int count, const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString size = info.exists() ? FormatFileSize(info.size()) : QStringLiteral("???");
    return QStringLiteral("Attachment %1 of %2: %3 (%4)").arg(index + 1).arg(count).arg(AttachmentSentName(fileName), size);
}

QString RtfToPlainText(const QString &rtf)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return rtf;
    // Groups whose text is not the document's.
    static const QStringList skipped = {QStringLiteral("fonttbl"),  QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
                                        QStringLiteral("info"),     QStringLiteral("pict"),     QStringLiteral("header"),
                                        QStringLiteral("footer"),   QStringLiteral("object"),   QStringLiteral("listtable"),
                                        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
                                        QStringLiteral("generator"), QStringLiteral("xmlnstbl")};
    QString out;
    const int n = int(rtf.size());
    int depth = 0;
    int skipDepth = -1; // the depth of a group being skipped, -1 for none
    int ucSkip = 1;     // characters after \uN that stand in for it
    int pendingSkip = 0;
    for (int i = 0; i < n;) {
        const QChar c = rtf.at(i);
        if (c == QLatin1Char('{')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            ++i;
            continue;
        }
        const bool skipping = skipDepth >= 0;
        if (c == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = rtf.at(i + 1);
            if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
                if (!skipping && pendingSkip == 0)
                    out += next;
                else if (pendingSkip > 0)
                    --pendingSkip;
                i += 2;
                continue;
            }
            if (next == QLatin1Char('\'')) {
                bool ok = false;
                const int code = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok && !skipping) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        out += FromWin1252(QByteArray(1, char(code)));
                }
                i += 4;
                continue;
            }
            if (next == QLatin1Char('*')) {
                // An optional destination: skipped when not understood.
                if (!skipping)
                    skipDepth = depth;
                i += 2;
                continue;
            }
            if (!next.isLetter()) {
                // A control symbol: "\~" a non-breaking space, "\-" an optional hyphen.
                if (!skipping && next == QLatin1Char('~'))
                    out += QChar(0xA0);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && rtf.at(j).isLetter())
                ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            int k = j;
            if (k < n && (rtf.at(k) == QLatin1Char('-') || rtf.at(k).isDigit())) {
                ++k;
                while (k < n && rtf.at(k).isDigit())
                    ++k;
            }
            const QString param = rtf.mid(j, k - j);
            if (k < n && rtf.at(k) == QLatin1Char(' '))
                ++k; // the delimiting blank belongs to the control word
            i = k;
            if (skipping)
                continue;
            if (skipped.contains(word)) {
                skipDepth = depth;
            } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
                out += QStringLiteral("\r\n");
            } else if (word == QLatin1String("tab")) {
                out += QLatin1Char('\t');
            } else if (word == QLatin1String("uc")) {
                ucSkip = param.toInt();
            } else if (word == QLatin1String("u")) {
                int code = param.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(char16_t(code));
                pendingSkip = ucSkip;
            }
            continue;
        }
        ++i;
        if (skipping || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (pendingSkip > 0) {
            --pendingSkip;
            continue;
        }
        out += c;
    }
    return out;
}
