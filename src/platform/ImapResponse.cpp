/*
 * Cuts a byte stream into whole IMAP responses, parses each into plain values, and converts
 * mailbox names and strings to and from their wire forms. Bytes collect through Feed in one
 * buffer; Next finds a line end, jumps over a literal if the line announces one, and repeats until
 * a line announces none. The span from m_start is then copied out and given to ParseImapResponse,
 * which runs a Parser, a cursor that moves forward over that copy. A failure while cutting or
 * parsing sets m_failed, after which Feed drops its input and Next keeps failing until Clear. The
 * functions for mailbox names, quoting and user text share no state with the reader.
 */
#include "platform/ImapResponse.h"

#include <QRegularExpression>

namespace {

// A line of text (outside literals) longer than this is not IMAP.
const qint64 kMaxLine = 1024 * 1024;
// Bounds the recursion of Parser::value, and so the stack. The outermost list has depth 0, so 64
// nested lists parse and the 65th fails.
const int kMaxDepth = 64;
// Literal sizes have at most this many digits (bigger than any limit).
const int kMaxLiteralDigits = 12;
// Consumed bytes stay at the front of the reader's buffer until they pass this size, so that the
// rest is not moved down after every small response.
const qint64 kCompactAt = 1 << 20;

// The size of the literal announced at the end of Line ("... {123}" or
// "{123+}"), -1 when the line announces none; -2 when the announcement is
// malformed (too many digits).
qint64 LiteralAtEnd(const char *line, qint64 len)
{
    // The caller leaves out the LF, so dropping a CR here makes CR LF and a bare LF work alike.
    if (len > 0 && line[len - 1] == '\r')
        --len;
    if (len < 3 || line[len - 1] != '}')
        return -1;
    qint64 i = len - 2;
    if (line[i] == '+')
        --i;
    const qint64 end = i;
    while (i >= 0 && line[i] >= '0' && line[i] <= '9')
        --i;
    // No digits between the braces, as in "x{}" or "{+}", means ordinary text, not a malformed
    // announcement.
    if (i < 0 || line[i] != '{' || i == end)
        return -1;
    // Twelve digits fit a qint64 with room to spare, so the conversion below cannot overflow.
    if (end - i > kMaxLiteralDigits)
        return -2;
    return QByteArray(line + i + 1, int(end - i)).toLongLong();
}

class Parser {
public:
    // Keeps a pointer and a reference into data, not a copy: the array must outlive the parser and
    // stay unchanged meanwhile.
    Parser(const QByteArray &data) : d(data.constData()), n(data.size()), src(data) {}

    // Bytes looked at: every byte the parse passes plus every byte a search
    // ahead examines. Stays proportional to the response's size.
    qint64 work() const { return p + searched; }

