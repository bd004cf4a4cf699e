/*
 * Builds a complete mail message as bytes with GMime, or just the header lines for a list of
 * mailboxes or a subject. Composing checks the addresses and the Message-ID part first, then
 * builds the tree of body parts, then sets the headers, and finally writes everything into memory.
 * Text runs through line-end normalisation, character set conversion and the choice of a transfer
 * encoding, in that order. The entry points that create GMime objects set up the library before
 * doing so, and reference holders release partly built objects on an early return.
 */
#include "platform/MimeComposer.h"
#include "platform/MessageThreading.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MimeMessage.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QSysInfo>
#include <QMimeDatabase>

#include <gmime/gmime.h>

namespace {

// Owns one GObject reference.
template <class T> class GRef {
public:
    // Takes over the reference it is given and adds none, which suits the GMime constructors,
    // whose result belongs to the caller.
    explicit GRef(T *p = nullptr) : m_p(p) {}
    ~GRef()
    {
        if (m_p)
            g_object_unref(m_p);
    }
    // A copy would drop the same reference a second time in its destructor.
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    T *get() const { return m_p; }
    // The old reference is dropped before p is stored, so p must come with a reference of its own.
    void reset(T *p)
    {
        if (m_p)
            g_object_unref(m_p);
        m_p = p;
    }
    // Hands the reference to the caller, who must pass it on or unref it; the destructor then has
    // nothing left to drop.
    T *release()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T *m_p;
};

QByteArray Utf8(const QString &s) { return s.toUtf8(); }

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}

// Longest line in octets (lines end with LF).
int LongestLine(const QByteArray &bytes)
{
    int longest = 0;
    int current = 0;
    for (char c : bytes) {
        if (c == '\n') {
            longest = qMax(longest, current);
            current = 0;
        } else if (c != '\r') {
            ++current;
        }
    }
    // The last line may have no LF, so its count is still waiting in current.
    return qMax(longest, current);
}

// A CR directly before an LF passes. NUL and a CR on its own have no place in 7bit or 8bit mail
// text, so TextEncoding turns to quoted-printable for them.
bool HasNulOrBareCr(const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            return true;
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            return true;
    }
    return false;
}

