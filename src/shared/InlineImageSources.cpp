#include "shared/InlineImageSources.h"

#include "shared/RegexRoutines.h"

#include <QRegularExpression>

namespace {

constexpr auto DotAll = QRegularExpression::DotMatchesEverythingOption;

const QRegularExpression &BackgroundTagStart()
{
    static const QRegularExpression re(QStringLiteral("(?i)<(body|table|td)\\s"));
    return re;
}

// Replaces every match of a tag pattern through Rebuild (which gets the match
// and appends the replacement); the text between matches is copied.
template <typename Rebuild>
QString ReplaceTagMatches(const QString &s, const QRegularExpression &pattern, const QRegularExpression &tagStart,
                          bool endsWithBracket, Rebuild rebuild)
{
    QString out;
    qsizetype copied = 0;
    HtmlTagMatcher matcher(pattern, tagStart, s, endsWithBracket);
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = matcher.Next(from);
        if (!m.hasMatch())
            break;
        out += QStringView(s).mid(copied, m.capturedStart(0) - copied);
        rebuild(m, out);
        copied = from = m.capturedEnd(0);
    }
    if (copied == 0)
        return s;
    out += QStringView(s).mid(copied);
    return out;
}

// Unquoted background="x.gif" becomes background="x.gif" in double quotes.
QString QuoteUnquotedBackgrounds(const QString &s)
{
    static const QRegularExpression unquoted(
        QStringLiteral("(?i)(<(body|table|td)\\s[^>]*?background\\s*=\\s*)([^\"\\s>]+)"), DotAll);
    return ReplaceTagMatches(s, unquoted, BackgroundTagStart(), false, [](const QRegularExpressionMatch &m, QString &out) {
        out += m.captured(1) + QLatin1Char('"') + m.captured(3) + QLatin1Char('"');
    });
}

QString RewriteReferences(const QString &s, const QRegularExpression &pattern, const QRegularExpression &tagStart,
                          bool useCid, bool replaceSpaces)
{
    static const QRegularExpression remote(QStringLiteral("(ftp://ftp.|http)"), DotAll);
    return ReplaceTagMatches(s, pattern, tagStart, true, [&](const QRegularExpressionMatch &m, QString &out) {
        const QString folder = m.captured(3);
        const QString file = m.captured(4);
        const bool inlineData = (folder + file).startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
        if (inlineData || remote.match(folder).hasMatch()) {
            out += m.captured(0);
            return;
        }
        out += m.captured(1);
        if (!useCid) {
            out += file;
        } else if (!replaceSpaces) {
            out += QLatin1String("cid:") + file;
        } else {
            QString name = file;
            name.replace(QLatin1Char(' '), QLatin1Char('_'));
            name.replace(QLatin1String("%20"), QLatin1String("_"));
            out += QLatin1String("cid:") + name;
        }
        out += m.captured(5);
    });
}

} // namespace

QString SetHtmlImageSourcesToCid(const QString &Html, bool UseCid, bool ReplaceSpaces)
{
    // Group 1: the tag up to the opening quote; 3: the folder part of the
    // reference (up to its last "/", "\" or ":"); 4: the file name; 5: the
    // closing quote and the rest of the tag. The folder part is written
    // greedily up to its last separator, which is what a lazy folder followed
    // by a separator-free name comes to, without retrying every split.
    static const QRegularExpression imgStart(QStringLiteral("(?i)<(img)\\s"));
    static const QRegularExpression images(
        QStringLiteral("(?i)(<(img)\\s[^>]*?src\\s*=\\s*\")((?:[^\"]*[/\\\\:])?)([^/\\\\:\"]*)(\"[^>]*>)"), DotAll);
    static const QRegularExpression backgrounds(
        QStringLiteral("(?i)(<(body|table|td)\\s[^>]*?background\\s*=\\s*\")((?:[^\"]*[/\\\\:])?)([^/\\\\:\"]+)(\"[^>]*>)"),
        DotAll);

    QString s = QuoteUnquotedBackgrounds(ValidUtf16(Html));
    s = RewriteReferences(s, images, imgStart, UseCid, ReplaceSpaces);
    s = RewriteReferences(s, backgrounds, BackgroundTagStart(), UseCid, ReplaceSpaces);
    return RemoveBaseHref(s);
}

QString RemoveBaseHref(const QString &Html)
{
    // The lazy "[^>]*?HREF=.*?>": from the first "HREF=" in the tag to the
    // first ">" after it.
    static const QRegularExpression baseStart(QStringLiteral("(?i)<BASE\\s"));
    static const QRegularExpression base(QStringLiteral("(?i)(<BASE\\s[^>]*?(HREF=[^>]*>))"), DotAll);
    return ReplaceTagMatches(ValidUtf16(Html), base, baseStart, true, [](const QRegularExpressionMatch &, QString &) {});
}