    // Clears r first, so nothing from an earlier response remains. When this returns false, r may
    // be partly filled and is not to be used.
    bool parse(ImapResponse &r, QString &error)
    {
        r = ImapResponse();
        if (n == 0)
            return fail(error, "empty response");
        if (d[0] == '+') {
            r.kind = ImapResponse::Continuation;
            p = 1;
            // One blank is a separator; further blanks belong to the text.
            if (p < n && d[p] == ' ')
                ++p;
            r.text = restOfLine();
            return true;
        }
        if (d[0] == '*') {
            r.kind = ImapResponse::Untagged;
            p = 1;
        } else {
            r.kind = ImapResponse::Tagged;
            r.tag = word();
            if (r.tag.isEmpty())
                return fail(error, "response without a tag");
        }
        if (!space())
            return fail(error, "response without a name");
        QByteArray first = word();
        if (first.isEmpty())
            return fail(error, "response without a name");
        // "* 5 EXISTS" gives number 5 and name EXISTS. After a tag a number is taken as the name
        // instead, and then fails the status check below.
        if (r.kind == ImapResponse::Untagged && isNumber(first)) {
            // The limit counts digits, leading zeros included, and keeps the conversion far from
            // overflow.
            if (first.size() > 10)
                return fail(error, "number out of range");
            r.number = first.toLongLong();
            if (!space())
                return fail(error, "number without a name");
            first = word();
            if (first.isEmpty())
                return fail(error, "number without a name");
        }
        // isStatus compares with upper-case names, so this has to come before it.
        r.name = first.toUpper();
        if (r.isStatus()) {
            if (p < n && d[p] == ' ')
                ++p;
            // "* OK [UIDNEXT 42] ready" gives code UIDNEXT, codeArguments "42" and text "ready".
            // Without a bracket the code stays empty and everything is text.
            if (p < n && d[p] == '[') {
                const qint64 close = closingBracket(p);
                if (close < 0)
                    return fail(error, "unterminated response code");
                QByteArray code(d + p + 1, int(close - p - 1));
                const int blank = code.indexOf(' ');
                r.code = (blank < 0 ? code : code.left(blank)).toUpper();
                r.codeArguments = blank < 0 ? QByteArray() : code.mid(blank + 1);
                p = close + 1;
                if (p < n && d[p] == ' ')
                    ++p;
            }
            r.text = restOfLine();
            return true;
        }
        if (r.kind == ImapResponse::Tagged)
            return fail(error, "tagged response that is not a status");
        // Ends because value either moves p forward or fails.
        while (true) {
            while (p < n && d[p] == ' ')
                ++p;
            if (atLineEnd())
                break;
            ImapValue v;
            if (!value(v, 0, error))
                return false;
            r.values << v;
        }
        return true;
    }

private:
    static bool isNumber(const QByteArray &s)
    {
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        // Empty input is no number, so "{}" is refused as a literal size.
        return !s.isEmpty();
    }

    bool fail(QString &error, const char *text)
    {
        error = QString::fromLatin1(text);
        return false;
    }

    // The first C at or after From and before Limit (the end when -1),
    // stopping at the line's end; -1 when there is none.
    qint64 indexOf(char c, qint64 from, qint64 limit = -1)
    {
        // Clipping to n lets callers pass a limit beyond the data.
        const qint64 end = limit < 0 ? n : qMin(limit, n);
        for (qint64 i = from; i < end; ++i) {
            ++searched;
            if (d[i] == c)
                return i;
            if (d[i] == '\n')
                return -1;
        }
        return -1;
    }

    // The "]" that closes the "[" at From, on the same line; -1 when none.
    // Only this one search runs per bracket and the parse goes on after
    // it, so no byte is searched twice.
    qint64 closingBracket(qint64 from) { return indexOf(']', from + 1); }

    // The end of the data counts as a line end, so a response without its final line break still
    // parses.
    bool atLineEnd() const { return p >= n || d[p] == '\r' || d[p] == '\n'; }

    bool space()
    {
        if (p < n && d[p] == ' ') {
            ++p;
            return true;
        }
        return false;
    }

    // Stops at the blank without taking it, and may return an empty array, which callers test for.
    QByteArray word()
    {
        const qint64 s = p;
        while (p < n && d[p] != ' ' && d[p] != '\r' && d[p] != '\n')
            ++p;
        return QByteArray(d + s, int(p - s));
    }

    QByteArray restOfLine()
    {
        const qint64 s = p;
        while (p < n && d[p] != '\r' && d[p] != '\n')
            ++p;
        return QByteArray(d + s, int(p - s));
    }

    // A backslash passes, so a flag such as \Seen is an atom. The unsigned cast lets bytes from
    // 0x80 up pass too; as signed chars they would fall below 0x20.
    static bool atomChar(char c)
    {
        return c != ' ' && c != '(' && c != ')' && c != '"' && c != '\r' && c != '\n' && c != '{' &&
               static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    }