// Texts are handed to the library with LF line ends; the writer puts the
// wire's line ends back. CR LF, a lone CR and a lone LF are one line end
// each; one pass, and no copy of a text that has no CR.
QString UnixLines(const QString &text)
{
    const qsizetype first = text.indexOf(QLatin1Char('\r'));
    if (first < 0)
        return text;
    // The result cannot be longer than the input, since at most one character is written for each
    // one read. "a\r\nb" fills three of its four places and is truncated to them.
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    std::copy(in, in + first, out);
    qsizetype o = first;
    for (qsizetype i = first; i < n; ++i) {
        if (in[i] == QLatin1Char('\r')) {
            out[o++] = QLatin1Char('\n');
            if (i + 1 < n && in[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out[o++] = in[i];
        }
    }
    s.truncate(o);
    return s;
}

// The text in the named character set. An empty or "-" set gives us-ascii
// text without a charset parameter when the text is plain ASCII, else UTF-8;
// a set that cannot hold the text (or that the system does not know) gives
// UTF-8 as well, so that nothing of the text is lost. A name that is not a
// short token (quotes, blanks, line breaks) is no character set: it would
// reach the header as it is (and the system's converter overlooks such
// characters), so the text goes as UTF-8.
QByteArray EncodeText(const QString &text, const QString &charsetIn, QString &charsetOut)
{
    const QByteArray utf8 = Utf8(text);
    QString charset = charsetIn.trimmed();
    if (!charset.isEmpty() && charset != QLatin1String("-") && CharsetToken(charset).isEmpty()) {
        charsetOut = QStringLiteral("utf-8");
        return utf8;
    }
    if (charset.isEmpty() || charset == QLatin1String("-")) {
        charsetOut = IsAscii(utf8) ? QString() : QStringLiteral("utf-8");
        return utf8;
    }
    const QString lower = charset.toLower();
    if (lower == QLatin1String("utf-8") || lower == QLatin1String("utf8") || lower.startsWith(QLatin1String("utf-16")) ||
        lower.startsWith(QLatin1String("utf-32")) || lower.startsWith(QLatin1String("ucs")) ||
        lower == QLatin1String("unicode")) {
        // Mail carries no 16/32-bit text; the Unicode sets go as UTF-8.
        charsetOut = QStringLiteral("utf-8");
        return utf8;
    }
    // ASCII bytes need no conversion. Text beyond ASCII under this name goes on to the converter,
    // which cannot represent it, and so ends as UTF-8.
    if (IsAscii(utf8) && (lower == QLatin1String("us-ascii") || lower == QLatin1String("ascii"))) {
        charsetOut = QStringLiteral("us-ascii");
        return utf8;
    }
    const QByteArray name = charset.toLatin1();
    const char *iconvName = g_mime_charset_iconv_name(name.constData());
    gsize written = 0;
    GError *error = nullptr;
    // A null result means an unknown set or a character the set cannot hold. On success the buffer
    // belongs to this function and written is its length without the terminator, so the bytes are
    // copied by length and then freed.
    gchar *converted = g_convert(utf8.constData(), utf8.size(), iconvName, "UTF-8", nullptr, &written, &error);
    if (!converted) {
        if (error)
            g_error_free(error);
        charsetOut = QStringLiteral("utf-8");
        return utf8;
    }
    QByteArray result(converted, int(written));
    g_free(converted);
    // The header gets the name as it was asked for, not the converter's name for the same set.
    charsetOut = charset;
    return result;
}

// The transfer encoding of one text part. Declared encodings that the bytes
// do not fit (7bit with 8-bit text, any unencoded form with lines longer than
// SMTP carries) become quoted-printable, so that no text is damaged on the way.
GMimeContentEncoding TextEncoding(const QString &setting, bool html, const QByteArray &bytes, bool &writeHeader)
{
    writeHeader = true;
    const QString s = setting.trimmed().toLower();
    // SMTP allows 998 octets in a line besides its CR LF. The flag also covers NUL and a lone CR,
    // so the tests below treat all three as text that cannot travel unencoded.
    const bool tooLong = LongestLine(bytes) > 998 || HasNulOrBareCr(bytes);
    const bool ascii = IsAscii(bytes);
    // "-" asks for a part without a Content-Transfer-Encoding header. That is granted only when
    // the lines can travel as they are; MakeTextPart then leaves the encoding unset and ignores
    // the returned value.
    if (s == QLatin1String("-")) {
        if (tooLong)
            return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        writeHeader = false;
        return ascii ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_8BIT;
    }
    GMimeContentEncoding wanted;
    if (s.isEmpty())
        wanted = html ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE : GMIME_CONTENT_ENCODING_7BIT;
    else if (s == QLatin1String("qp"))
        wanted = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    else {
        // GMime answers with the default value for a name it does not know. Such names and
        // uuencode become quoted-printable, while binary is lowered to 8bit so that the line check
        // below applies to it.
        wanted = g_mime_content_encoding_from_string(s.toLatin1().constData());
        if (wanted == GMIME_CONTENT_ENCODING_DEFAULT || wanted == GMIME_CONTENT_ENCODING_UUENCODE)
            wanted = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        if (wanted == GMIME_CONTENT_ENCODING_BINARY)
            wanted = GMIME_CONTENT_ENCODING_8BIT;
    }
    // Quoted-printable and base64 can carry any bytes and pass through unchanged. A plain text
    // with an accented letter and no setting starts as 7bit, fails the ASCII test and goes out as
    // quoted-printable.
    if (wanted == GMIME_CONTENT_ENCODING_7BIT && (!ascii || tooLong))
        return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    if (wanted == GMIME_CONTENT_ENCODING_8BIT && tooLong)
        return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    return wanted;
}

void SetContent(GMimePart *part, const QByteArray &bytes)
{
    // The default encoding declares the bytes to be not yet encoded; the part's own transfer
    // encoding is applied when the message is written. The part and the wrapper hold references of
    // their own, so the local ones can end here.
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GRef<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

// Gives the caller a new reference. The transfer encoding is judged on the converted bytes, not on
// the text, because the character set decides whether they are 7-bit: Japanese text is so in
// iso-2022-jp but not in UTF-8.
GMimePart *MakeTextPart(const char *subtype, const QString &text, const MimeMessageSpec &spec, bool html,
                        const QString &encodingSetting)
{
    QString charset;
    const QByteArray bytes = EncodeText(UnixLines(text), spec.Charset, charset);
    GMimePart *part = g_mime_part_new_with_type("text", subtype);
    if (!charset.isEmpty())
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", charset.toLatin1().constData());
    SetContent(part, bytes);
    bool writeHeader = true;
    const GMimeContentEncoding encoding = TextEncoding(encodingSetting, html, bytes, writeHeader);
    if (writeHeader)
        g_mime_part_set_content_encoding(part, encoding);
    return part;
}

// Gives the bare identifier, because GMime adds the angle brackets itself: "<logo 1@x>" becomes
// "logo1@x". The result can be empty, which MakeFilePart checks for.
QString CleanContentId(const QString &id)
{
    QString s = SanitizeHeaderText(id).trimmed();
    if (s.startsWith(QLatin1Char('<')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('>')))
        s.chop(1);
    s.remove(QLatin1Char(' '));
    return s;
}

QString ContentTypeOf(const QString &path, bool embedded)
{
    static const QMimeDatabase db;
    // Matching by extension judges the name alone and does not look into the file.
    const QString name = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    // An embedded part gets an image type even when its name suggests none: "logo.bin" is
    // announced as image/jpeg, and only the gif suffix leads to image/gif.
    if (embedded && !name.startsWith(QLatin1String("image/")))
        return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("image/gif")
                   : QStringLiteral("image/jpeg");
    if (name.isEmpty() || name == QLatin1String("application/x-zerosize"))
        return QStringLiteral("application/octet-stream");
    return name;
}

// Returns a new reference that the caller owns, or null with error filled in. The file is read
// into memory whole.
GMimePart *MakeFilePart(const MimeAttachment &attachment, QString &error)
{
    QFile file(attachment.FilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QFileInfo::exists(attachment.FilePath)
                    ? QStringLiteral("The attachment could not be read: ") + attachment.FilePath
                    : QStringLiteral("The attachment could not be found: ") + attachment.FilePath;
        return nullptr;
    }
    const QByteArray data = file.readAll();
    // readAll returns whatever it got before a failure, so without this check a cut-off attachment
    // would be sent as if complete.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("The attachment could not be read: ") + attachment.FilePath;
        return nullptr;
    }
    const QString type = ContentTypeOf(attachment.FilePath, attachment.Embedded);
    // Splits at the first slash: "image/svg+xml" gives "image" and "svg+xml".
    const QString major = type.section(QLatin1Char('/'), 0, 0);
    const QString minor = type.section(QLatin1Char('/'), 1);
    GMimePart *part = g_mime_part_new_with_type(major.toLatin1().constData(), minor.toLatin1().constData());
    SetContent(part, data);
    // Base64 suits arbitrary bytes, so file data needs none of the line and character checks made
    // for text.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    const QString fileName = SanitizeHeaderText(
        attachment.FileName.isEmpty() ? QFileInfo(attachment.FilePath).fileName() : attachment.FileName);
    if (attachment.Embedded) {
        g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_INLINE);
        QString id = CleanContentId(attachment.ContentId);
        // Without a usable identifier the file name serves instead, so the HTML can still refer to
        // the part. "my logo.png" is then known as "mylogo.png", because blanks are removed.
        if (id.isEmpty())
            id = CleanContentId(fileName);
        g_mime_part_set_content_id(part, Utf8(id).constData());
    } else {
        g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    }
    g_mime_part_set_filename(part, Utf8(fileName).constData());
    return part;
}

