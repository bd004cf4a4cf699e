#include "shared/HtmlPlainText.h"

#include "platform/Text.h"
#include "shared/HtmlStripTags.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <utility>

namespace {

const QChar NoBreakSpace(0x00A0);
// The separator of one more cell after another: " |".
const QString CellEdge = QStringLiteral(" |");
const QString QuoteMark = QStringLiteral("> ");
// Quotations and lists nested deeper than these are shown at these depths,
// so that the marks in front of a line stay short whatever the markup.
constexpr int MaxQuoteDepth = 30;
constexpr int MaxListIndent = 10;

bool IsHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\f');
}

// One tag as read from the text: its name in lower case, whether it ends an
// element, and its attributes (names in lower case, values with entities
// decoded).
struct Tag {
    QString name;
    bool closing = false;
    QHash<QString, QString> attributes;
};

// Reads the tag whose "<" is at From; returns the position after its ">",
// or -1 when the tag never ends.
int ReadTag(const QString &Html, int From, Tag &Out)
{
    const int n = Html.size();
    int i = From + 1;
    if (i < n && Html.at(i) == QLatin1Char('/')) {
        Out.closing = true;
        ++i;
    }
    while (i < n && (Html.at(i).isLetterOrNumber() || Html.at(i) == QLatin1Char(':') || Html.at(i) == QLatin1Char('-')))
        Out.name += Html.at(i++).toLower();
    while (i < n) {
        while (i < n && (IsHtmlSpace(Html.at(i)) || Html.at(i) == QLatin1Char('/')))
            ++i;
        if (i >= n)
            return -1;
        if (Html.at(i) == QLatin1Char('>'))
            return i + 1;
        QString name;
        while (i < n && !IsHtmlSpace(Html.at(i)) && Html.at(i) != QLatin1Char('=') && Html.at(i) != QLatin1Char('>') &&
               Html.at(i) != QLatin1Char('/'))
            name += Html.at(i++).toLower();
        while (i < n && IsHtmlSpace(Html.at(i)))
            ++i;
        QString value;
        if (i < n && Html.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && IsHtmlSpace(Html.at(i)))
                ++i;
            if (i < n && (Html.at(i) == QLatin1Char('"') || Html.at(i) == QLatin1Char('\''))) {
                const QChar quote = Html.at(i);
                const int end = Html.indexOf(quote, i + 1);
                if (end < 0)
                    return -1;
                value = Html.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                while (i < n && !IsHtmlSpace(Html.at(i)) && Html.at(i) != QLatin1Char('>'))
                    value += Html.at(i++);
            }
        }
        if (!name.isEmpty() && !Out.attributes.contains(name))
            Out.attributes.insert(name, DecodeHtmlEntities(value));
    }
    return -1;
}

// Where an element whose content is no text ends: after its end tag, or,
// for the head, at the body when the end tag was left out.
int SkipElement(const QString &Html, int From, const QString &Name)
{
    int end = Html.indexOf(QStringLiteral("</") + Name, From, Qt::CaseInsensitive);
    if (end < 0 && Name == QLatin1String("head"))
        end = Html.indexOf(QLatin1String("<body"), From, Qt::CaseInsensitive);
    if (end < 0)
        return Html.size();
    if (Html.at(end + 1) != QLatin1Char('/'))
        return end;   // the body's start tag
    const int close = Html.indexOf(QLatin1Char('>'), end);
    return close < 0 ? Html.size() : close + 1;
}

// Blocks that start a line and end it.
bool IsLineBlock(const QString &Name)
{
    static const QStringList names{
        QStringLiteral("div"),     QStringLiteral("hr"),      QStringLiteral("dt"),         QStringLiteral("dd"),
        QStringLiteral("address"), QStringLiteral("center"),  QStringLiteral("form"),       QStringLiteral("fieldset"),
        QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("header"),     QStringLiteral("footer"),
        QStringLiteral("nav"),     QStringLiteral("main"),    QStringLiteral("aside"),      QStringLiteral("figure"),
        QStringLiteral("caption"), QStringLiteral("details"), QStringLiteral("figcaption"), QStringLiteral("summary"),
        QStringLiteral("body"),    QStringLiteral("html"),    QStringLiteral("tbody"),      QStringLiteral("thead"),
        QStringLiteral("tfoot")};
    return names.contains(Name);
}

