#include "platform/MimeMessage.h"

#include "platform/Errors.h"
#include "platform/Text.h"

#include <QDateTime>
#include <cerrno>
#include <mutex>

// GMime is reached from this file and the composer's only.
#include <gmime/gmime.h>
#include <iconv.h>

namespace {

// The Between step of the decoding under way (DecodeMimeMessage).
const std::function<void()> *g_between = nullptr;

void BetweenSteps()
{
    if (g_between && *g_between)
        (*g_between)();
}

// Owns one GObject reference.
template <class T> struct GRef {
    T *p = nullptr;
    explicit GRef(T *obj = nullptr) : p(obj) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

QString FromGChars(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

QString LowerAscii(const QString &s) { return LowerCase(s); }

// Every line break (CR LF, a lone CR, a lone LF) as CR LF, in one pass; text
// whose breaks are all CR LF already is returned as it is.
QString ToCrLf(const QString &text)
{
    const QChar *d = text.constData();
    const qsizetype n = text.size();
    qsizetype lone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == QLatin1Char('\r')) {
            if (i + 1 < n && d[i + 1] == QLatin1Char('\n'))
                ++i;
            else
                ++lone;
        } else if (d[i] == QLatin1Char('\n')) {
            ++lone;
        }
    }
    if (lone == 0)
        return text;
    QString out;
    out.reserve(n + lone);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
            if (c == QLatin1Char('\r') && i + 1 < n && d[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(const QByteArray &bytes)
{
    return g_utf8_validate(bytes.constData(), bytes.size(), nullptr);
}

// Bytes in a declared character set as text. Unknown sets and mislabelled
// UTF-8 fall back to UTF-8 when the bytes are valid UTF-8, else Windows-1252;
// bytes the set cannot convert become U+FFFD. With Exact, a set that is
// unknown or cannot convert every byte gives a null text instead.
QString DecodeCharset(const QByteArray &bytes, const QString &charset, bool Exact = false)
{
    if (bytes.isEmpty())
        return QString();
    const QString cs = LowerAscii(CharsetToken(charset));
    if (cs.isEmpty() || cs == QLatin1String("us-ascii") || cs == QLatin1String("ascii") ||
        cs == QLatin1String("utf-8") || cs == QLatin1String("utf8")) {
        if (IsAscii(bytes))
            return QString::fromLatin1(bytes);
        if (Exact)
            return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString();
        return DecodeText(bytes);
    }
    const QByteArray name = cs.toLatin1();
    iconv_t cd = g_mime_iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Exact ? QString() : DecodeText(bytes);

    QByteArray out;
    out.reserve(bytes.size() * 2 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char buffer[8192];
    while (inLeft > 0) {
        char *o = buffer;
        size_t oLeft = sizeof(buffer);
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<int>(sizeof(buffer) - oLeft));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            if (Exact) {
                g_mime_iconv_close(cd);
                return QString();
            }
            // An invalid or incomplete sequence: mark it and go on.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *o = buffer;
    size_t oLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<int>(sizeof(buffer) - oLeft));
    g_mime_iconv_close(cd);
    return QString::fromUtf8(out);
}

QByteArray StreamBytes(GMimeStream *stream)
{
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (!array || array->len == 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(array->data), static_cast<int>(array->len));
}

// The content of a part without its transfer encoding. Base64 is decoded
// here rather than by GMime, which drops a last group that lacks its "="
// padding; characters outside the alphabet (line breaks) are skipped.
QByteArray DecodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return QByteArray();
    if (g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64) {
        if (GMimeStream *encoded = g_mime_data_wrapper_get_stream(content)) {
            GRef<GMimeStream> raw(g_mime_stream_mem_new());
            g_mime_stream_reset(encoded);
            const gint64 written = g_mime_stream_write_to_stream(encoded, raw.get());
            g_mime_stream_reset(encoded);
            BetweenSteps();
            if (written >= 0) {
                const QByteArray decoded = QByteArray::fromBase64(StreamBytes(raw.get()));
                BetweenSteps();
                return decoded;
            }
        }
    }
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    BetweenSteps();
    return StreamBytes(stream.get());
}

// An object written out as it would be sent (an enclosed message).
QByteArray ObjectBytes(GMimeObject *object)
{
    if (!object)
        return QByteArray();
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, nullptr, stream.get());
    return StreamBytes(stream.get());
}

// "Content-Type: text" without a subtype, which GMime reads as an unknown
// type, is plain text (its parameters kept).
void RepairBareTextType(GMimeObject *object)
{
    if (!GMIME_IS_PART(object))
        return;
    const char *value = g_mime_object_get_header(object, "Content-Type");
    if (!value)
        return;
    QByteArray text = QByteArray(value).trimmed();
    const int semicolon = text.indexOf(';');
    const QByteArray type = (semicolon < 0 ? text : text.left(semicolon)).trimmed().toLower();
    if (type != "text")
        return;
    const QByteArray repaired = "text/plain" + (semicolon < 0 ? QByteArray() : text.mid(semicolon));
    GMimeContentType *parsed = g_mime_content_type_parse(nullptr, repaired.constData());
    if (!parsed)
        return;
    g_mime_object_set_content_type(object, parsed);
    g_object_unref(parsed);
}

QString MimeTypeOf(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("text/plain");
    char *mime = g_mime_content_type_get_mime_type(type);
    const QString s = LowerAscii(FromGChars(mime));
    g_free(mime);
    return s;
}

QString CharsetOf(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    return type ? CharsetToken(FromGChars(g_mime_content_type_get_parameter(type, "charset"))) : QString();
}

QString StripAngles(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    return id.trimmed();
}

// Types that are shown as text although they are no text/* type.
bool IsTextLikeType(const QString &type)
{
    return type.startsWith(QLatin1String("text/")) || type.endsWith(QLatin1String("/delivery-status")) ||
           type.endsWith(QLatin1String("/rfc822-headers"));
}

QString PartFileName(GMimeObject *object)
{
    if (GMIME_IS_PART(object))
        return FromGChars(g_mime_part_get_filename(GMIME_PART(object))).trimmed();
    // An enclosed message: the disposition's file name, else the type's name.
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    if (disposition) {
        const char *name = g_mime_content_disposition_get_parameter(disposition, "filename");
        if (name && *name)
            return FromGChars(name).trimmed();
    }
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (type) {
        const char *name = g_mime_content_type_get_parameter(type, "name");
        if (name && *name)
            return FromGChars(name).trimmed();
    }
    return QString();
}

bool DispositionIsAttachment(GMimeObject *object)
{
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

MimePart LeafPart(GMimeObject *object)
{
    RepairBareTextType(object);
    MimePart part;
    part.ContentType = MimeTypeOf(object);
    part.CharSet = CharsetOf(object);
    part.ContentId = StripAngles(FromGChars(g_mime_object_get_content_id(object)));

    if (GMIME_IS_MESSAGE_PART(object)) {
        part.IsAttachment = true;
        part.FileName = PartFileName(object);
        part.Data = ObjectBytes(GMIME_OBJECT(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))));
        return part;
    }
    if (!GMIME_IS_PART(object)) {
        // Anything else that is no container: keep its bytes as they are.
        part.IsAttachment = true;
        part.FileName = PartFileName(object);
        part.Data = ObjectBytes(object);
        return part;
    }
    GMimePart *mimePart = GMIME_PART(object);
    part.FileName = PartFileName(object);
    part.IsAttachment = !IsTextLikeType(part.ContentType) || !part.FileName.isEmpty() ||
                        DispositionIsAttachment(object);
    const QByteArray content = DecodedContent(mimePart);
    if (part.IsAttachment)
        part.Data = content;
    else
        part.Text = ToCrLf(DecodeCharset(content, part.CharSet));
    return part;
}

void CollectParts(GMimeObject *object, QVector<MimePart> &parts, int depth)
{
    if (!object)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        // Deeply nested containers are not walked further: their parts are lost
        // rather than the stack.
        if (depth > 64)
            return;
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            CollectParts(g_mime_multipart_get_part(multipart, i), parts, depth + 1);
        return;
    }
    parts << LeafPart(object);
}

