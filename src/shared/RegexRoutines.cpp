#include "shared/RegexRoutines.h"

#include "shared/HtmlText.h"

namespace {

constexpr auto DotAll = QRegularExpression::DotMatchesEverythingOption;

void AddSources(const QString &html, const QRegularExpression &pattern, const QRegularExpression &tagStart,
                QStringList &list)
{
    HtmlTagMatcher matcher(pattern, tagStart, html);
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = matcher.Next(from);
        if (!m.hasMatch())
            return;
        if (m.capturedLength(3) > 0)
            list.append(m.captured(3));
        from = m.capturedEnd(0);
    }
}

} // namespace

QString ValidUtf16(const QString &S)
{
    const qsizetype n = S.size();
    const QChar *d = S.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        else if (d[i].isSurrogate())
            break;
    }
    if (i >= n)
        return S;
    QString out = S;
    for (; i < n; ++i) {
        if (out.at(i).isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

HtmlTagMatcher::HtmlTagMatcher(const QRegularExpression &Pattern, const QRegularExpression &TagStart,
                                 const QString &S, bool EndsWithBracket)
    : FPattern(Pattern), FTagStart(TagStart), FText(S), FEndsWithBracket(EndsWithBracket)
{
}

qsizetype HtmlTagMatcher::NextBracket(qsizetype From)
{
    // The last answer still holds when it lies at or after From (or was "none").
    if (FBracketFrom < 0 || FBracketFrom > From || (FBracket >= 0 && FBracket < From)) {
        FBracketFrom = From;
        FBracket = FText.indexOf(QLatin1Char('>'), From);
    }
    return FBracket;
}

QRegularExpressionMatch HtmlTagMatcher::Next(qsizetype From)
{
    constexpr auto NoCheck = QRegularExpression::DontCheckSubjectStringMatchOption;
    qsizetype pos = From;
    while (pos < FText.size()) {
        const QRegularExpressionMatch start = FTagStart.match(FText, pos, QRegularExpression::NormalMatch, NoCheck);
        if (!start.hasMatch())
            break;
        const qsizetype p = start.capturedStart(0);
        const qsizetype gt = NextBracket(p);
        // Without any ">" left a pattern that ends with one cannot match, and
        // trying would rescan the rest of the text for every attribute.
        if (gt < 0 && FEndsWithBracket)
            break;
        QRegularExpressionMatch m = FPattern.match(FText, p, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption | NoCheck);
        if (m.hasMatch())
            return m;
        if (gt < 0)
            break;
        pos = gt + 1;
    }
    return QRegularExpressionMatch();
}

bool IsWordGeneratedHtml(const QString &S)
{
    return S.contains(QLatin1String("<o:p>"));
}

bool HasPersonalizationFields(const QString &S, QStringList *List)
{
    // A token is "%" + one of the field prefixes + as little as possible + "%".
    // "[^%]*" is the lazy ".*" of the token grammar: it can only stop at the
    // first "%" anyway.
    static const QRegularExpression tokens(
        QStringLiteral("%(QUICK_TEXT:[^%]*|RESPONSE:[^%]*|PROFILE_[^%]*|MESSAGE_[^%]*|"
                       "MESSAGE_WEB_FORM_FIELD:[^%]*|NOW_[^%]*|PRODUCT_[^%]*|CONTACT_[^%]*|"
                       "START|SALUTATION|BREAK|ADVANCED_[^%]*)%"),
        QRegularExpression::CaseInsensitiveOption | DotAll);
    const QString subject = ValidUtf16(S);
    if (!List)
        return tokens.match(subject).hasMatch();
    bool found = false;
    QRegularExpressionMatchIterator it = tokens.globalMatch(subject);
    while (it.hasNext()) {
        List->append(it.next().captured(0));
        found = true;
    }
    return found;
}

void GetHtmlImageSources(const QString &Html, QStringList &List, bool WithBackgrounds, bool WithUnquoted)
{
    static const QRegularExpression imgStart(QStringLiteral("(?i)<img\\s"));
    static const QRegularExpression bodyStart(QStringLiteral("(?i)<(body)\\s"));
    static const QRegularExpression tableStart(QStringLiteral("(?i)<(table|td)\\s"));
    static const QRegularExpression quotedImg(
        QStringLiteral("(?i)<img\\s[^>]*(src)\\s*=\\s*(\")([^\"]*)\\2[^>]*>"), DotAll);
    static const QRegularExpression unquotedImg(
        QStringLiteral("(?i)<img\\s[^>]*(src)\\s*=(\\s*)([^\\s\">]*)\\2[^>]*>"), DotAll);
    static const QRegularExpression quotedBody(
        QStringLiteral("(?i)<(body)\\s[^>]*background\\s*=\\s*(\")([^\"]*)\\2[^>]*>"), DotAll);
    static const QRegularExpression quotedTable(
        QStringLiteral("(?i)<(table|td)\\s[^>]*background\\s*=\\s*(\")([^\"]*)\\2[^>]*>"), DotAll);
    static const QRegularExpression unquotedBody(
        QStringLiteral("(?i)<(body)\\s[^>]*background\\s*=(\\s*)([^\\s\">]*)\\2[^>]*>"), DotAll);

    const QString html = ValidUtf16(Html);
    AddSources(html, quotedImg, imgStart, List);
    if (WithUnquoted)
        AddSources(html, unquotedImg, imgStart, List);
    if (WithBackgrounds) {
        AddSources(html, quotedBody, bodyStart, List);
        AddSources(html, quotedTable, tableStart, List);
    }
    if (WithBackgrounds && WithUnquoted)
        AddSources(html, unquotedBody, bodyStart, List);
}

QString RepairUrlAmpersands(const QString &S)
{
    static const QRegularExpression address(QStringLiteral("https?://\\S*"), DotAll);
    static const QRegularExpression escaped(QStringLiteral("&(?:amp;){2,}"));
    const QString subject = ValidUtf16(S);
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(0).contains(QLatin1String("&amp;amp;")))
            continue;
        out += QStringView(subject).mid(copied, m.capturedStart(0) - copied);
        QString url = m.captured(0);
        url.replace(escaped, QStringLiteral("&amp;"));
        out += url;
        copied = m.capturedEnd(0);
    }
    if (copied == 0)
        return S;
    out += QStringView(subject).mid(copied);
    return out;
}

QString SetHtmlTitle(const QString &Html, const QString &Title)
{
    QString out = Html;
    if (HasHtmlTitle(Html))
        out.replace(QLatin1String("<TITLE></TITLE>"), QStringLiteral("<title>") + Title + QStringLiteral("</title>"),
                    Qt::CaseInsensitive);
    else
        out.replace(QLatin1String("<HEAD>"), QStringLiteral("<HEAD><TITLE>") + Title + QStringLiteral("</TITLE>"),
                    Qt::CaseInsensitive);
    return out;
}