// Blocks that stand apart from what is around them (besides paragraphs,
// lists, quotations and preformatted blocks).
bool IsParagraphBlock(const QString &Name)
{
    static const QStringList names{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
                                   QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
                                   QStringLiteral("dl")};
    return names.contains(Name);
}

// Elements whose content is no text of the message.
bool IsSkipped(const QString &Name)
{
    static const QStringList names{QStringLiteral("head"), QStringLiteral("style"), QStringLiteral("script"),
                                   QStringLiteral("title"), QStringLiteral("xml"), QStringLiteral("template")};
    return names.contains(Name);
}

// A paragraph that its style sets without space around it: Word's own
// paragraphs ("MsoNormal", with margins of 0 in the style sheet) and those
// with a margin of 0 of their own.
bool HasNoMargins(const Tag &T)
{
    static const QRegularExpression noMargin(QStringLiteral("(^|;)\\s*margin\\s*:\\s*0"),
                                             QRegularExpression::CaseInsensitiveOption);
    return T.attributes.value(QStringLiteral("class")).startsWith(QLatin1String("Mso"), Qt::CaseInsensitive) ||
           noMargin.match(T.attributes.value(QStringLiteral("style"))).hasMatch();
}

// A link's address for the plain text: a mail address or a web address;
// empty for any other kind (anchors, images, scripts).
QString LinkAddress(const QString &Href, bool &Mail)
{
    const QString target = Href.trimmed();
    Mail = target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    if (Mail) {
        QString address = target.mid(7);
        const int query = address.indexOf(QLatin1Char('?'));
        if (query >= 0)
            address.truncate(query);
        return QUrl::fromPercentEncoding(address.toUtf8()).trimmed();
    }
    // A blank inside the address (typed so, or left by a careless sender)
    // is what a browser follows as %20; the plain text shows it so, that
    // the address stays one word in the brackets.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString address = target;
    address.replace(blanks, QStringLiteral("%20"));
    static const QRegularExpression web(QStringLiteral("^(https?|ftp)://\\S+$"), QRegularExpression::CaseInsensitiveOption);
    return web.match(address).hasMatch() ? address : QString();
}

// A web address as its text may show it: without the scheme and without a
// slash at the end.
QString BareWebAddress(const QString &Address)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-z]+://"), QRegularExpression::CaseInsensitiveOption);
    QString s = Address.trimmed();
    s.remove(scheme);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

class PlainTextWriter {
public:
    explicit PlainTextWriter(const QString &Html) : m_html(Html) {}

    QString Run()
    {
        const int n = m_html.size();
        int i = 0;
        int textStart = 0;
        while (i < n) {
            if (m_html.at(i) != QLatin1Char('<')) {
                ++i;
                continue;
            }
            const QChar next = i + 1 < n ? m_html.at(i + 1) : QChar();
            const bool opensTag = next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') ||
                                  next == QLatin1Char('?');
            if (!opensTag) {
                ++i;   // a "<" that opens no tag is text
                continue;
            }
            text(m_html.mid(textStart, i - textStart));
            i = markup(i);
            textStart = i;
        }
        if (textStart < n)
            text(m_html.mid(textStart));
        if (m_inLink)
            endLink();
        endLine(false);
        return finish();
    }

private:
    struct Line {
        int depth;
        QString text;
    };
    struct ListLevel {
        bool ordered;
        int next;
    };
    // The breaks a block's edge or a line break makes.
    enum class Break { Line, Paragraph, Hard };
    struct TableLevel {
        bool inCell = false;
        bool rowHasCell = false;   // a cell of the row has text
        int cells = 0;             // the row's cells begun
        // Separators of the cells begun since the last text: an empty cell
        // keeps its column.
        int separatorsDue = 0;
        // Breaks inside the cell wait for more of its text: those at its
        // start and its end (a paragraph around the whole cell) are none.
        bool cellHasText = false;
        QList<Break> breaks;
    };