// Unencoded 8-bit header text: UTF-8 when the bytes are valid UTF-8, else
// the message's character set when it converts them all, else Windows-1252.
QString HeaderBytesText(const QByteArray &bytes, const QString &charset)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    const QString text = DecodeCharset(bytes, charset, true);
    return text.isNull() ? FromWin1252(bytes) : text;
}

// The header block: the lines before the first empty line, each read as
// HeaderBytesText reads it.
QString HeaderBlock(const QByteArray &raw, const QString &charset)
{
    QStringList lines;
    int pos = 0;
    while (pos < raw.size()) {
        const int eol = raw.indexOf('\n', pos);
        const int lineEnd = eol < 0 ? raw.size() : eol;
        int len = lineEnd - pos;
        if (len > 0 && raw.at(pos + len - 1) == '\r')
            --len;
        if (len == 0)
            break;
        lines << HeaderBytesText(raw.mid(pos, len), charset);
        if (eol < 0)
            break;
        pos = eol + 1;
    }
    return lines.join(QStringLiteral("\r\n"));
}

// ---- What the parser is given ----------------------------------------------------
//
// GMime's address parser recurses once per address group, so a header of
// nested groups ("g:g:g:...") exhausts the stack. Address headers whose groups
// nest deeper than any real message does, or that are longer than any real
// list of recipients, are handed over flattened: group names dropped, group
// ends turned into commas, cut after the last whole address that fits. The
// header block the message keeps is the one received.