    // Reads one value at p, calling itself for list items. Callers skip blanks first, since a
    // blank here is an unexpected character.
    bool value(ImapValue &v, int depth, QString &error)
    {
        if (p >= n)
            return fail(error, "value missing");
        const char c = d[p];
        if (c == '(') {
            if (depth >= kMaxDepth)
                return fail(error, "lists nested too deeply");
            ++p;
            v.type = ImapValue::List;
            while (true) {
                while (p < n && d[p] == ' ')
                    ++p;
                // Line breaks inside a literal are jumped over by the nested call, so one met here
                // means the list was cut short.
                if (p >= n || d[p] == '\r' || d[p] == '\n')
                    return fail(error, "unterminated list");
                if (d[p] == ')') {
                    ++p;
                    return true;
                }
                ImapValue item;
                if (!value(item, depth + 1, error))
                    return false;
                v.items << item;
            }
        }
        if (c == '"') {
            ++p;
            v.type = ImapValue::String;
            QByteArray text;
            while (true) {
                if (p >= n || d[p] == '\r' || d[p] == '\n')
                    return fail(error, "unterminated quoted string");
                char ch = d[p++];
                if (ch == '"')
                    break;
                // A backslash makes the next byte plain text: "a\"b" yields a"b.
                if (ch == '\\') {
                    if (p >= n)
                        return fail(error, "unterminated quoted string");
                    ch = d[p++];
                }
                text.append(ch);
            }
            v.text = text;
            return true;
        }
        if (c == '{') {
            // The window holds the open brace, 12 digits, a "+" and the closing brace, 15 bytes in
            // all, so a stray "{" costs a short search, not one to the line's end.
            const qint64 close = indexOf('}', p, p + kMaxLiteralDigits + 3);
            if (close < 0)
                return fail(error, "malformed literal");
            qint64 digitsEnd = close;
            if (digitsEnd > p + 1 && d[digitsEnd - 1] == '+')
                --digitsEnd;
            const QByteArray digits(d + p + 1, int(digitsEnd - p - 1));
            if (!isNumber(digits))
                return fail(error, "malformed literal");
            const qint64 size = digits.toLongLong();
            qint64 q = close + 1;
            if (q < n && d[q] == '\r')
                ++q;
            if (q >= n || d[q] != '\n')
                return fail(error, "literal without its line end");
            ++q;
            // Comparing with the bytes left, rather than adding size to q, avoids overflow. A
            // literal that ends exactly with the data is accepted here.
            if (size < 0 || size > n - q)
                return fail(error, "literal longer than the response");
            v.type = ImapValue::String;
            v.text = src.mid(q, size);
            // The response goes on right behind the raw bytes, often with the ")" of the list
            // around it.
            p = q + size;
            return true;
        }
        const qint64 s = p;
        while (p < n) {
            const char ch = d[p];
            if (ch == '[') {
                // A section ("BODY[HEADER.FIELDS (MESSAGE-ID)]") belongs to
                // its atom, blanks and parentheses included.
                const qint64 close = closingBracket(p);
                if (close < 0)
                    return fail(error, "unterminated section");
                // The atom continues after the bracket, so "BODY[]<0>" comes out as one value.
                p = close + 1;
                continue;
            }
            if (!atomChar(ch))
                break;
            ++p;
        }
        // A byte that can start no value, such as a stray ")" at top level, consumes nothing;
        // without this failure the loop in parse would never advance.
        if (p == s)
            return fail(error, "unexpected character");
        v.text = QByteArray(d + s, int(p - s));
        // Only the bare word in any case means Nil; a quoted "NIL" returned earlier as a String.
        v.type = v.text.compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Nil : ImapValue::Atom;
        if (v.type == ImapValue::Nil)
            v.text.clear();
        return true;
    }

    const char *d;
    qint64 n;
    const QByteArray &src;
    qint64 p = 0;
    qint64 searched = 0;
};

} // namespace

bool ImapResponse::isStatus() const
{
    return name == "OK" || name == "NO" || name == "BAD" || name == "BYE" || name == "PREAUTH";
}

ImapResponseReader::ImapResponseReader(qint64 MaxResponseBytes) : m_max(MaxResponseBytes) {}

// After a failure the bytes are dropped, so the buffer of a dead connection stops growing.
void ImapResponseReader::Feed(const QByteArray &Data)
{
    if (!m_failed)
        m_buffer.append(Data);
}