    const QString &m_html;
    QList<Line> m_lines;
    // The line being written.
    bool m_started = false;
    int m_lineDepth = 0;
    QString m_lead;   // list indent and bullet
    QString m_text;
    bool m_spaceDue = false;
    bool m_marginDue = false;
    // Where the writing is.
    int m_depth = 0;   // quotation levels
    int m_pre = 0;
    QList<ListLevel> m_lists;
    QStringList m_itemIndents;   // the indent of an item's later lines
    QString m_bullet;            // of the item whose first line is to come
    QList<TableLevel> m_tables;
    bool m_paragraphWithoutMargins = false;
    bool m_inLink = false;
    QString m_linkHref;
    QString m_linkText;

    // Handles the markup at From ("<" there); returns where the text goes on.
    int markup(int From)
    {
        if (QStringView(m_html).mid(From, 4) == QLatin1String("<!--")) {
            const int end = m_html.indexOf(QLatin1String("-->"), From + 4);
            return end < 0 ? m_html.size() : end + 3;
        }
        const QChar kind = m_html.at(From + 1);
        if (kind == QLatin1Char('!') || kind == QLatin1Char('?')) {
            const int end = m_html.indexOf(QLatin1Char('>'), From);
            return end < 0 ? m_html.size() : end + 1;
        }
        Tag tag;
        const int after = ReadTag(m_html, From, tag);
        if (after < 0)
            return m_html.size();   // an unclosed tag takes the rest
        if (!tag.closing && IsSkipped(tag.name))
            return SkipElement(m_html, after, tag.name);
        element(tag);
        if (tag.name == QLatin1String("pre") && !tag.closing) {
            // A line break right after the start tag belongs to the markup.
            if (m_html.mid(after, 2) == QLatin1String("\r\n"))
                return after + 2;
            if (after < m_html.size() && (m_html.at(after) == QLatin1Char('\n') || m_html.at(after) == QLatin1Char('\r')))
                return after + 1;
        }
        return after;
    }