constexpr int kMaxGroupNesting = 8;
constexpr int kMaxAddressHeaderLength = 128 * 1024;

bool IsAddressHeaderName(QByteArray name)
{
    name = name.trimmed().toLower();
    if (name.startsWith("resent-"))
        name.remove(0, 7);
    return name == "from" || name == "to" || name == "cc" || name == "bcc" || name == "sender" ||
           name == "reply-to";
}

// Where a scan of an address list stands: inside a quoted string, a
// (nested) comment, a domain literal or angle brackets, or at the top level.
struct AddressScan {
    int comment = 0;
    bool quoted = false, angle = false, literal = false;

    bool TopLevel() const { return !quoted && comment == 0 && !literal && !angle; }
    bool Inside() const { return quoted || comment > 0 || literal || angle; }
    // A backslash quotes the next character in a string, comment or literal.
    bool Escapes(char c) const { return c == '\\' && (quoted || comment > 0 || literal); }
    // Moves past c: leaves or enters a string, comment, literal or brackets.
    void Step(char c)
    {
        if (quoted) {
            quoted = c != '"';
        } else if (comment > 0) {
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (literal) {
            literal = c != ']';
        } else if (angle) {
            angle = c != '>';
        } else {
            quoted = c == '"';
            comment = c == '(' ? 1 : 0;
            literal = c == '[';
            angle = c == '<';
        }
    }
};

// Value unchanged when it is safe to parse; otherwise its flattened form.
QByteArray SafeAddressValue(const QByteArray &value)
{
    if (value.size() <= kMaxAddressHeaderLength) {
        // The deepest group nesting outside quotes, comments, angle brackets
        // and domain literals.
        int depth = 0, deepest = 0;
        AddressScan scan;
        for (int i = 0; i < value.size(); ++i) {
            const char c = value.at(i);
            if (scan.Escapes(c)) {
                ++i;
                continue;
            }
            if (scan.TopLevel() && c == ':')
                deepest = qMax(deepest, ++depth);
            else if (scan.TopLevel() && c == ';')
                depth = qMax(0, depth - 1);
            scan.Step(c);
        }
        if (deepest <= kMaxGroupNesting)
            return value;
    }

    QByteArray out;
    out.reserve(qMin<qsizetype>(value.size(), kMaxAddressHeaderLength));
    qsizetype itemStart = 0;   // where the current address begins in out
    qsizetype lastWhole = 0;   // out's length after the last complete address
    AddressScan scan;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\r' || c == '\n')
            continue;
        const bool topLevel = scan.TopLevel();
        if (topLevel && c == ':') {
            out.truncate(itemStart);   // a group's name
            continue;
        }
        if (topLevel && (c == ';' || c == ',')) {
            if (out.size() > itemStart)
                out += ',';
            itemStart = lastWhole = out.size();
            continue;
        }
        out += c;
        if (scan.Escapes(c) && i + 1 < value.size())
            out += value.at(++i);
        else
            scan.Step(c);
        if (out.size() > kMaxAddressHeaderLength) {
            out.truncate(lastWhole);
            return out;
        }
    }
    if (scan.Inside())
        out.truncate(lastWhole);
    return out;
}