// Makes a failed reader usable again. The limit, the work count and the last response's size are
// kept.
void ImapResponseReader::Clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scan = 0;
    m_searched = 0;
    m_failed = false;
}

// Returns at most one response a call, so callers repeat it until it gives something other than
// Ready. With "* 1 FETCH (X {3}", CR LF, "abc)", CR LF, the first LF is at 17, m_scan jumps to 17
// + 1 + 3 = 21, the next LF is at 23, and the response is 24 bytes.
ImapResponseReader::Result ImapResponseReader::Next(ImapResponse &Response, QString &Error)
{
    if (m_failed) {
        Error = QStringLiteral("the connection sent a malformed response");
        return Failed;
    }
    while (true) {
        if (m_scan > m_buffer.size()) {
            // Inside a literal: wait for the rest of it.
            if (m_scan - m_start > m_max)
                break;
            return NeedMore;
        }
        // The search for the line's end goes on where the last one stopped,
        // so a line that arrives in many reads is searched once.
        const qint64 from = qMax(m_scan, m_searched);
        const qint64 eol = m_buffer.indexOf('\n', from);
        m_work += (eol < 0 ? m_buffer.size() : eol + 1) - from;
        // The bounds hold the same whether the line is complete or not.
        const qint64 lineEnd = eol < 0 ? m_buffer.size() : eol;
        if (lineEnd - m_scan > kMaxLine) {
            m_failed = true;
            Error = QStringLiteral("a response line longer than %1 bytes").arg(kMaxLine);
            return Failed;
        }
        // Measured from m_start, so all lines and literals of one response count together. The LF
        // is included; exactly m_max bytes still pass.
        if (lineEnd + (eol < 0 ? 0 : 1) - m_start > m_max)
            break;
        if (eol < 0) {
            m_searched = m_buffer.size();
            return NeedMore;
        }
        // Starts at m_scan, behind any literal, so raw literal bytes are not mistaken for an
        // announcement.
        const qint64 literal = LiteralAtEnd(m_buffer.constData() + m_scan, eol - m_scan);
        m_work += eol - m_scan;
        if (literal == -2) {
            m_failed = true;
            Error = QStringLiteral("a literal of impossible size");
            return Failed;
        }
        if (literal >= 0) {
            // Judged by the announced size, so an oversized literal fails at once instead of after
            // its bytes have been buffered.
            if (literal > m_max || eol + 1 + literal - m_start > m_max)
                break;
            // May point past the bytes received so far; the test at the top of the loop then waits
            // for them.
            m_scan = eol + 1 + literal;
            m_searched = m_scan;
            continue;
        }
        // A whole response.
        const QByteArray data = m_buffer.mid(m_start, eol + 1 - m_start);
        m_lastSize = data.size();
        m_start = eol + 1;
        m_scan = m_start;
        m_searched = m_start;
        if (m_start >= m_buffer.size()) {
            m_buffer.clear();
            m_start = 0;
            m_scan = 0;
            m_searched = 0;
        } else if (m_start > kCompactAt) {
            // The offsets count from the buffer's front, so they must shrink by the amount
            // removed.
            m_buffer.remove(0, m_start);
            m_scan -= m_start;
            m_searched -= m_start;
            m_start = 0;
        }
        qint64 parseWork = 0;
        const bool parsed = ParseImapResponse(data, Response, Error, &parseWork);
        m_work += parseWork;
        if (!parsed) {
            m_failed = true;
            return Failed;
        }
        return Ready;
    }
    // Each break out of the loop lands here and means the size limit was passed.
    m_failed = true;
    Error = QStringLiteral("a response larger than the %1 bytes it may take").arg(m_max);
    return Failed;
}

bool ParseImapResponse(const QByteArray &Data, ImapResponse &Response, QString &Error, qint64 *Work)
{
    Parser parser(Data);
    const bool ok = parser.parse(Response, Error);
    if (Work)
        *Work = parser.work();
    return ok;
}

// ---- mailbox names ------------------------------------------------------------------------------

namespace {
// Indexed by a six-bit value. It ends in "," where ordinary base64 has "/", and must stay in step
// with B64Value.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

int B64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == ',')
        return 63;
    return -1;
}
} // namespace

