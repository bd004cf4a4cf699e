#include "platform/MimeMessage.h"

#include "platform/Text.h"

#include <QDateTime>
#include <cerrno>
#include <mutex>

// GMime (and GLib below it) is reached from this file only.
#include <gmime/gmime.h>
#include <iconv.h>

namespace {

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, []() { g_mime_init(); });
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

QString ToCrLf(QString text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Bytes in a declared character set as text. Unknown sets and mislabelled
// UTF-8 fall back to UTF-8 when the bytes are valid UTF-8, else Windows-1252;
// bytes the set cannot convert become U+FFFD.
QString DecodeCharset(const QByteArray &bytes, const QString &charset)
{
    if (bytes.isEmpty())
        return QString();
    const QString cs = LowerAscii(charset.trimmed());
    if (cs.isEmpty() || cs == QLatin1String("us-ascii") || cs == QLatin1String("ascii") ||
        cs == QLatin1String("utf-8") || cs == QLatin1String("utf8")) {
        if (IsAscii(bytes))
            return QString::fromLatin1(bytes);
        return DecodeText(bytes);
    }
    const QByteArray name = cs.toLatin1();
    iconv_t cd = g_mime_iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return DecodeText(bytes);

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

// The content of a part without its transfer encoding.
QByteArray DecodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return QByteArray();
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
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
    return type ? FromGChars(g_mime_content_type_get_parameter(type, "charset")).trimmed() : QString();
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

TMimePart LeafPart(GMimeObject *object)
{
    TMimePart part;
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

void CollectParts(GMimeObject *object, QVector<TMimePart> &parts, int depth)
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

// The header block: the lines before the first empty line.
QString HeaderBlock(const QByteArray &raw)
{
    int end = -1;
    int pos = 0;
    while (pos < raw.size()) {
        const int eol = raw.indexOf('\n', pos);
        const int lineEnd = eol < 0 ? raw.size() : eol;
        int len = lineEnd - pos;
        if (len > 0 && raw.at(pos + len - 1) == '\r')
            --len;
        if (len == 0) {
            end = pos;
            break;
        }
        if (eol < 0) {
            end = raw.size();
            break;
        }
        pos = eol + 1;
    }
    if (end < 0)
        end = raw.size();
    QString text = ToCrLf(DecodeText(raw.left(end)));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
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
        if (!name.isEmpty() && name.compare(addr, Qt::CaseInsensitive) != 0) {
            // Names with a comma or quote stay one item of a comma-separated list.
            QString quoted = name;
            if (quoted.contains(QLatin1Char(',')) || quoted.contains(QLatin1Char('"'))) {
                quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
            }
            entry = quoted + QStringLiteral(" <") + addr + QLatin1Char('>');
        }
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

void DecodeMimeMessage(const QByteArray &Raw, TMimeMessage &Message)
{
    Message = TMimeMessage();
    Message.Header = HeaderBlock(Raw);
    EnsureGMime();

    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    const char *fallback[] = {"UTF-8", "windows-1252", "iso-8859-1", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);

    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(Raw.constData(), static_cast<size_t>(Raw.size())));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    g_mime_parser_options_free(options);

    if (!message) {
        // Nothing a parser recognises: keep the text as the body.
        Message.ContentType = QStringLiteral("text/plain");
        Message.Body = ToCrLf(DecodeText(Raw));
        return;
    }
    GMimeMessage *msg = message.get();
    Message.Subject = FromGChars(g_mime_message_get_subject(msg));

    InternetAddressList *from = g_mime_message_get_from(msg);
    if (from) {
        const int count = internet_address_list_length(from);
        for (int i = 0; i < count; ++i) {
            InternetAddress *address = internet_address_list_get_address(from, i);
            if (!INTERNET_ADDRESS_IS_MAILBOX(address))
                continue;
            Message.FromAddress = FromGChars(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
            Message.FromName = FromGChars(internet_address_get_name(address)).trimmed();
            break;
        }
    }
    AddAddresses(g_mime_message_get_to(msg), Message.To);
    AddAddresses(g_mime_message_get_cc(msg), Message.Cc);

    if (GDateTime *date = g_mime_message_get_date(msg)) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)).toLocalTime();
        if (when.isValid())
            Message.Date = QDateTimeToDateTime(when);
    }
    Message.Urgent = HeaderSaysUrgent(GMIME_OBJECT(msg));

    GMimeObject *body = g_mime_message_get_mime_part(msg);
    if (!body) {
        Message.ContentType = QStringLiteral("text/plain");
        return;
    }
    Message.ContentType = MimeTypeOf(body);
    Message.CharSet = CharsetOf(body);
    if (GMIME_IS_MULTIPART(body)) {
        CollectParts(body, Message.Parts, 0);
    } else {
        TMimePart part = LeafPart(body);
        if (part.IsAttachment)
            Message.Parts << part;
        else
            Message.Body = part.Text;
    }
    if (Message.CharSet.isEmpty()) {
        for (const TMimePart &part : std::as_const(Message.Parts)) {
            if (!part.IsAttachment && !part.CharSet.isEmpty()) {
                Message.CharSet = part.CharSet;
                break;
            }
        }
    }
}

TMimeMessage DecodeMimeMessage(const QByteArray &Raw)
{
    TMimeMessage message;
    DecodeMimeMessage(Raw, message);
    return message;
}