// ---- Encoded words --------------------------------------------------------------
//
// GMime 3.2 drops an encoded word that follows a padded base64 word of the
// same character set ("=?utf-8?b?zrM=?= =?utf-8?b?zrXOu86vzrE=?=" reads as
// "γ"), and a sender may split one character's bytes between two words. So
// each run of encoded words apart by nothing but white space (RFC 2047, 6.2)
// is handed to the parser as one word per character set, its bytes joined.

// One encoded word as read: its character set and its bytes.
struct EncodedWord {
    QByteArray charset;
    QByteArray bytes;
    qsizetype end = -1;   // after its "?="
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The well-formed encoded word ("=?charset?B?text?=", B or Q) at At; false
// for anything else.
bool ReadEncodedWord(const QByteArray &Value, qsizetype At, EncodedWord &Word)
{
    if (Value.mid(At, 2) != "=?")
        return false;
    const qsizetype q1 = Value.indexOf('?', At + 2);
    if (q1 < 0 || q1 + 2 >= Value.size() || Value.at(q1 + 2) != '?')
        return false;
    const char encoding = static_cast<char>(Value.at(q1 + 1) | 0x20);
    if (encoding != 'b' && encoding != 'q')
        return false;
    const qsizetype close = Value.indexOf("?=", q1 + 3);
    if (close < 0)
        return false;
    QByteArray charset = Value.mid(At + 2, q1 - At - 2);
    const qsizetype language = charset.indexOf('*');   // RFC 2231's "charset*language"
    if (language >= 0)
        charset.truncate(language);
    if (CharsetToken(QString::fromLatin1(charset)).isEmpty())
        return false;
    const QByteArray text = Value.mid(q1 + 3, close - q1 - 3);
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    QByteArray bytes;
    if (encoding == 'b') {
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        bytes = *decoded;
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c == '_') {
                bytes += ' ';
            } else if (c == '=') {
                const int high = i + 2 < text.size() ? HexValue(text.at(i + 1)) : -1;
                const int low = high >= 0 ? HexValue(text.at(i + 2)) : -1;
                if (low < 0)
                    return false;
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
            } else {
                bytes += c;
            }
        }
    }
    Word = {charset, bytes, close + 2};
    return true;
}

