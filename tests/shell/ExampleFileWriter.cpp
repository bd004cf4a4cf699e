/*
 * Builds a small set of example response and quick-text files in one folder, together with a
 * generated GIF picture and text files that some of the records name. WriteExampleFiles is the
 * entry point: it writes the picture and text files, then the records that the builder functions
 * in the anonymous namespace fill in memory. The builders touch no disk and share only constants,
 * so the order of calls matters in WriteExampleFiles alone. The picture is computed pixel by pixel
 * as palette indexes and turned into bytes by EncodeGif. A file that fails to be written does not
 * stop the rest; its name is just absent from the returned list.
 */
#include "ExampleFileWriter.h"
#include "exchange/RecordFiles.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "platform/Text.h"

#include <QFile>
#include <cmath>

namespace {
// Bodies use CRLF throughout, also where a line break is typed straight into a literal, so that a
// text never mixes two kinds of line end.
const QString CRLF = QStringLiteral("\r\n");

// An empty string in the list becomes a blank line, and nothing follows the last line: {"a", "",
// "b"} gives "a\r\n\r\nb".
QString Lines(const QStringList &lines) { return lines.join(CRLF); }

// Replaces a file that is already there. The folder has to exist, because QFile creates no
// directories; without it the open fails and the result is false.
bool WriteBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // The file is opened without QIODevice::Text, so the bytes go out unchanged: the GIF stays
    // intact and a "\r\n" in a text does not gain a second "\r". A short write counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// ---- Responses --------------------------------------------------------------------

ResponseFileRecord Response(const QString &name, const QString &description)
{
    ResponseFileRecord r;
    r.Name = name;
    r.Description = description;
    r.Field = MakeResponseField(name);
    return r;
}

// Sets the plain half only. The HTML half is left to each caller, which sets its BodyType to 2
// when it supplies an HTML body and to 1 when it does not.
void SetPlain(ResponseFileRecord &r, const QString &subject, const QString &body)
{
    r.Plain.BodyType = 2;
    r.Plain.Subject = subject;
    r.Plain.Body = body;
}

ResponseFileRecord DefaultResponse()
{
    ResponseFileRecord r = Response(QStringLiteral("Default Response"),
                                     QStringLiteral("A general reply for any message that no other response suits"));
    SetPlain(r, QStringLiteral("RE: %MESSAGE_SUBJECT%"),
             Lines({QStringLiteral("%SALUTATION%"), QString(),
                    QStringLiteral("Thank you for your message.  We have received it and will get back to you as "
                                   "soon as we can."),
                    QString(),
                    QStringLiteral("If your question is urgent, please reply to this message and mention it in the "
                                   "subject."),
                    QString(), QStringLiteral("%PROFILE_SIGNATURE%")}));
    r.HTML.BodyType = 1;
    return r;
}

ResponseFileRecord HtmlResponse()
{
    // In "NOTHING%%PROFILE_COMPANY%" the first percent sign ends the condition and the second
    // begins the field, so both are needed. With a company named X the sentence ends in
    // "contacting X."; without one the ELSE branch gives "contacting us."
    ResponseFileRecord r = Response(QStringLiteral("Example HTML Response"),
                                     QStringLiteral("A formatted reply with its own plain-text version"));
    SetPlain(r, QStringLiteral("RE: %MESSAGE_SUBJECT%"),
             Lines({QStringLiteral("%SALUTATION%"), QString(),
                    QStringLiteral("Thank you for contacting %CONDITION:PROFILE_COMPANY<>NOTHING%%PROFILE_COMPANY%"
                                   "%CONDITION:ELSE%us%CONDITION:END%."),
                    QString(),
                    QStringLiteral("This reply has two versions: a formatted one for mail programs that show "
                                   "HTML, and a plain-text one for those that do not.  Vandor Relay sends the "
                                   "version that suits the message you are answering."),
                    QString(), QStringLiteral("%PROFILE_SIGNATURE%")}));
    r.HTML.BodyType = 2;
    r.HTML.Subject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    // Repeats the plain text with markup, so a change of wording has to be made in both bodies.
    // The web site condition sits inside the last list item: without a web site the item reads
    // just "Links" and its tags still close.
    r.HTML.Body = Lines(
        {QStringLiteral("<p>%SALUTATION%</p>"),
         QStringLiteral("<p>Thank you for contacting %CONDITION:PROFILE_COMPANY&lt;&gt;NOTHING%<b>%PROFILE_COMPANY%</b>"
                        "%CONDITION:ELSE%us%CONDITION:END%.</p>"),
         QStringLiteral("<p>This reply has two versions: a <span style=\"color: #1f5fa8\">formatted</span> one for "
                        "mail programs that show HTML, and a plain-text one for those that do not.  Vandor Relay "
                        "sends the version that suits the message you are answering.</p>"),
         QStringLiteral("<ul><li>Headings, <i>italics</i> and <b>bold</b> text</li><li>Lists like this one</li>"
                        "<li>Links%CONDITION:PROFILE_LONG_WEB_SITE&lt;&gt;NOTHING% such as our web site, "
                        "%PROFILE_LONG_WEB_SITE%%CONDITION:END%</li></ul>"),
         QStringLiteral("<p>%PROFILE_SIGNATURE%</p>")});
    return r;
}

ResponseFileRecord WebFormResponse()
{
    // Type, the WebForm members, RulesUsage and AppendOriginalMsg are set by this response alone;
    // the other three keep the defaults.
    ResponseFileRecord r = Response(QStringLiteral("Example Web Form Response"),
                                     QStringLiteral("Answers the messages that the contact form of a web site sends"));
    r.Type = 1;
    // These names tie the record together: WebFormReplyEmail and WebFormReplyFullName below repeat
    // two of them, and the body refers to Comments and Email in its MESSAGE_WEB_FORM_FIELD fields.
    // Rename one here and every such use has to follow.
    r.WebFormFields = QStringList{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Comments")};
    r.WebFormDelimiter = QStringLiteral(":");
    r.WebFormReplyEmail = QStringLiteral("Email");
    r.WebFormReplyFullName = QStringLiteral("Name");
    r.WebFormSubject = QStringLiteral("Web Site Enquiry");
    r.RulesUsage = 2;
    r.AppendOriginalMsg = false;
    // What the form left empty is left out of the sentences that tell it.
    SetPlain(r, QStringLiteral("Your enquiry%CONDITION:PROFILE_COMPANY<>NOTHING% to %PROFILE_COMPANY%%CONDITION:END%"),
             Lines({QStringLiteral("%SALUTATION%"), QString(),
                    QStringLiteral("Thank you for filling in the form on our web site."
                                   "%CONDITION:MESSAGE_WEB_FORM_FIELD:Comments<>NOTHING%  You wrote:"),
                    QString(), QStringLiteral("%MESSAGE_WEB_FORM_FIELD:Comments%%CONDITION:END%"), QString(),
                    QStringLiteral("We will reply%CONDITION:MESSAGE_WEB_FORM_FIELD:Email<>NOTHING% to "
                                   "%MESSAGE_WEB_FORM_FIELD:Email%%CONDITION:END% within one working day."),
                    QString(), QStringLiteral("%PROFILE_SIGNATURE%")}));
    // The condition on Comments opens at the end of one paragraph and closes after the field two
    // lines further on. The line breaks between them belong to it, so an empty Comments removes
    // "You wrote:" together with the blank line and leaves no gap before "We will reply".
    r.HTML.BodyType = 1;
    return r;
}

ResponseFileRecord ProductResponse()
{
    // In the plain body each END stands at the start of the following paragraph, so the blank line
    // after a detail disappears with that detail. A product X with a price of 10 but no
    // description or page gives the thanks, a blank line, "X costs 10.", a blank line and the
    // signature. Each condition is closed before the next one opens; keep that when adding a
    // detail.
    ResponseFileRecord r = Response(QStringLiteral("Example Product Response"),
                                     QStringLiteral("Tells the customer about the product the message mentions"));
    // Each detail of the product is told only when the product has it;
    // without a product the reply thanks for the interest in "our products"
    // and goes on to the signature. (The HTML text writes the conditions'
    // "<>" as the HTML editor stores it.)
    SetPlain(r, QStringLiteral("RE: %MESSAGE_SUBJECT%"),
             Lines({QStringLiteral("%SALUTATION%"), QString(),
                    QStringLiteral("Thank you for your interest in %CONDITION:PRODUCT_NAME<>NOTHING%%PRODUCT_NAME%"
                                   "%CONDITION:ELSE%our products%CONDITION:END%."),
                    QString(),
                    QStringLiteral("%CONDITION:PRODUCT_DESCRIPTION<>NOTHING%%PRODUCT_DESCRIPTION%"), QString(),
                    QStringLiteral("%CONDITION:END%%CONDITION:PRODUCT_CUSTOM_FIELD:Price<>NOTHING%%PRODUCT_NAME% costs "
                                   "%PRODUCT_CUSTOM_FIELD:Price%."),
                    QString(),
                    QStringLiteral("%CONDITION:END%%CONDITION:PRODUCT_LONG_WEB_PAGE<>NOTHING%You can read more about "
                                   "%PRODUCT_NAME% at %PRODUCT_LONG_WEB_PAGE%"),
                    QString(), QStringLiteral("%CONDITION:END%%PROFILE_SIGNATURE%")}));
    r.HTML.BodyType = 2;
    r.HTML.Subject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    // Here each condition encloses a whole paragraph with its tags, since line breaks between HTML
    // paragraphs do not show. The picture appears in this body only; the plain one has no
    // counterpart for it.
    r.HTML.Body = Lines(
        {QStringLiteral("<p>%SALUTATION%</p>"),
         QStringLiteral("<p>Thank you for your interest in %CONDITION:PRODUCT_NAME&lt;&gt;NOTHING%<b>%PRODUCT_NAME%</b>"
                        "%CONDITION:ELSE%our products%CONDITION:END%.</p>"),
         QStringLiteral("%CONDITION:PRODUCT_IMAGE_EMBEDDED&lt;&gt;NOTHING%<p>%PRODUCT_IMAGE_EMBEDDED%</p>"
                        "%CONDITION:END%"),
         QStringLiteral("%CONDITION:PRODUCT_DESCRIPTION&lt;&gt;NOTHING%<p>%PRODUCT_DESCRIPTION%</p>%CONDITION:END%"),
         QStringLiteral("%CONDITION:PRODUCT_CUSTOM_FIELD:Price&lt;&gt;NOTHING%<p>%PRODUCT_NAME% costs "
                        "%PRODUCT_CUSTOM_FIELD:Price%.</p>%CONDITION:END%"),
         QStringLiteral("%CONDITION:PRODUCT_LONG_WEB_PAGE&lt;&gt;NOTHING%<p>You can read more about %PRODUCT_NAME% "
                        "at %PRODUCT_LONG_WEB_PAGE%</p>%CONDITION:END%"),
         QStringLiteral("<p>%PROFILE_SIGNATURE%</p>")});
    return r;
}

// ---- Quick texts ------------------------------------------------------------------

const QString ExamplesFolder = QStringLiteral("\\Examples\\");

// The base of each quick text, with no body set. Keywords are separated by commas and are not
// trimmed: "thanks,thank you" gives "thanks" and "thank you", while a space after the comma would
// become part of the second keyword.
QuickTextFileRecord QuickText(const QString &name, const QString &description, const QString &keywords)
{
    QuickTextFileRecord q;
    q.Name = name;
    q.Description = description;
    q.Path = ExamplesFolder;
    q.Field = MakeQuickTextField(name);
    // Splitting an empty string yields a list with one empty keyword, so that case is answered
    // with an empty list instead.
    q.Keywords = keywords.isEmpty() ? QStringList() : keywords.split(QLatin1Char(','));
    return q;
}

// Adds a plain body and marks the HTML half as having none. Callers that also want a formatted
// text overwrite HTML.BodyType and HTML.Body afterwards.
QuickTextFileRecord PlainQuickText(const QString &name, const QString &description, const QString &keywords,
                                    const QString &plain)
{
    QuickTextFileRecord q = QuickText(name, description, keywords);
    q.Plain.BodyType = 2;
    q.Plain.Body = plain;
    q.HTML.BodyType = 1;
    return q;
}

// Returns the records and appends their file names to fileNames in the same order. The caller
// pairs the two lists by index, so fileNames has to be empty on entry.
QList<QuickTextFileRecord> QuickTexts(QStringList &fileNames)
{
    QList<QuickTextFileRecord> list;
    // The one place where the two lists grow, which keeps them equally long. The record is copied
    // into the list, so it must be completely filled before add is called; later changes to the
    // local variable would not reach the list.
    auto add = [&](const char *file, const QuickTextFileRecord &q) {
        fileNames << QString::fromLatin1(file);
        list << q;
    };
    add("ExPlainQT.kqt",
        PlainQuickText(QStringLiteral("Thank You"), QStringLiteral("A plain-text thank you"),
                       QStringLiteral("thanks,thank you"),
                       QStringLiteral("Thank you for taking the time to write to us.  We appreciate your feedback.")));

    QuickTextFileRecord html = PlainQuickText(
        QStringLiteral("Opening Hours"), QStringLiteral("Plain and formatted opening hours"), QStringLiteral("hours,open"),
        Lines({QStringLiteral("Our support desk is open:"), QStringLiteral("  Monday to Friday: 9am to 5pm"),
               QStringLiteral("  Saturday: 10am to 1pm")}));
    html.HTML.BodyType = 2;
    html.HTML.Body = QStringLiteral("<p>Our support desk is open:</p><table border=\"1\" cellpadding=\"4\">"
                                    "<tr><td><b>Monday to Friday</b></td><td>9am to 5pm</td></tr>"
                                    "<tr><td><b>Saturday</b></td><td>10am to 1pm</td></tr></table>");
    add("ExHTMLQT.kqt", html);

    QuickTextFileRecord withFiles =
        PlainQuickText(QStringLiteral("Product Picture"), QStringLiteral("A short text that attaches a picture"),
                       QStringLiteral("picture,photo"),
                       QStringLiteral("I have attached a picture of the Widget for you."));
    // The name has to match the picture that WriteExampleFiles puts into the same folder.
    withFiles.Attachments = QStringList{QStringLiteral("Widget.gif")};
    add("ExWithFilesQT.kqt", withFiles);

    // Starts from QuickText rather than PlainQuickText because this record carries an attachment
    // and no text in either half.
    QuickTextFileRecord fileOnly = QuickText(QStringLiteral("Widget Picture File"),
                                              QStringLiteral("Attaches the Widget's picture without any text"),
                                              QStringLiteral("attach"));
    fileOnly.Type = 1;
    fileOnly.Plain.BodyType = 0;
    fileOnly.HTML.BodyType = 1;
    fileOnly.Attachments = QStringList{QStringLiteral("Widget.gif")};
    add("ExFileQT.kqt", fileOnly);

    QuickTextFileRecord embed = PlainQuickText(
        QStringLiteral("Embedded Picture"), QStringLiteral("A formatted text that shows a picture inside the message"),
        QStringLiteral("image"), QStringLiteral("Here is the Widget (the picture is shown in formatted messages)."));
    embed.HTML.BodyType = 2;
    // The body holds a reference instead of the text itself. WriteExampleFiles creates the HTML
    // file under this name, and that file in turn shows Widget.gif.
    embed.HTML.Body = QStringLiteral("FILE:ExEmbedImage.html");
    add("ExEmbedImageQT.kqt", embed);

    // The line breaks are typed inside the conditions, so each goes away with its line. With
    // neither company nor web site only the "E-mail:" line is left, with no blank line above or
    // below it. Lines() would put the breaks outside the conditions.
    add("ExCompanyQT.kqt",
        PlainQuickText(QStringLiteral("Company Details"), QStringLiteral("How to reach us, from the profile"),
                       QStringLiteral("contact,address"),
                       QStringLiteral("%CONDITION:PROFILE_COMPANY<>NOTHING%%PROFILE_COMPANY%\r\n%CONDITION:END%"
                                      "E-mail: %PROFILE_EMAIL%%CONDITION:PROFILE_LONG_WEB_SITE<>NOTHING%\r\n"
                                      "Web: %PROFILE_LONG_WEB_SITE%%CONDITION:END%")));

    // Each detail brings its own separator: ": " before the description, a line break before the
    // price and the page. A product X with a price of 10 and nothing else gives "X", then "Price:
    // 10" on the next line.
    add("ExProductQT.kqt",
        PlainQuickText(QStringLiteral("Product Details"), QStringLiteral("The name, price and page of the product"),
                       QStringLiteral("product,price"),
                       QStringLiteral("%CONDITION:PRODUCT_NAME<>NOTHING%%PRODUCT_NAME%%CONDITION:ELSE%Please tell us "
                                      "which of our products you would like to know more about.%CONDITION:END%"
                                      "%CONDITION:PRODUCT_DESCRIPTION<>NOTHING%: %PRODUCT_DESCRIPTION%%CONDITION:END%"
                                      "%CONDITION:PRODUCT_CUSTOM_FIELD:Price<>NOTHING%\r\n"
                                      "Price: %PRODUCT_CUSTOM_FIELD:Price%%CONDITION:END%"
                                      "%CONDITION:PRODUCT_LONG_WEB_PAGE<>NOTHING%\r\n"
                                      "More details: %PRODUCT_LONG_WEB_PAGE%%CONDITION:END%")));

    QuickTextFileRecord fromFile = QuickText(QStringLiteral("Returns Policy"),
                                              QStringLiteral("Its text is read from a file when it is imported"),
                                              QStringLiteral("returns,refund"));
    fromFile.Plain.BodyType = 2;
    // Must equal the name under which WriteExampleFiles stores the policy text.
    fromFile.Plain.Body = QStringLiteral("FILE:ExReturnsPolicy.txt");
    fromFile.HTML.BodyType = 1;
    add("ExReadFromFileQT.kqt", fromFile);

    add("ExAdvancedQT.kqt",
        PlainQuickText(QStringLiteral("Personal Greeting"),
                       QStringLiteral("Conditional text: greets by name when the name is known"),
                       QStringLiteral("greeting"),
                       QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hello "
                                      "%MESSAGE_SENDER_FIRST_NAME%, and thank you for getting in touch."
                                      "%CONDITION:ELSE%Hello, and thank you for getting in touch."
                                      "%CONDITION:END%")));

    add("ExDateQT.kqt",
        PlainQuickText(QStringLiteral("Dates"), QStringLiteral("Today's date and the date of the message"),
                       QStringLiteral("date,today"),
                       QStringLiteral("Today is %NOW_LONG_DATE%.  Your message reached us on %MESSAGE_LONG_DATE% "
                                      "at %MESSAGE_TIME%.")));

    QuickTextFileRecord all = QuickText(QStringLiteral("All Fields"),
                                         QStringLiteral("Every field that responses and quick texts can use"),
                                         QStringLiteral("fields"));
    all.Plain.BodyType = 2;
    all.Plain.Body = QStringLiteral("FILE:ExAllFieldsQT.txt");
    all.HTML.BodyType = 2;
    all.HTML.Body = QStringLiteral("FILE:ExAllFieldsQT.html");
    add("ExAllFieldsQT.kqt", all);
    return list;
}

// ---- The product picture ----------------------------------------------------------

// A blue gear with a light hub on a transparent ground, 48 by 48.
QByteArray WidgetPicture()
{
    // Colours are 0xRRGGBB and the position is the pixel value: 0 the ground, 1 the blue body, 2
    // the dark edges, 3 the hub. Position 0 has to stay the ground, because EncodeGif makes that
    // index the transparent one.
    const QList<unsigned> palette{0xFFFFFF, 0x1F5FA8, 0x0D3468, 0xE8F0FA};
    const int size = 48;
    QByteArray pixels(size * size, 0);
    // With an even size the centre lies between two pixels, at 23.5. The longest radius used below
    // is 23, so the teeth stay within the picture.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Eight teeth: the rim reaches further where the angle falls on a tooth.
            const double angle = std::atan2(dy, dx) + M_PI;
            // atan2 gives -pi to pi; adding pi makes the angle run from 0 up to a full turn, which
            // is cut into sixteen sectors of 22.5 degrees. Even sectors are teeth of radius 23 and
            // odd ones gaps of radius 18, which makes eight of each.
            const int sector = int(std::floor(angle / (M_PI / 8)));
            const double outer = (sector % 2 == 0) ? 23.0 : 18.0;
            char index = 0;
            // The tests go from the inside outwards and the first match wins: hub, dark ring round
            // it, then body with a dark edge 1.5 wide. Pixel (40, 32) is 16.5 and 8.5 from the
            // centre, so r is about 18.6; its sector is 9, a gap, so it lies outside and stays 0.
            // In a tooth the same radius would give 1.
            if (r <= 6.0)
                index = 3;
            else if (r <= 8.0)
                index = 2;
            else if (r <= outer)
                index = r >= outer - 1.5 ? 2 : 1;
            // Rows follow each other from the top, the order in which EncodeGif passes the pixels
            // on.
            pixels[y * size + x] = index;
        }
    }
    return EncodeGif(size, size, pixels, palette, true);
}

} // namespace