// Printable ASCII stands for itself, except "&", which becomes "&-". "é" (U+00E9) splits into
// 000000, 001110 and 1001 padded to 100100, giving "&AOk-".
QByteArray EncodeMailboxName(const QString &Name)
{
    QByteArray out;
    int i = 0;
    while (i < Name.size()) {
        const ushort u = Name.at(i).unicode();
        if (u >= 0x20 && u <= 0x7e) {
            if (u == '&')
                out += "&-";
            else
                out += char(u);
            ++i;
            continue;
        }
        // A run of other characters, as UTF-16 in modified base64.
        out += '&';
        quint32 bits = 0;
        int count = 0;
        // Works on UTF-16 units, so both halves of a surrogate pair fall into the same run.
        while (i < Name.size() && (Name.at(i).unicode() < 0x20 || Name.at(i).unicode() > 0x7e)) {
            const ushort c = Name.at(i).unicode();
            // At most 4 bits are left over from the unit before, so 20 are pending at the peak;
            // older ones shift out of the top and the mask ignores them.
            bits = (bits << 16) | c;
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += kB64[(bits >> count) & 0x3f];
            }
            ++i;
        }
        // Two or four bits may remain; they are filled with zeros on the right, and no "=" is
        // added.
        if (count > 0)
            out += kB64[(bits << (6 - count)) & 0x3f];
        // Needed even at the end of the name, since the decoder looks for this "-" to close the
        // run.
        out += '-';
    }
    return out;
}

QString DecodeMailboxName(const QByteArray &Name)
{
    QString out;
    int i = 0;
    while (i < Name.size()) {
        const char c = Name.at(i);
        if (c != '&') {
            // One such byte makes the whole name count as UTF-8; what was decoded so far is
            // discarded.
            if (static_cast<unsigned char>(c) > 0x7e)
                return QString::fromUtf8(Name);   // a server speaking UTF-8 names
            out += QLatin1Char(c);
            ++i;
            continue;
        }
        const int end = Name.indexOf('-', i + 1);
        if (end < 0)
            return QString::fromLatin1(Name);
        if (end == i + 1) {
            out += QLatin1Char('&');
            i = end + 1;
            continue;
        }
        quint32 bits = 0;
        int count = 0;
        for (int k = i + 1; k < end; ++k) {
            const int v = B64Value(Name.at(k));
            if (v < 0)
                return QString::fromLatin1(Name);
            bits = (bits << 6) | quint32(v);
            count += 6;
            // Each six-bit digit can complete at most one unit. For "&AOk-", 18 bits give one
            // character and the 2 padding bits left are dropped at the end of the run.
            if (count >= 16) {
                count -= 16;
                out += QChar(ushort((bits >> count) & 0xffff));
            }
        }
        i = end + 1;
    }
    return out;
}

// One byte that cannot be quoted turns the whole text into a literal, so this is settled before
// any output is built. The raw result has no "{n}" in front. Empty text gives a pair of quotes.
QByteArray ImapQuote(const QByteArray &Text, bool &Literal)
{
    Literal = false;
    for (char c : Text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0 || u == '\r' || u == '\n' || u > 0x7e) {
            Literal = true;
            return Text;
        }
    }
    QByteArray out = "\"";
    for (char c : Text) {
        // The same two characters that the parser's quoted strings need escaped.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QString ImapTextForUser(const QByteArray &Text)
{
    // "(0.001 secs)", "(0.002 + 0.000 + 0.001 secs)", before an optional
    // closing full stop at the end of the text.
    static const QRegularExpression timing(
        QStringLiteral(R"(\s*\(\d+(?:\.\d+)?(?:\s*\+\s*\d+(?:\.\d+)?)*\s+secs?\)(?=\.?\s*$))"));
    QString text = QString::fromUtf8(Text);
    // The full stop is only looked ahead at, not matched, so "exists (0.001 secs)." becomes
    // "exists." with the blank before the note gone as well.
    text.remove(timing);
    return text;
}