bool IsFoldingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Value with every run of adjacent encoded words joined (see above); Value
// itself when it has none.
QByteArray JoinAdjacentEncodedWords(const QByteArray &Value)
{
    QByteArray out;
    qsizetype copied = 0;
    qsizetype at = 0;
    while ((at = Value.indexOf("=?", at)) >= 0) {
        QList<EncodedWord> run(1);
        if (!ReadEncodedWord(Value, at, run.first())) {
            at += 2;
            continue;
        }
        for (;;) {
            qsizetype next = run.last().end;
            while (next < Value.size() && IsFoldingSpace(Value.at(next)))
                ++next;
            EncodedWord word;
            if (!ReadEncodedWord(Value, next, word))
                break;
            run.append(word);
        }
        const qsizetype end = run.last().end;
        if (run.size() > 1) {
            out += Value.mid(copied, at - copied);
            // One word per character set; words of two sets stay apart by
            // a blank, which the parser drops between encoded words.
            QByteArray charset, bytes;
            bool first = true;
            auto flush = [&] {
                if (!first)
                    out += ' ';
                out += "=?" + charset + "?B?" + bytes.toBase64() + "?=";
                first = false;
            };
            for (const EncodedWord &word : std::as_const(run)) {
                if (!bytes.isEmpty() && word.charset.toLower() != charset.toLower()) {
                    flush();
                    bytes.clear();
                }
                if (bytes.isEmpty())
                    charset = word.charset;
                bytes += word.bytes;
            }
            flush();
            copied = end;
        }
        at = end;
    }
    if (copied == 0)
        return Value;
    out += Value.mid(copied);
    return out;
}

// Headers whose encoded words the program reads: the subject, the addresses
// and the file names of parts.
bool HasDecodedWords(const QByteArray &Name)
{
    const QByteArray name = Name.trimmed().toLower();
    return name == "subject" || name == "content-type" || name == "content-disposition" || IsAddressHeaderName(name);
}

bool DeclaresEnclosedMessage(const QByteArray &contentType)
{
    return contentType.trimmed().toLower().startsWith("message/");
}