// Letters beyond ASCII count as atom characters (internationalised mail),
// except blanks and control characters.
bool IsAtomChar(QChar c, bool asciiOnly)
{
    // The test sees UTF-16 units. The halves of a surrogate pair have a category of their own that
    // is not refused below, so characters outside the basic plane are accepted unless asciiOnly is
    // set.
    const ushort u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               QLatin1String("!#$%&'*+-/=?^_`{|}~").contains(c);
    if (asciiOnly || c.isSpace())
        return false;
    const QChar::Category category = c.category();
    return category != QChar::Other_Control && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}

bool IsDotAtom(QStringView text, bool asciiOnly)
{
    // Dots may only stand between atoms. The ends are checked here and neighbouring dots in the
    // loop, so "a.b" passes while ".a", "a." and "a..b" fail. Empty text fails too, which lets
    // callers pass an unset value.
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
        return false;
    QChar previous;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (previous == QLatin1Char('.'))
                return false;
        } else if (!IsAtomChar(c, asciiOnly)) {
            return false;
        }
        previous = c;
    }
    return true;
}

// "[" printable ASCII without "[", "]" and "\" "]".
bool IsAddressLiteral(QStringView text)
{
    // Three characters are the least that leave something between the brackets. Only the form is
    // tested, so the content need not be a valid IP address.
    if (text.size() < 3 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return false;
    for (QChar c : text.mid(1, text.size() - 2)) {
        const ushort u = c.unicode();
        if (u < 33 || u > 126 || u == '[' || u == ']' || u == '\\')
            return false;
    }
    return true;
}

QString NotOneMailbox(const QString &address)
{
    // The address is quoted back with its control characters blanked, which keeps the error text
    // on one line.
    return QStringLiteral("The address \"") + SanitizeHeaderText(address) +
           QStringLiteral("\" is not one valid e-mail address");
}

// Entries without an address are skipped, so an unset From or Reply-To simply adds no header.
// Boxes before a bad one have already been added when this returns false, so the caller has to
// discard the message.
bool AddMailboxes(GMimeMessage *message, GMimeAddressType type, const QList<MimeMailbox> &boxes, QString &error)
{
    for (const MimeMailbox &box : boxes) {
        const QString address = box.Address.trimmed();
        if (address.isEmpty())
            continue;
        if (!IsMailboxAddress(address)) {
            error = NotOneMailbox(address);
            return false;
        }
        const QString name = SanitizeHeaderText(box.Name).trimmed();
        // The temporary byte arrays live until the end of the whole call expression. Keeping only
        // their constData() in a variable beforehand would leave a dangling pointer.
        g_mime_message_add_mailbox(message, type, name.isEmpty() ? nullptr : Utf8(name).constData(),
                                   Utf8(address).constData());
    }
    return true;
}

// The header value of a read-receipt request to Box; false when its address
// is not one mailbox.
bool ReceiptHeaderValue(const MimeMailbox &box, QByteArray &value)
{
    const QString address = box.Address.trimmed();
    if (!IsMailboxAddress(address))
        return false;
    const QString name = SanitizeHeaderText(box.Name).trimmed();
    InternetAddress *mailbox =
        internet_address_mailbox_new(name.isEmpty() ? nullptr : Utf8(name).constData(), Utf8(address).constData());
    // TRUE asks for the encoded form, so a name beyond ASCII becomes encoded words. The string and
    // the mailbox both belong to this function and are released after the copy.
    char *formatted = internet_address_to_string(mailbox, nullptr, TRUE);
    value = QByteArray(formatted);
    g_free(formatted);
    g_object_unref(mailbox);
    return !value.isEmpty();
}

// The Subject in the message's character set: encoded words where the text
// goes beyond ASCII.
void SetSubject(GMimeMessage *message, const QString &text, const QString &charset)
{
    const QString subject = SanitizeHeaderText(text);
    QString subjectCharset;
    // Called only for the character set it settles on; the converted bytes are dropped, as GMime
    // takes the subject in UTF-8. With iso-8859-1 and a euro sign in the text, the set comes out
    // as utf-8.
    EncodeText(subject, charset, subjectCharset);
    g_mime_message_set_subject(message, Utf8(subject).constData(),
                               subjectCharset.isEmpty() ? nullptr : subjectCharset.toLatin1().constData());
}

// The header lines the writer makes of Message's headers, CR LF between them.
QStringList HeaderLines(GMimeMessage *message)
{
    GMimeFormatOptions *options = g_mime_format_options_new();
    // Plain LF ends make the text easy to split. A folded header yields several entries, the later
    // ones starting with a blank or tab.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_UNIX);
    char *text = g_mime_header_list_to_string(g_mime_object_get_header_list(GMIME_OBJECT(message)), options);
    g_mime_format_options_free(options);
    const QString lines = QString::fromLatin1(text ? text : "");
    g_free(text);
    return lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The domain of the Message-ID: the one asked for, else the sender's, else
// this computer's name, whichever is first a plain ASCII domain.
QString MessageIdDomainOf(const MimeMessageSpec &spec)
{
    QStringList candidates{spec.MessageIdDomain.trimmed()};
    const QString from = spec.From.Address.trimmed();
    if (IsMailboxAddress(from))
        candidates << from.section(QLatin1Char('@'), -1);
    candidates << QSysInfo::machineHostName();
    for (const QString &candidate : candidates)
        if (IsDotAtom(candidate, true))
            return candidate;
    return QStringLiteral("localhost");
}

} // namespace

// Accepts a dot-atom local part and either a dotted domain or a bracketed literal, with letters
// beyond ASCII allowed except in the literal. Quoted local parts are refused. Surrounding blanks
// fail as well, so the callers here trim first.
bool IsMailboxAddress(const QString &Address)
{
    if (Address.size() < 3 || Address.size() > 254)
        return false;
    // Splitting at the last "@" leaves any other one in the local part, where the atom test
    // refuses it.
    const int at = Address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    const QStringView local = QStringView(Address).left(at);
    const QStringView domain = QStringView(Address).mid(at + 1);
    return IsDotAtom(local, false) && (IsDotAtom(domain, false) || IsAddressLiteral(domain));
}

// Puts one blank in place of each control character, tabs included, so the length stays the same.
// A line break in a value would otherwise begin a new header: "Hi\r\nBcc: x" becomes "Hi  Bcc: x"
// on a single line.
QString SanitizeHeaderText(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return s;
}

bool ComposeMimeMessage(const MimeMessageSpec &Spec, QByteArray &Result, QString &Error)
{
    // Result stays empty until the message has been written, so a false return leaves no partial
    // message; the reason is then in Error.
    Result.clear();
    Error.clear();
    SetUpMimeLibrary();

    // What the headers are built from is checked before anything is read.
    const QString localPart = Spec.MessageIdLocalPart.trimmed();
    if (!localPart.isEmpty() && !IsDotAtom(localPart, true)) {
        Error = QStringLiteral("The Message-ID cannot be built from \"") + SanitizeHeaderText(localPart) +
                QLatin1Char('"');
        return false;
    }
    QByteArray receipt;
    // An empty address means that no receipt is wanted. The value formatted here is kept until the
    // headers are set.
    if (!Spec.ReadReceiptTo.Address.trimmed().isEmpty() && !ReceiptHeaderValue(Spec.ReadReceiptTo, receipt)) {
        Error = QStringLiteral("The read-receipt address \"") +
                SanitizeHeaderText(Spec.ReadReceiptTo.Address.trimmed()) +
                QStringLiteral("\" is not one valid e-mail address");
        return false;
    }
    // TRUE lets GMime arrange the standard headers in its customary order, whatever the order in
    // which they are set below.
    GRef<GMimeMessage> message(g_mime_message_new(TRUE));
    if (!AddMailboxes(message.get(), GMIME_ADDRESS_TYPE_FROM, QList<MimeMailbox>{Spec.From}, Error) ||
        !AddMailboxes(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, QList<MimeMailbox>{Spec.ReplyTo}, Error) ||
        !AddMailboxes(message.get(), GMIME_ADDRESS_TYPE_TO, Spec.To, Error) ||
        !AddMailboxes(message.get(), GMIME_ADDRESS_TYPE_CC, Spec.Cc, Error) ||
        (Spec.IncludeBccHeader && !AddMailboxes(message.get(), GMIME_ADDRESS_TYPE_BCC, Spec.Bcc, Error)))
        return false;
    // The envelope takes the Bcc recipients even when no header shows them.
    if (!Spec.IncludeBccHeader)
        for (const MimeMailbox &box : Spec.Bcc)
            if (!box.Address.trimmed().isEmpty() && !IsMailboxAddress(box.Address.trimmed())) {
                Error = NotOneMailbox(box.Address.trimmed());
                return false;
            }

    // The body.
    GRef<GMimeObject> body;
    QList<MimeAttachment> embedded;
    QList<MimeAttachment> attached;
    // Embedded files need HTML that refers to them, so in a plain-text message they join the
    // attached ones. An HTML message with one embedded picture and one attached document nests as
    // mixed(alternative(plain, related(html, picture)), document).
    for (const MimeAttachment &a : Spec.Attachments) {
        if (a.Embedded && Spec.Html)
            embedded << a;
        else
            attached << a;
    }
    if (!Spec.Html) {
        body.reset(
            GMIME_OBJECT(MakeTextPart("plain", Spec.Body, Spec, false, Spec.TransferEncoding)));
    } else {
        GRef<GMimeObject> html(GMIME_OBJECT(MakeTextPart("html", Spec.Body, Spec, true, Spec.TransferEncoding)));
        if (!embedded.isEmpty()) {
            GRef<GMimeMultipart> related(g_mime_multipart_new_with_subtype("related"));
            // multipart/related names the type of its root part in this parameter. The root is the
            // first part unless stated otherwise, so the HTML has to be added before the pictures.
            g_mime_object_set_content_type_parameter(GMIME_OBJECT(related.get()), "type", "text/html");
            g_mime_multipart_add(related.get(), html.get());
            for (const MimeAttachment &a : embedded) {
                // Adding gives the multipart a reference of its own, so this one can end with each
                // turn of the loop.
                GRef<GMimePart> part(MakeFilePart(a, Error));
                if (!part.get())
                    return false;
                g_mime_multipart_add(related.get(), GMIME_OBJECT(part.get()));
            }
            // Dropping the old HTML reference leaves the part alive, because related still holds
            // it. From here on html stands for the whole group.
            html.reset(GMIME_OBJECT(related.release()));
        }
        // Any attachment, embedded or not, brings in the plain-text alternative; an HTML message
        // without one stays a single part unless the setting demands otherwise.
        if (!Spec.Attachments.isEmpty() || Spec.AlwaysMultipartHtml) {
            const QString plainText = Spec.PlainTextBody.isEmpty() ? QStringLiteral("   ") : Spec.PlainTextBody;
            // 7bit is only the wish here: TextEncoding switches to quoted-printable when the plain
            // text goes beyond ASCII or has overlong lines.
            GRef<GMimeObject> plain(GMIME_OBJECT(MakeTextPart("plain", plainText, Spec, false, QStringLiteral("7bit"))));
            GRef<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
            // The parts of multipart/alternative go from plainest to richest, and a mail program
            // shows the last one it can handle. In the reverse order, HTML readers would get the
            // plain text.
            g_mime_multipart_add(alternative.get(), plain.get());
            g_mime_multipart_add(alternative.get(), html.get());
            body.reset(GMIME_OBJECT(alternative.release()));
        } else {
            body.reset(html.release());
        }
    }
    GRef<GMimeObject> root;
    if (attached.isEmpty()) {
        root.reset(body.release());
    } else {
        GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        // The body goes in first so that it is shown ahead of the attached files.
        g_mime_multipart_add(mixed.get(), body.get());
        for (const MimeAttachment &a : attached) {
            GRef<GMimePart> part(MakeFilePart(a, Error));
            if (!part.get())
                return false;
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        root.reset(GMIME_OBJECT(mixed.release()));
    }

    // The headers.
    SetSubject(message.get(), Spec.Subject, Spec.Charset);

    const SerialDateTime when = Spec.Date != 0 ? Spec.Date : Now();
    const QDateTime local = DateTimeToQDateTime(when);
    // Going through UTC seconds to GLib's local time gives the Date header the zone offset in
    // force at that moment, so a summer date keeps its summer offset in winter.
    GDateTime *utc = g_date_time_new_from_unix_utc(local.toSecsSinceEpoch());
    GDateTime *date = g_date_time_to_local(utc);
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    g_date_time_unref(utc);

    const QString domain = MessageIdDomainOf(Spec);
    if (!localPart.isEmpty()) {
        g_mime_message_set_message_id(message.get(), Utf8(localPart + QLatin1Char('@') + domain).constData());
    } else {
        // GMime generates a unique left part for the domain and returns a string the caller must
        // free. The angle brackets are added when the identifier is set.
        char *messageId = g_mime_utils_generate_message_id(Utf8(domain).constData());
        g_mime_message_set_message_id(message.get(), messageId);
        g_free(messageId);
    }

    GMimeObject *top = GMIME_OBJECT(message.get());
    if (Spec.Urgent) {
        g_mime_object_append_header(top, "X-Priority", "1", nullptr);
        g_mime_object_append_header(top, "Importance", "high", nullptr);
    }
    if (!receipt.isEmpty())
        g_mime_object_append_header(top, "Disposition-Notification-To", receipt.constData(), nullptr);
    // Threading: only well-formed identifiers; the writer folds the list.
    const QStringList inReplyTo = MessageIdsOfHeaderValue(SanitizeHeaderText(Spec.InReplyTo));
    // In-Reply-To gets the first identifier only. A line break inside an identifier has become a
    // blank by now, so the extraction drops that identifier.
    if (!inReplyTo.isEmpty())
        g_mime_object_append_header(top, "In-Reply-To", Utf8(inReplyTo.first()).constData(), nullptr);
    const QStringList references =
        MessageIdsOfHeaderValue(SanitizeHeaderText(Spec.References.join(QLatin1Char(' '))));
    if (!references.isEmpty())
        g_mime_object_append_header(top, "References", Utf8(references.join(QLatin1Char(' '))).constData(), nullptr);
    const QString mailer = SanitizeHeaderText(Spec.Mailer).trimmed();
    if (!mailer.isEmpty())
        g_mime_object_append_header(top, "X-Mailer", Utf8(mailer).constData(), nullptr);
    for (const auto &header : Spec.ExtraHeaders) {
        // A colon would end the name early and a blank is not allowed in it: " X-Team: " is
        // reduced to "X-Team". A name with nothing left is skipped.
        QString name = SanitizeHeaderText(header.first).trimmed();
        name.remove(QLatin1Char(':'));
        name.remove(QLatin1Char(' '));
        if (name.isEmpty())
            continue;
        // Appending puts the header beside an earlier one of the same name and does not replace
        // it.
        g_mime_object_append_header(top, Utf8(name).constData(),
                                    Utf8(SanitizeHeaderText(header.second).trimmed()).constData(), nullptr);
    }

    g_mime_message_set_mime_part(message.get(), root.get());

    GMimeFormatOptions *options = g_mime_format_options_new();
    // The text was handed over with LF line ends; the form chosen here applies to headers and
    // bodies alike as they are written.
    g_mime_format_options_set_newline_format(options, Spec.UnixLineEnds ? GMIME_NEWLINE_FORMAT_UNIX
                                                                        : GMIME_NEWLINE_FORMAT_DOS);
    GByteArray *array = g_byte_array_new();
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    // The array is read and freed by hand below, so the stream must not free it as well when it is
    // destroyed at the end of the function.
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    const ssize_t written = g_mime_object_write_to_stream(top, options, stream.get());
    g_mime_format_options_free(options);
    if (written < 0) {
        g_byte_array_free(array, TRUE);
        Error = QStringLiteral("The message could not be built");
        return false;
    }
    // The bytes are copied, so the array can be freed straight afterwards.
    Result = QByteArray(reinterpret_cast<const char *>(array->data), int(array->len));
    g_byte_array_free(array, TRUE);
    return true;
}

bool MimeAddressHeaderLines(const QString &FieldName, const QList<MimeMailbox> &Boxes, QStringList &Lines,
                            QString &Error)
{
    Lines.clear();
    Error.clear();
    SetUpMimeLibrary();
    static const QList<QPair<QString, GMimeAddressType>> types{
        {QStringLiteral("From"), GMIME_ADDRESS_TYPE_FROM},
        {QStringLiteral("Sender"), GMIME_ADDRESS_TYPE_SENDER},
        {QStringLiteral("Reply-To"), GMIME_ADDRESS_TYPE_REPLY_TO},
        {QStringLiteral("To"), GMIME_ADDRESS_TYPE_TO},
        {QStringLiteral("Cc"), GMIME_ADDRESS_TYPE_CC},
        {QStringLiteral("Bcc"), GMIME_ADDRESS_TYPE_BCC}};
    // Another field (Disposition-Notification-To) is written as To is.
    QString name = SanitizeHeaderText(FieldName).trimmed();
    name.remove(QLatin1Char(':'));
    name.remove(QLatin1Char(' '));
    // The defaults stand unless the table knows the name; written then records the spelling GMime
    // gives the header.
    GMimeAddressType type = GMIME_ADDRESS_TYPE_TO;
    QString written = QStringLiteral("To");
    for (const auto &known : types)
        if (known.first.compare(name, Qt::CaseInsensitive) == 0) {
            type = known.second;
            written = known.first;
        }
    // A throwaway message whose only purpose is to have GMime encode and fold the mailboxes. FALSE
    // leaves out the prearranged standard headers.
    GRef<GMimeMessage> message(g_mime_message_new(FALSE));
    if (!AddMailboxes(message.get(), type, Boxes, Error))
        return false;
    Lines = HeaderLines(message.get());
    if (!Lines.isEmpty() && written.compare(name, Qt::CaseInsensitive) != 0)
        Lines.first().replace(0, written.size(), name);
    return true;
}

QStringList MimeSubjectHeaderLines(const QString &Subject, const QString &Charset)
{
    SetUpMimeLibrary();
    GRef<GMimeMessage> message(g_mime_message_new(FALSE));
    // Uses the same helper as ComposeMimeMessage, so these lines and a composed message agree on
    // the character set of the subject.
    SetSubject(message.get(), Subject, Charset);
    return HeaderLines(message.get());
}