    void element(const Tag &T)
    {
        const QString &name = T.name;
        if (name == QLatin1String("br")) {
            if (!T.closing)
                hardBreak();
        } else if (name == QLatin1String("blockquote")) {
            margin();
            if (T.closing)
                m_depth = qMax(0, m_depth - 1);
            else
                ++m_depth;
            margin();
        } else if (name == QLatin1String("pre")) {
            margin();
            m_pre = T.closing ? qMax(0, m_pre - 1) : m_pre + 1;
        } else if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
            list(T);
        } else if (name == QLatin1String("li")) {
            item(T.closing);
        } else if (name == QLatin1String("table")) {
            if (T.closing)
                endRow();
            blockBreak();
            if (!T.closing)
                m_tables.append(TableLevel());
            else if (!m_tables.isEmpty())
                m_tables.removeLast();
        } else if (name == QLatin1String("tr")) {
            endRow();
            if (!m_tables.isEmpty())
                m_tables.last() = TableLevel();
            endLine(false);
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (m_tables.isEmpty())
                return;
            TableLevel &table = m_tables.last();
            table.inCell = !T.closing;
            table.cellHasText = false;
            table.breaks.clear();
            if (!T.closing && table.cells++ > 0)
                ++table.separatorsDue;
        } else if (name == QLatin1String("a")) {
            link(T);
        } else if (name == QLatin1String("img")) {
            image(T);
        } else if (name == QLatin1String("p")) {
            // A paragraph left open ends where the next begins.
            const bool noMargins = T.closing ? m_paragraphWithoutMargins : HasNoMargins(T);
            m_paragraphWithoutMargins = !T.closing && noMargins;
            if (noMargins)
                blockBreak();
            else
                margin();
        } else if (IsParagraphBlock(name)) {
            margin();
        } else if (IsLineBlock(name)) {
            blockBreak();
        }
    }

    void list(const Tag &T)
    {
        if (T.closing) {
            blockBreak();
            if (!m_lists.isEmpty())
                m_lists.removeLast();
            while (m_itemIndents.size() > m_lists.size())
                m_itemIndents.removeLast();
            m_bullet.clear();
            if (m_lists.isEmpty())
                margin();
            return;
        }
        if (m_lists.isEmpty())
            margin();
        else
            blockBreak();
        const int start = T.attributes.value(QStringLiteral("start")).toInt();
        m_lists.append({T.name == QLatin1String("ol"), start > 0 ? start : 1});
    }

    void item(bool Closing)
    {
        blockBreak();
        m_bullet.clear();
        if (!m_itemIndents.isEmpty() && int(m_itemIndents.size()) >= qMax(1, int(m_lists.size())))
            m_itemIndents.removeLast();
        if (Closing)
            return;
        const int level = qMax(1, int(m_lists.size()));
        const QString indent(2 * qMin(level - 1, MaxListIndent), QLatin1Char(' '));
        if (!m_lists.isEmpty() && m_lists.last().ordered)
            m_bullet = indent + QString::number(m_lists.last().next++) + QStringLiteral(". ");
        else
            m_bullet = indent + QStringLiteral("- ");
        m_itemIndents.append(QString(m_bullet.size(), QLatin1Char(' ')));
    }

    void link(const Tag &T)
    {
        if (m_inLink)
            endLink();
        if (T.closing)
            return;
        m_inLink = true;
        m_linkHref = T.attributes.value(QStringLiteral("href"));
        m_linkText.clear();
    }

    void endLink()
    {
        m_inLink = false;
        bool mail = false;
        const QString address = LinkAddress(m_linkHref, mail);
        if (address.isEmpty())
            return;
        const QString shown = m_linkText.trimmed();
        const bool showsAddress = mail ? shown.contains(address, Qt::CaseInsensitive)
                                       : shown.contains(BareWebAddress(address), Qt::CaseInsensitive);
        if (showsAddress)
            return;
        if (shown.isEmpty()) {
            append(address);
        } else {
            m_spaceDue = true;
            append(QLatin1Char('<') + address + QLatin1Char('>'));
        }
    }

    // An image reads as its alternative text in brackets ("[Widget]"), so
    // that it reads as a picture among the words around; one without any
    // reads as nothing.
    void image(const Tag &T)
    {
        if (T.closing)
            return;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = T.attributes.value(QStringLiteral("alt")).split(blanks, Qt::SkipEmptyParts);
        if (!words.isEmpty())
            append(QLatin1Char('[') + words.join(QLatin1Char(' ')) + QLatin1Char(']'));
    }

    // Text between tags: white space collapses outside preformatted blocks.
    void text(const QString &Raw)
    {
        if (Raw.isEmpty())
            return;
        QString decoded = Raw;
        decoded.replace(QStringLiteral("&nbsp;"), QString(NoBreakSpace), Qt::CaseInsensitive);
        decoded.replace(QLatin1Char('<'), QLatin1String("&lt;"));   // a "<" that opens no tag
        decoded = DecodeHtmlEntities(decoded);
        if (m_pre > 0) {
            QString run;
            for (int c = 0; c < decoded.size(); ++c) {
                const QChar ch = decoded.at(c);
                if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) {
                    run += ch;
                    continue;
                }
                if (ch == QLatin1Char('\r') && c + 1 < decoded.size() && decoded.at(c + 1) == QLatin1Char('\n'))
                    ++c;
                if (!run.isEmpty())
                    append(run, true);
                run.clear();
                hardBreak();
            }
            if (!run.isEmpty())
                append(run, true);
            return;
        }
        QString word;
        for (const QChar c : decoded) {
            if (IsHtmlSpace(c)) {
                if (!word.isEmpty()) {
                    append(word);
                    word.clear();
                }
                m_spaceDue = true;
            } else {
                word += c;
            }
        }
        if (!word.isEmpty())
            append(word);
    }

    // Puts S on the line, after the blank or cell separator due before it.
    void append(const QString &S, bool Verbatim = false)
    {
        if (inCell()) {
            const QList<Break> breaks = std::exchange(m_tables.last().breaks, {});
            for (const Break b : breaks)
                apply(b);
            m_tables.last().cellHasText = true;
        }
        startLine();
        QString gap;
        if (!m_tables.isEmpty()) {
            TableLevel &table = m_tables.last();
            if (table.separatorsDue > 0)
                gap = (m_text.isEmpty() ? QStringLiteral("|") : CellEdge)
                      + CellEdge.repeated(table.separatorsDue - 1) + QLatin1Char(' ');
            table.separatorsDue = 0;
            table.rowHasCell = true;
        }
        if (gap.isEmpty() && m_spaceDue && !m_text.isEmpty() && !Verbatim)
            gap = QStringLiteral(" ");
        m_spaceDue = false;
        m_text += gap + S;
        if (m_inLink)
            m_linkText += gap + S;
    }

    // The separators of the row's empty cells at its end.
    void endRow()
    {
        if (m_tables.isEmpty() || !m_tables.last().rowHasCell)
            return;
        m_text += CellEdge.repeated(std::exchange(m_tables.last().separatorsDue, 0));
    }

    void startLine()
    {
        if (m_started)
            return;
        if (m_marginDue && !m_lines.isEmpty() && !m_lines.last().text.isEmpty())
            m_lines.append({qMin(m_lines.last().depth, qMin(m_depth, MaxQuoteDepth)), QString()});
        m_marginDue = false;
        m_started = true;
        m_lineDepth = qMin(m_depth, MaxQuoteDepth);
        if (!m_bullet.isEmpty())
            m_lead = m_bullet;
        else
            m_lead = m_itemIndents.isEmpty() ? QString() : m_itemIndents.last();
        m_bullet.clear();
        m_spaceDue = false;
    }

    // Ends the line; Always ends an empty one too (a line break).
    void endLine(bool Always)
    {
        if (Always)
            startLine();
        if (m_started) {
            QString line = m_lead + m_text;
            line.replace(NoBreakSpace, QLatin1Char(' '));
            if (!m_text.isEmpty() || Always) {
                line = TrimRight(line);
                // The line that opens a signature keeps the blank after its
                // dashes, by which mail readers know it.
                if (line == QLatin1String("--"))
                    line = QStringLiteral("-- ");
                m_lines.append({m_lineDepth, line});
            }
        }
        m_started = false;
        m_lead.clear();
        m_text.clear();
        m_spaceDue = false;
    }

    // A table row stays on one line: inside a cell, a break waits until
    // more of the cell's text comes (see TableLevel).
    bool inCell() const { return !m_tables.isEmpty() && m_tables.last().inCell; }

    void breakAt(Break B)
    {
        if (!inCell())
            apply(B);
        else if (m_tables.last().cellHasText)
            m_tables.last().breaks.append(B);
        else
            m_spaceDue = true;
    }

    void apply(Break B)
    {
        switch (B) {
        case Break::Line: endLine(false); break;
        case Break::Hard: endLine(true); break;
        case Break::Paragraph:
            endLine(false);
            m_marginDue = true;
            break;
        }
    }

    void hardBreak() { breakAt(Break::Hard); }
    // The edge of a block: what comes next starts a new line.
    void blockBreak() { breakAt(Break::Line); }
    // Space around a paragraph: one empty line before what comes next (none
    // inside a list).
    void margin() { breakAt(m_lists.isEmpty() ? Break::Paragraph : Break::Line); }

    QString finish()
    {
        // An empty line at the edge of a quotation belongs to the outer text.
        for (int l = 0; l < m_lines.size(); ++l) {
            Line &line = m_lines[l];
            if (!line.text.isEmpty())
                continue;
            if (l > 0)
                line.depth = qMin(line.depth, m_lines.at(l - 1).depth);
            if (l + 1 < m_lines.size())
                line.depth = qMin(line.depth, m_lines.at(l + 1).depth);
        }
        QStringList out;
        bool lastEmpty = true;   // no empty line at the start
        int pendingEmpty = -1;   // the depth of the empty line due before the next
        for (const Line &line : m_lines) {
            if (line.text.isEmpty()) {
                if (!lastEmpty)
                    pendingEmpty = pendingEmpty < 0 ? line.depth : qMin(pendingEmpty, line.depth);
                continue;
            }
            if (pendingEmpty >= 0)
                out << QuoteMark.repeated(pendingEmpty);
            pendingEmpty = -1;
            out << QuoteMark.repeated(line.depth) + line.text;
            lastEmpty = false;
        }
        return out.join(QStringLiteral("\r\n"));
    }
};

} // namespace

QString HtmlMessagePlainText(const QString &Html)
{
    return PlainTextWriter(Html).Run();
}