// The boundary parameter of a Content-Type value ("multipart/mixed;
// boundary="b1""), empty when there is none.
QByteArray BoundaryParameter(const QByteArray &value)
{
    const QByteArray lower = value.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("boundary", at)) >= 0) {
        const bool startsWord = at == 0 || lower.at(at - 1) == ';' || lower.at(at - 1) == ' ' ||
                                lower.at(at - 1) == '\t' || lower.at(at - 1) == '\n';
        qsizetype i = at + 8;
        at = i;
        if (!startsWord)
            continue;
        while (i < value.size() && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
        if (i >= value.size() || value.at(i) != '=')
            continue;
        ++i;
        while (i < value.size() && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
        QByteArray b;
        if (i < value.size() && value.at(i) == '"') {
            const qsizetype end = value.indexOf('"', i + 1);
            b = value.mid(i + 1, end < 0 ? -1 : end - i - 1);
        } else {
            qsizetype end = i;
            while (end < value.size() && value.at(end) != ';' && value.at(end) != ' ' && value.at(end) != '\t' &&
                   value.at(end) != '\r' && value.at(end) != '\n')
                ++end;
            b = value.mid(i, end - i);
        }
        return b.size() <= 200 ? b : QByteArray();
    }
    return QByteArray();
}

// The message as the parser may see it: address headers made safe (in the
// message and in every part or enclosed message), and lines folded onto
// nothing at the very start dropped, as they continue no header. Raw itself
// when nothing needs to change.
QByteArray SafeForParser(const QByteArray &raw)
{
    struct Replacement {
        qsizetype from, to;
        QByteArray text;
    };
    QVector<Replacement> replacements;

    bool inHeaders = true;
    bool topBlock = true;
    bool blockStart = true;
    bool enclosedMessage = false;
    qsizetype fieldStart = -1, fieldColon = -1;
    QList<QByteArray> boundaries;

    auto finishField = [&](qsizetype end) {
        if (fieldStart < 0)
            return;
        const QByteArray name = raw.mid(fieldStart, fieldColon - fieldStart);
        const QByteArray value = raw.mid(fieldColon + 1, end - fieldColon - 1);
        const QByteArray joined = HasDecodedWords(name) ? JoinAdjacentEncodedWords(value) : value;
        if (IsAddressHeaderName(name)) {
            const QByteArray safe = SafeAddressValue(joined);
            if (safe.size() != value.size() || safe != value)
                replacements.append({fieldColon + 1, end, QByteArray(" ") + safe.trimmed() + "\r\n"});
        } else if (joined.size() != value.size() || joined != value) {
            replacements.append({fieldColon + 1, end, joined});
        }
        if (name.trimmed().toLower() == "content-type") {
            if (DeclaresEnclosedMessage(value))
                enclosedMessage = true;
            const QByteArray boundary = BoundaryParameter(value);
            if (!boundary.isEmpty() && !boundaries.contains(boundary))
                boundaries.append(boundary);
        }
        fieldStart = -1;
    };

    // A closing delimiter with text after it ("--b-->" and more) closes the
    // multipart all the same: the text goes onto a line of its own, into the
    // epilogue, so that it is not taken for the last part's content.
    auto splitClosingLine = [&](qsizetype pos, qsizetype len) {
        const QByteArrayView line = QByteArrayView(raw).sliced(pos, len);
        for (const QByteArray &b : std::as_const(boundaries)) {
            const qsizetype close = 2 + b.size() + 2;
            if (len <= close || line.sliced(2, b.size()) != b || line.sliced(2 + b.size(), 2) != "--")
                continue;
            if (line.sliced(close).trimmed().isEmpty())
                return;   // a closing line with trailing blanks: the parser knows it
            for (const QByteArray &other : std::as_const(boundaries)) {
                // The whole line may be another multipart's delimiter.
                const QByteArrayView rest = line.sliced(2).trimmed();
                if (rest == other || (rest.size() == other.size() + 2 && rest.startsWith(other) && rest.endsWith("--")))
                    return;
            }
            replacements.append({pos + close, pos + close, QByteArray("\r\n")});
            return;
        }
    };

    qsizetype pos = 0;
    while (pos < raw.size()) {
        qsizetype eol = raw.indexOf('\n', pos);
        const qsizetype next = eol < 0 ? raw.size() : eol + 1;
        qsizetype len = (eol < 0 ? raw.size() : eol) - pos;
        if (len > 0 && raw.at(pos + len - 1) == '\r')
            --len;
        if (!inHeaders) {
            if (len >= 2 && raw.at(pos) == '-' && raw.at(pos + 1) == '-') {
                splitClosingLine(pos, len);
                // Perhaps a boundary: a part's header block may follow.
                inHeaders = true;
                blockStart = true;
                enclosedMessage = false;
            }
            pos = next;
            continue;
        }
        if (len == 0) {
            finishField(pos);
            // An enclosed message's own header block follows its part's.
            inHeaders = enclosedMessage;
            enclosedMessage = false;
            blockStart = true;
            topBlock = false;
            pos = next;
            continue;
        }
        const char first = raw.at(pos);
        if (first == ' ' || first == '\t') {
            if (blockStart && topBlock) {
                // Folded onto nothing: left out, as long as a header follows.
                qsizetype after = next;
                while (after < raw.size() && (raw.at(after) == ' ' || raw.at(after) == '\t')) {
                    const qsizetype e = raw.indexOf('\n', after);
                    after = e < 0 ? raw.size() : e + 1;
                }
                const qsizetype e = raw.indexOf('\n', after);
                const QByteArray line = raw.mid(after, (e < 0 ? raw.size() : e) - after);
                const int colon = line.indexOf(':');
                if (colon > 0 && !line.left(colon).contains(' ')) {
                    replacements.append({0, after, QByteArray()});
                    pos = after;
                    continue;
                }
            }
            pos = next;   // a continuation line
            continue;
        }
        finishField(pos);
        blockStart = false;
        qsizetype colon = QByteArrayView(raw).sliced(pos, len).indexOf(':');
        if (colon >= 0)
            colon += pos;
        if (colon < 0) {
            // No header line: the header block has ended.
            inHeaders = false;
            topBlock = false;
        } else {
            fieldStart = pos;
            fieldColon = colon;
        }
        pos = next;
    }
    finishField(raw.size());

    if (replacements.isEmpty())
        return raw;
    QByteArray out;
    out.reserve(raw.size());
    qsizetype at = 0;
    for (const Replacement &r : std::as_const(replacements)) {
        out.append(raw.constData() + at, r.from - at);
        out.append(r.text);
        at = r.to;
    }
    out.append(raw.constData() + at, raw.size() - at);
    return out;
}

// ---- Reading header values ----------------------------------------------------------

// A header's value as received, unfolded and trimmed.
QByteArray RawHeaderValue(GMimeObject *object, const char *name)
{
    GMimeHeaderList *list = g_mime_object_get_header_list(object);
    GMimeHeader *header = list ? g_mime_header_list_get_header(list, name) : nullptr;
    const char *raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    if (!raw)
        return QByteArray();
    QByteArray value(raw);
    value.replace('\r', QByteArray());
    value.replace('\n', QByteArray());
    return value.trimmed();
}

// An unstructured header (the subject): 8-bit bytes as HeaderBytesText reads
// them, encoded words decoded.
QString HeaderText(GMimeObject *object, const char *name, const QString &charset, GMimeParserOptions *options)
{
    const QByteArray raw = RawHeaderValue(object, name);
    if (raw.isEmpty())
        return QString();
    const QByteArray utf8 = HeaderBytesText(raw, charset).toUtf8();
    char *decoded = g_mime_utils_header_decode_text(options, utf8.constData());
    const QString text = FromGChars(decoded);
    g_free(decoded);
    return text;
}

// An address header read the same way; nullptr when there is none.
InternetAddressList *HeaderAddresses(GMimeObject *object, const char *name, const QString &charset,
                                     GMimeParserOptions *options)
{
    const QByteArray raw = RawHeaderValue(object, name);
    if (raw.isEmpty())
        return nullptr;
    const QByteArray utf8 = SafeAddressValue(HeaderBytesText(raw, charset).toUtf8());
    return internet_address_list_parse(options, utf8.constData());
}

void AddAddresses(InternetAddressList *list, QStringList &out, int depth = 0)
{
    if (!list || depth > 8)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            AddAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        const QString addr = FromGChars(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        const QString name = FromGChars(internet_address_get_name(address)).trimmed();
        if (addr.isEmpty())
            continue;
        QString entry = addr;
        if (!name.isEmpty() && name.compare(addr, Qt::CaseInsensitive) != 0)
            entry = QuoteDisplayName(name) + QStringLiteral(" <") + addr + QLatin1Char('>');
        out << entry;
    }
}

bool HeaderSaysUrgent(GMimeObject *object)
{
    const QString priority = FromGChars(g_mime_object_get_header(object, "X-Priority")).trimmed();
    if (priority.startsWith(QLatin1Char('1')) || priority.startsWith(QLatin1Char('2')))
        return true;
    const QString importance = LowerAscii(FromGChars(g_mime_object_get_header(object, "Importance")).trimmed());
    if (importance == QLatin1String("high"))
        return true;
    const QString plain = LowerAscii(FromGChars(g_mime_object_get_header(object, "Priority")).trimmed());
    return plain == QLatin1String("urgent");
}

} // namespace

