#include "respond/EditorRoutines.h"

#include "htmledit/HtmlEditRoutines.h"
#include "platform/IniFile.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"

#include <QRegularExpression>
#include <QUrl>

const QString StartMarker = QStringLiteral("#START#");
// Word joiner, invisible separator, word joiner: no width, no glyph, and not
// met in what people write.
const QString CaretMarker = QStringLiteral("\u2060\u2063\u2060");
const QString ImageClashQuestion =
    QStringLiteral("There is already an image of an identical filename (%s) in this message.  It is not possible "
                   "for a message to have two images of the same name.  Are you sure you want to insert it?");
const QString SelectedTextCaption = QStringLiteral("Selected Text");
const QString NoLinkText = QStringLiteral("You have not specified a link.");

QString HideStartMarker(const QString &Text, bool IsHTML)
{
    for (qsizetype at = Text.indexOf(StartMarker); at >= 0; at = Text.indexOf(StartMarker, at + 1)) {
        if (IsHTML && Text.lastIndexOf(QLatin1Char('<'), at) > Text.lastIndexOf(QLatin1Char('>'), at))
            continue;
        QString result = Text;
        return result.replace(at, StartMarker.size(), CaretMarker);
    }
    return Text;
}

QString WithStartMarkerAfterGreeting(const QString &Text, bool IsHTML)
{
    if (Text.contains(StartMarker, Qt::CaseInsensitive) || Text.contains(QLatin1String("%START%"), Qt::CaseInsensitive))
        return Text;
    const QString greeting = QStringLiteral("%SALUTATION%");
    const qsizetype found = Text.indexOf(greeting, 0, Qt::CaseInsensitive);
    if (found < 0)
        return Text;
    const qsizetype after = found + greeting.size();
    qsizetype at = -1;
    if (IsHTML) {
        // Before the tag that ends the greeting's paragraph or line.
        static const QRegularExpression end(
            QStringLiteral("<(/(p|div|td|th|li|h[1-6]|blockquote|body)\\b|(br|p|div|table|ul|ol|blockquote)\\b)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = end.match(Text, after);
        at = match.hasMatch() ? match.capturedStart() : Text.size();
    } else {
        static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
        at = Text.indexOf(lineEnd, after);
        if (at < 0)
            at = Text.size();
    }
    QString result = Text;
    return result.insert(at, StartMarker);
}

QString WithoutCaretMarker(const QString &Text)
{
    QString result = Text;
    result.remove(CaretMarker);
    result.remove(QStringLiteral("&#8288;&#8291;&#8288;"));
    return result;
}

QString StripBeforeHtmlTag(const QString &Text)
{
    for (const char *tag : {"<HTML", "<Html", "<html"}) {
        const qsizetype at = Text.indexOf(QLatin1String(tag));
        if (at >= 0)
            return Text.mid(at);
    }
    return Text;
}

QString WithDefaultFontRule(const QString &Html, const QString &FontName, int PointSize)
{
    const QString block = MakeBodyStyleBlock(FontName, PointSize, QString());
    if (block.isEmpty())
        return Html;
    const qsizetype ruleStart = block.indexOf(QLatin1String("body {"));
    const QString rule = block.mid(ruleStart, block.indexOf(QLatin1Char('}'), ruleStart) + 1 - ruleStart);
    if (Html.contains(rule, Qt::CaseInsensitive))
        return Html;
    // First in the head, so that the document's own rules for the body
    // come after it and win.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression html(QStringLiteral("<html(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    QString result = Html;
    QRegularExpressionMatch m = head.match(Html);
    if (m.hasMatch())
        return result.insert(m.capturedEnd(), QStringLiteral("\r\n") + block);
    m = html.match(Html);
    if (m.hasMatch())
        return result.insert(m.capturedEnd(), QStringLiteral("\r\n<HEAD>\r\n") + block + QStringLiteral("</HEAD>"));
    return block + Html;
}

PlainSnippetInsertion PlainSnippet(const QString &Snippet, const QString &LineBefore, const QString &LineAfter,
                                   bool NextLineBlank, bool AfterBlock)
{
    const auto shows = [](const QString &line) { return !line.trimmed().isEmpty(); };
    PlainSnippetInsertion result;
    result.Block = Snippet.contains(QLatin1Char('\n')) || Snippet.contains(QLatin1Char('\r'));
    if (result.Block || AfterBlock) {
        // The snippet's own final line break, one only: a blank line it ends
        // with stays.
        QString core = Snippet;
        if (core.endsWith(QLatin1String("\r\n")))
            core.chop(2);
        else if (core.endsWith(QLatin1Char('\n')) || core.endsWith(QLatin1Char('\r')))
            core.chop(1);
        const bool ownBreak = core.size() != Snippet.size();
        const QString lead = shows(LineBefore) ? QStringLiteral("\r\n") : QString();
        // A line break keeps the snippet apart from what follows, unless the
        // line's own end does: nothing after the caret and a blank line below.
        const bool lineBreak = shows(LineAfter) || !NextLineBlank;
        result.Text = lead + core + (lineBreak ? QStringLiteral("\r\n") : QString());
        result.CaretAt = int(lead.size() + core.size());
        if (ownBreak) {
            result.CaretAt = int(result.Text.size());
            result.CaretOnNextLine = !lineBreak;
        }
        return result;
    }
    // Not after a space, nor after an opening bracket or quote; before a
    // word, a space after it.
    static const QString opening = QStringLiteral("([{<\"'\u201c\u2018/");
    const QChar last = LineBefore.isEmpty() ? QChar() : LineBefore.back();
    const bool before = !LineBefore.isEmpty() && !last.isSpace() && !opening.contains(last);
    const bool after = !LineAfter.isEmpty() && LineAfter.front().isLetterOrNumber();
    result.Text = (before ? QStringLiteral(" ") : QString()) + Snippet + (after ? QStringLiteral(" ") : QString());
    result.CaretAt = int(result.Text.size());
    return result;
}

bool LooksLikePastedHtmlBody(const QString &ClipboardText)
{
    return ClipboardText.left(300).toUpper().contains(QLatin1String("<HTML"));
}

namespace {
int HeaderNumber(const QString &html, const QString &name)
{
    const qsizetype at = html.indexOf(name);
    if (at < 0)
        return -1;
    qsizetype i = at + name.size();
    QString digits;
    while (i < html.size() && html.at(i).isDigit())
        digits += html.at(i++);
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : -1;
}
} // namespace

bool RewriteWordImageMarkup(const QString &ClipboardHtml, QString &Fragment)
{
    const int start = HeaderNumber(ClipboardHtml, QStringLiteral("StartFragment:"));
    const int end = HeaderNumber(ClipboardHtml, QStringLiteral("EndFragment:"));
    if (start < 0 || end < start || end > ClipboardHtml.size())
        return false;
    QString fragment = ClipboardHtml.mid(start, end - start);
    const QString tag = QStringLiteral("<v:imagedata");
    int rewritten = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = fragment.indexOf(tag, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype close = fragment.indexOf(QLatin1Char('>'), at);
        const qsizetype src = fragment.indexOf(QLatin1String("src=\""), at, Qt::CaseInsensitive);
        if (src < 0 || (close >= 0 && src > close)) {
            from = at + tag.size();
            continue;
        }
        const qsizetype valueStart = src + 5;
        const qsizetype valueEnd = fragment.indexOf(QLatin1Char('"'), valueStart);
        if (valueEnd < 0)
            break;
        const QString path = UrlToFilePath(fragment.mid(valueStart, valueEnd - valueStart), false);
        fragment.replace(valueStart, valueEnd - valueStart, path.toHtmlEscaped());
        fragment.replace(at, tag.size(), QStringLiteral("<img"));
        from = at + 4;
        ++rewritten;
    }
    if (rewritten == 0)
        return false;
    Fragment = fragment;
    return true;
}

QString MakeImageElement(const QString &FileName)
{
    return QStringLiteral("<img src=\"") + FileName.toHtmlEscaped() + QStringLiteral("\">");
}

bool ImageNameClashes(const QStringList &Images, const QString &FileName)
{
    const QString name = ExtractFileName(FileName).toUpper();
    for (const QString &image : Images) {
        if (ExtractFileName(image).toUpper() == name && image != FileName)
            return true;
    }
    return false;
}

EditorOptionVisibility OptionItemVisibility(unsigned Bits, bool HtmlMode)
{
    EditorOptionVisibility v;
    v.Encoding = (Bits & eoiEncoding) && HtmlMode;
    v.Personalization = Bits & eoiPersonalization;
    v.ConditionalText = v.Personalization;
    v.AttachFiles = Bits & eoiAttachFiles;
    v.InsertImage = v.InsertLink = Bits & eoiImageAndLink;
    v.OptionsButton = v.Encoding || v.Personalization || v.AttachFiles || v.InsertImage;
    return v;
}

const QList<QPair<QString, QString>> &PersonalizationFieldItems()
{
    static const QList<QPair<QString, QString>> items = {
        {QStringLiteral("Insert Email Field (%Email%)"), QStringLiteral("%Email%")},
        {QStringLiteral("Insert First Name Field (%FirstName%)"), QStringLiteral("%FirstName%")},
        {QStringLiteral("Insert Last Name Field (%LastName%)"), QStringLiteral("%LastName%")},
        {QStringLiteral("Insert Full Name Field (%FullName%)"), QStringLiteral("%FullName%")},
        {QStringLiteral("Insert Company Field (%Company%)"), QStringLiteral("%Company%")},
        {QStringLiteral("Insert Group Field (%Group%)"), QStringLiteral("%Group%")},
        {QStringLiteral("Insert Processing Summary Field (%Result%)"), QStringLiteral("%Result%")},
        {QStringLiteral("Insert English Processing Summary Field (%ResultInEnglish%)"),
         QStringLiteral("%ResultInEnglish%")},
        {QStringLiteral("Insert Date Field (%Date%)"), QStringLiteral("%Date%")},
    };
    return items;
}

bool BottomPanelVisible(bool Allowed, bool FormatComboVisibleAndEnabled, bool OptionsVisible, bool FileVisible)
{
    return (Allowed && FormatComboVisibleAndEnabled) || OptionsVisible || FileVisible;
}

// ---- the insert-link dialog ---------------------------------------------------

namespace {
const QString LinkSection = QStringLiteral("Link_Defaults");
const QString MailToPrefix = QStringLiteral("MAILTO:");
const QString HttpPrefix = QStringLiteral("http://");
const QString HttpsPrefix = QStringLiteral("https://");
} // namespace

void InsertLinkValues::Load(const IniFile &Ini)
{
    MailTo = StringToBooleanDef(Ini.ReadString(LinkSection, QStringLiteral("MailToLink"), QString()), false);
    LinkText = Ini.ReadString(LinkSection, QStringLiteral("LinkText"), QString());
    LinkTo = Ini.ReadString(LinkSection, QStringLiteral("LinkTo"), QString());
    Subject = Ini.ReadString(LinkSection, QStringLiteral("MailToSubject"), QStringLiteral("Unsubscribe"));
}

void InsertLinkValues::Save(IniFile &Ini) const
{
    Ini.WriteString(LinkSection, QStringLiteral("MailToLink"), BooleanToString(MailTo));
    if (LinkText != SelectedTextCaption)
        Ini.WriteString(LinkSection, QStringLiteral("LinkText"), LinkText);
    Ini.WriteString(LinkSection, QStringLiteral("LinkTo"), LinkTo);
    Ini.WriteString(LinkSection, QStringLiteral("MailToSubject"), Subject);
}

void InsertLinkValues::ChangeLinkType()
{
    // A secure web address stays secure.
    if (!MailTo && LinkTo.startsWith(HttpsPrefix, Qt::CaseInsensitive))
        return;
    QString rest = LinkTo;
    if (rest.startsWith(MailToPrefix, Qt::CaseInsensitive) || rest.startsWith(HttpPrefix, Qt::CaseInsensitive)) {
        rest = rest.mid(7);
    } else {
        const qsizetype slashes = rest.indexOf(QLatin1String("//"));
        if (slashes >= 0)
            rest = rest.mid(slashes + 2);
    }
    LinkTo = (MailTo ? MailToPrefix : HttpPrefix) + rest;
}

QString InsertLinkValues::GetLinkTarget() const
{
    if (MailTo && !Subject.isEmpty())
        return LinkTo + QStringLiteral("?Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(Subject));
    if (MailTo)
        return LinkTo;
    // A web address typed with blanks in it keeps them as a browser follows
    // them (%20): a blank in a link's address ends it for many mail readers.
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QString target = LinkTo.trimmed();
    target.replace(blanks, QStringLiteral("%20"));
    return target;
}

QString InsertLinkValues::GetLinkText() const
{
    if (!LinkTextEnabled)
        return QString();
    if (!LinkText.isEmpty())
        return LinkText;
    if (MailTo && LinkTo.startsWith(MailToPrefix, Qt::CaseInsensitive))
        return LinkTo.mid(MailToPrefix.size());
    return LinkTo;
}

QString InsertLinkValues::MakeLink() const
{
    // The user's texts are text, never markup.
    return MakeHtmlLink(GetLinkText().toHtmlEscaped(), GetLinkTarget().toHtmlEscaped(), false);
}