// Encodes a single still picture. Indexes holds one byte per pixel, row by row, and has to contain
// Width * Height of them, as the length is not checked here. Width and Height are stored in 16
// bits, so 65535 is the largest value that survives.
QByteArray EncodeGif(int Width, int Height, const QByteArray &Indexes, const QList<unsigned> &Palette,
                     bool Transparent0)
{
    QByteArray out("GIF89a");
    // GIF stores numbers with the low byte first: 48 becomes 0x30, 0x00.
    auto word = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    word(Width);
    word(Height);
    out.append(char(0xF7));   // a global table of 256 colours, 8 bits each
    out.append(char(0));
    out.append(char(0));
    // The header promises 256 colours, so the table is always filled to 768 bytes. Missing entries
    // become black, and entries past the 256th are ignored.
    for (int i = 0; i < 256; ++i) {
        const unsigned c = i < Palette.size() ? Palette[i] : 0;
        out.append(char((c >> 16) & 0xFF));
        out.append(char((c >> 8) & 0xFF));
        out.append(char(c & 0xFF));
    }
    // The block that declares index 0 transparent has to come before the image it applies to. Its
    // length is given explicitly because the zero bytes in it would otherwise end the string
    // early.
    if (Transparent0)
        out.append(QByteArray("\x21\xF9\x04\x01\x00\x00\x00\x00", 8));
    out.append(char(0x2C));
    word(0);
    word(0);
    word(Width);
    word(Height);
    out.append(char(0));
    // LZW without compression: every code is one pixel, and a clear code
    // every 250 pixels empties the table before its codes would need a tenth bit.
    const int minCodeSize = 8, clear = 256, end = 257;
    out.append(char(minCodeSize));
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Packs 9-bit codes with the lowest bit first. At most 7 bits wait between calls, so 16 is the
    // most that bits ever holds. The first clear code, 256, sends out 0x00 and leaves a 1 waiting;
    // a pixel 3 after it makes 1 | 3 << 1 = 7, which goes out as 0x07 with 2 bits left over.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    put(clear);
    for (char index : Indexes) {
        // A decoder adds one table entry for each pixel after the first, starting at 258. By the
        // 250th pixel it has reached 506, still below the 512 at which codes would widen.
        if (sinceClear == 250) {
            put(clear);
            sinceClear = 0;
        }
        // char may be signed, so without the cast an index above 127 would turn negative and set
        // bits that belong to later codes.
        put(quint8(index));
        ++sinceClear;
    }
    put(end);
    // Sends the last incomplete byte, its unused high bits zero. Without it the end code could be
    // cut off.
    if (count > 0)
        data.append(char(bits & 0xFF));
    // A block's length is one byte, so 255 is the limit. The 48 by 48 picture takes 2315 codes, or
    // 2605 bytes: ten full blocks and one of 55. The clear and end codes mean data is never empty.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    // A block of length zero ends the image data, and 0x3B ends the file.
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// Returns the names, without the folder, of the files that were written, in the order of writing.
// Complete success gives 18 names; a shorter list means that something failed. Existing files of
// the same names are replaced.
QStringList WriteExampleFiles(const QString &Folder)
{
    QStringList written;
    // Accepts the folder with or without a closing slash. An empty Folder becomes "/", so the
    // current directory has to be passed as ".".
    const QString folder = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    auto check = [&written](bool ok, const QString &name) {
        if (ok)
            written << name;
    };
    // The files that record files name come first: a "FILE:" body is loaded
    // when the record file is read.
    check(WriteBytes(folder + QStringLiteral("Widget.gif"), WidgetPicture()), QStringLiteral("Widget.gif"));
    // The width and height of 48 in the markup repeat the size chosen in WidgetPicture; change
    // them together.
    check(WriteBytes(folder + QStringLiteral("ExEmbedImage.html"),
                     QByteArrayLiteral("<p>This is the <b>Widget</b>, our example product.</p>\r\n"
                                       "<p><img src=\"Widget.gif\" alt=\"Widget\" width=\"48\" height=\"48\"></p>\r\n")),
          QStringLiteral("ExEmbedImage.html"));
    check(WriteBytes(folder + QStringLiteral("ExReturnsPolicy.txt"),
                     QByteArrayLiteral("You may return any product within 30 days of its delivery for a full "
                                       "refund.\r\n\r\nPlease include your order number with the returned item, "
                                       "and keep the receipt of the postage until the refund has reached "
                                       "you.\r\n")),
          QStringLiteral("ExReturnsPolicy.txt"));

    const struct {
        const char *file;
        ResponseFileRecord record;
    } responses[] = {{"DefaultResponse.krs", DefaultResponse()},
                     {"ExHTMLResponse.krs", HtmlResponse()},
                     {"ExWebFormResponse.krs", WebFormResponse()},
                     {"ExProductResponse.krs", ProductResponse()}};
    for (const auto &r : responses)
        check(WriteResponseFile(folder + QString::fromLatin1(r.file), r.record), QString::fromLatin1(r.file));

    QStringList names;
    // This call also fills names, which the loop then reads at the same index as the records.
    const QList<QuickTextFileRecord> quickTexts = QuickTexts(names);
    for (int i = 0; i < quickTexts.size(); ++i)
        check(WriteQuickTextFile(folder + names[i], quickTexts[i]), names[i]);
    return written;
}