void DecodeMimeMessage(const QByteArray &Raw, MimeMessage &Message, const std::function<void()> &Between)
{
    Message = MimeMessage();
    SetUpMimeLibrary();
    // A decoding started from Between (the window's events) has its own.
    const std::function<void()> *outer = g_between;
    g_between = &Between;
    const struct Restore {
        const std::function<void()> *outer;
        ~Restore() { g_between = outer; }
    } restore{outer};

    struct Options {
        GMimeParserOptions *p = g_mime_parser_options_new();
        ~Options() { g_mime_parser_options_free(p); }
    } options;
    g_mime_parser_options_set_rfc2047_compliance_mode(options.p, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options.p, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options.p, GMIME_RFC_COMPLIANCE_LOOSE);
    const char *fallback[] = {"UTF-8", "windows-1252", "iso-8859-1", nullptr};
    g_mime_parser_options_set_fallback_charsets(options.p, fallback);

    const QByteArray input = SafeForParser(Raw);
    BetweenSteps();
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(input.constData(), static_cast<size_t>(input.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options.p));
    BetweenSteps();

    if (!message) {
        // Nothing a parser recognises: keep the text as the body.
        Message.Header = HeaderBlock(Raw, QString());
        Message.ContentType = QStringLiteral("text/plain");
        Message.Body = ToCrLf(DecodeText(Raw));
        return;
    }
    GMimeMessage *msg = message.get();
    GMimeObject *body = g_mime_message_get_mime_part(msg);
    if (!body) {
        Message.ContentType = QStringLiteral("text/plain");
    } else {
        RepairBareTextType(body);
        Message.ContentType = MimeTypeOf(body);
        Message.CharSet = CharsetOf(body);
        if (GMIME_IS_MULTIPART(body)) {
            CollectParts(body, Message.Parts, 0);
        } else {
            MimePart part = LeafPart(body);
            if (part.IsAttachment)
                Message.Parts << part;
            else
                Message.Body = part.Text;
        }
        if (Message.CharSet.isEmpty()) {
            for (const MimePart &part : std::as_const(Message.Parts)) {
                if (!part.IsAttachment && !part.CharSet.isEmpty()) {
                    Message.CharSet = part.CharSet;
                    break;
                }
            }
        }
    }

    // Headers: unencoded 8-bit text is read in the message's character set.
    Message.Header = HeaderBlock(Raw, Message.CharSet);
    GMimeObject *top = GMIME_OBJECT(msg);
    Message.Subject = HeaderText(top, "Subject", Message.CharSet, options.p);

    if (InternetAddressList *from = HeaderAddresses(top, "From", Message.CharSet, options.p)) {
        const int count = internet_address_list_length(from);
        for (int i = 0; i < count; ++i) {
            InternetAddress *address = internet_address_list_get_address(from, i);
            if (!INTERNET_ADDRESS_IS_MAILBOX(address))
                continue;
            Message.FromAddress = FromGChars(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
            Message.FromName = FromGChars(internet_address_get_name(address)).trimmed();
            break;
        }
        g_object_unref(from);
    }
    for (const auto &[name, list] : {std::pair<const char *, QStringList *>{"To", &Message.To}, {"Cc", &Message.Cc}}) {
        if (InternetAddressList *addresses = HeaderAddresses(top, name, Message.CharSet, options.p)) {
            AddAddresses(addresses, *list);
            g_object_unref(addresses);
        }
    }

    if (GDateTime *date = g_mime_message_get_date(msg)) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)).toLocalTime();
        if (when.isValid())
            Message.Date = QDateTimeToDateTime(when);
    }
    Message.Urgent = HeaderSaysUrgent(top);
}

