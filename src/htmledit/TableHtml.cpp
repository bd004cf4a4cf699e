/*
 * Builds the markup of a new table with empty cells as one string. Each optional attribute becomes
 * text that starts with its own space, or nothing when it is at its default, so the pieces can be
 * joined without testing for separators. The attributes of a cell are assembled once, and the
 * finished cell is repeated over the rows and columns. Nothing is kept between calls.
 */
#include "htmledit/TableHtml.h"

#include "htmledit/HtmlEditRoutines.h"
#include "shared/GeneralRoutines.h"

HtmlTableAttrs::HtmlTableAttrs() : BgColor(clNone), BorderColor(clNone) {}
HtmlTableCellAttrs::HtmlTableCellAttrs() : BgColor(clNone), BorderColor(clNone) {}

namespace {

// The ampersands are replaced before the quotes; in the other order the ampersand of a fresh
// &quot; would be escaped a second time. For example a"b&c comes out as "a&quot;b&amp;c".
QString Quoted(const QString &s)
{
    QString v = s;
    v.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString ColorAttr(const char *name, int color)
{
    // Either constant yields an empty string, so the attribute is left out altogether.
    if (color == clNone || color == clDefault)
        return QString();
    return QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=') + Quoted(ColorToHtmlColor(color));
}

QString Escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Each character is looked at once, so text just added is not escaped again. Quotes stay as
    // they are because the result goes between tags, not into an attribute value.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString AlignText(HTMLAlign align)
{
    switch (align) {
    case haLeft: return QStringLiteral(" Align=\"left\"");
    case haRight: return QStringLiteral(" Align=\"right\"");
    case haCenter: return QStringLiteral(" Align=\"center\"");
    default: return QString();
    }
}

QString VAlignText(HTMLVAlign align)
{
    switch (align) {
    case haTop: return QStringLiteral(" VAlign=\"top\"");
    case haMiddle: return QStringLiteral(" VAlign=\"middle\"");
    case haBottom: return QStringLiteral(" VAlign=\"bottom\"");
    case haBaseline: return QStringLiteral(" VAlign=\"baseline\"");
    default: return QString();
    }
}

QString NewTableHtml(int rows, int columns, const QString &caption, const HtmlTableAttrs &t,
                     const HtmlTableCellAttrs &c)
{
    QString ta = QStringLiteral("border=%1 cellSpacing=%2 cellPadding=%3 width=%4")
                     .arg(t.BorderSize)
                     .arg(t.CellSpacing)
                     .arg(t.CellPadding)
                     .arg(t.Width);
    // With the default attributes the text reads border=1 cellSpacing=1 cellPadding=1 width=75
    // here, and the percent sign must follow the number directly.
    if (t.WidthInPercent)
        ta += QLatin1Char('%');
    ta += ColorAttr("bgcolor", t.BgColor) + ColorAttr("bordercolor", t.BorderColor) + AlignText(t.Align);
    if (!t.Background.isEmpty())
        ta += QStringLiteral(" BACKGROUND=") + Quoted(t.Background);

    QString ca = ColorAttr("bgcolor", c.BgColor) + ColorAttr("bordercolor", c.BorderColor);
    if (c.NoWrap)
        ca += QStringLiteral(" nowrap");
    ca += AlignText(c.Align) + VAlignText(c.VAlign);
    if (!c.Background.isEmpty())
        ca += QStringLiteral(" BACKGROUND=") + Quoted(c.Background);
    if (c.Width != 0)
        ca += QStringLiteral(" width=%1").arg(c.Width) + (c.WidthInPercent ? QStringLiteral("%") : QString());
    if (c.Height != 0)
        ca += QStringLiteral(" height=%1").arg(c.Height) + (c.HeightInPercent ? QStringLiteral("%") : QString());
    if (!c.ObjectClass.isEmpty())
        ca += QStringLiteral(" CLASS=") + Quoted(c.ObjectClass);

    QString html = QStringLiteral("<TABLE ") + ta + QLatin1Char('>');
    if (!caption.isEmpty())
        html += QStringLiteral("<CAPTION>") + Escaped(caption) + QStringLiteral("</CAPTION>");
    html += QStringLiteral("<TBODY>");
    const QString cell = QStringLiteral("<TD") + ca + QStringLiteral("></TD>");
    // A count of zero or less adds nothing, so without rows the table body stays empty. 2 rows of
    // 3 columns append the same cell 6 times.
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<TR>");
        for (int k = 0; k < columns; ++k)
            html += cell;
        html += QStringLiteral("</TR>");
    }
    return html + QStringLiteral("</TBODY></TABLE>");
}
