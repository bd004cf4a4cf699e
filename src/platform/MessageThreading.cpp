/*
 * Extracts message identifiers from the header block of an original message and builds the
 * In-Reply-To and References values of an answer from them. A header is first found and unfolded,
 * then scanned for bracketed identifiers, and the resulting list is freed of duplicates and
 * bounded. The same extraction reads back threading that was stored as header lines.
 */
#include "platform/MessageThreading.h"

namespace {

// Longer lists keep the first identifier (the start of the thread) and the
// most recent ones, as mail programs do, so that a hostile or endless thread
// cannot grow the header without bound.
constexpr int kMaxReferences = 40;
constexpr int kMaxIdLength = 250;
constexpr int kFoldWidth = 78;

bool IsIdChar(QChar c)
{
    const ushort u = c.unicode();
    return u > 32 && u < 127 && u != '<' && u != '>' && u != '(' && u != ')' && u != ',' && u != ';' && u != '\\' &&
           u != '"';
}

QStringList Bounded(QStringList ids)
{
    ids.removeDuplicates();
    // Duplicates are gone by now, so the limit counts distinct identifiers. Of 50, the first and
    // the last 39 stay, which makes 40.
    if (ids.size() > kMaxReferences)
        ids = QStringList{ids.first()} + ids.mid(ids.size() - (kMaxReferences - 1));
    return ids;
}

} // namespace

QStringList MessageIdsOfHeaderValue(const QString &Value)
{
    QStringList ids;
    int pos = 0;
    while (true) {
        const int open = Value.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const int close = Value.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        const QString inner = Value.mid(open + 1, close - open - 1);
        bool good = !inner.isEmpty() && inner.size() <= kMaxIdLength && inner.contains(QLatin1Char('@'));
        for (int i = 0; good && i < inner.size(); ++i)
            good = IsIdChar(inner.at(i));
        if (good)
            ids << QLatin1Char('<') + inner + QLatin1Char('>');
        // A "<" inside the brackets starts the next try.
        const int inside = Value.indexOf(QLatin1Char('<'), open + 1);
        // Resuming at the inner bracket rescues an identifier behind a stray "<": in "<a <b@c>"
        // the first try fails on the blank, the second finds "<b@c>".
        pos = inside >= 0 && inside < close ? inside : close + 1;
    }
    return ids;
}

QString HeaderValueOfBlock(const QString &HeaderBlock, const QString &Name)
{
    const QString prefix = Name + QLatin1Char(':');
    const QStringList lines = HeaderBlock.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            break;   // the end of the header block
        if (!line.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        QString value = line.mid(prefix.size());
        // Continuation lines begin with a blank or tab. It is kept when they are joined, so words
        // on either side of a fold stay apart.
        for (int k = i + 1; k < lines.size(); ++k) {
            QString next = lines.at(k);
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            if (next.isEmpty() || (next.at(0) != QLatin1Char(' ') && next.at(0) != QLatin1Char('\t')))
                break;
            value += next;
        }
        return value.trimmed();
    }
    return QString();
}

namespace {
MessageThreading Threading(const QString &OriginalHeader, bool Reply)
{
    MessageThreading t;
    const QStringList own = MessageIdsOfHeaderValue(HeaderValueOfBlock(OriginalHeader, QStringLiteral("Message-ID")));
    if (own.isEmpty())
        return t;
    QStringList refs = MessageIdsOfHeaderValue(HeaderValueOfBlock(OriginalHeader, QStringLiteral("References")));
    if (refs.isEmpty())
        refs = MessageIdsOfHeaderValue(HeaderValueOfBlock(OriginalHeader, QStringLiteral("In-Reply-To"))).mid(0, 1);
    // The original's own identifier has to come last. Bounded keeps the first of two equal
    // entries, so an earlier occurrence must be removed before it is appended.
    refs.removeAll(own.first());
    refs << own.first();
    t.References = Bounded(refs);
    if (Reply)
        t.InReplyTo = own.first();
    return t;
}
} // namespace

MessageThreading ThreadingForReply(const QString &OriginalHeader) { return Threading(OriginalHeader, true); }

MessageThreading ThreadingForForward(const QString &OriginalHeader) { return Threading(OriginalHeader, false); }

QString FoldedIdHeader(const QString &Name, const QStringList &Ids)
{
    QString out = Name + QLatin1Char(':');
    int lineLength = out.size();
    for (const QString &id : Ids) {
        // The second condition keeps the first identifier on the line of the header name, however
        // long it is. With "References:" (11 characters) and identifiers of 30, the length grows
        // to 42 and 73; the third would reach 104 and starts a new line, whose leading blank marks
        // it as a continuation.
        if (lineLength + 1 + id.size() > kFoldWidth && lineLength > Name.size() + 1) {
            out += QStringLiteral("\r\n");
            lineLength = 0;
        }
        out += QLatin1Char(' ') + id;
        lineLength += 1 + id.size();
    }
    return out;
}

QString ThreadingHeaderText(const MessageThreading &Threading)
{
    QStringList lines;
    if (!Threading.InReplyTo.isEmpty())
        lines << FoldedIdHeader(QStringLiteral("In-Reply-To"), {Threading.InReplyTo});
    if (!Threading.References.isEmpty())
        lines << FoldedIdHeader(QStringLiteral("References"), Threading.References);
    return lines.join(QStringLiteral("\r\n"));
}

MessageThreading ThreadingOfHeaderText(const QString &HeaderBlock)
{
    MessageThreading t;
    // value(0) gives an empty string when no identifier was found, which stands for no
    // In-Reply-To.
    t.InReplyTo = MessageIdsOfHeaderValue(HeaderValueOfBlock(HeaderBlock, QStringLiteral("In-Reply-To"))).value(0);
    t.References = Bounded(MessageIdsOfHeaderValue(HeaderValueOfBlock(HeaderBlock, QStringLiteral("References"))));
    return t;
}