QStringList AddressHeaderEntries(const QString &Value)
{
    QStringList entries;
    const QByteArray utf8 = SafeAddressValue(Value.simplified().toUtf8());
    if (utf8.isEmpty())
        return entries;
    SetUpMimeLibrary();
    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    if (InternetAddressList *list = internet_address_list_parse(options, utf8.constData())) {
        AddAddresses(list, entries);
        g_object_unref(list);
    }
    g_mime_parser_options_free(options);
    return entries;
}

QString QuoteDisplayName(const QString &Name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool special = false;
    for (QChar c : Name)
        special = special || specials.contains(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    if (!special)
        return Name;
    QString quoted = Name;
    quoted.remove(QLatin1Char('\r'));
    quoted.replace(QLatin1Char('\n'), QLatin1Char(' '));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

MimeMessage DecodeMimeMessage(const QByteArray &Raw)
{
    MimeMessage message;
    DecodeMimeMessage(Raw, message);
    return message;
}

QString CharsetToken(const QString &name)
{
    const QString cs = name.trimmed();
    if (cs.isEmpty() || cs.size() > 40)
        return QString();
    for (QChar c : cs) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_' || u == u'.' || u == u':' || u == u'+';
        if (!ok)
            return QString();
    }
    return cs;
}

void SetUpMimeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}
