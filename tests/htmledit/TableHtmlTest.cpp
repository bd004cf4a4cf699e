// The HTML of a new table.
#include "htmledit/TableHtml.h"
#include <gtest/gtest.h>

TEST(NewTableHtml, DefaultsAttributesAndCaption)
{
    const HtmlTableAttrs table;
    const HtmlTableCellAttrs cell;
    // The arguments are rows, then columns: 2 and 3 give two TR elements of three TD each. Unset
    // colours, alignment and background leave no attribute behind, and an empty caption leaves no
    // CAPTION element.
    EXPECT_EQ(NewTableHtml(2, 3, QString(), table, cell),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=75%><TBODY>"
                             "<TR><TD></TD><TD></TD><TD></TD></TR><TR><TD></TD><TD></TD><TD></TD></TR>"
                             "</TBODY></TABLE>"));
    // With no rows the column count has no effect, but the TBODY pair is still written.
    EXPECT_EQ(NewTableHtml(0, 3, QString(), table, cell),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=75%><TBODY></TBODY></TABLE>"));

    HtmlTableAttrs t;
    // Colours hold red in the lowest byte, the reverse of HTML order: 0x0000FF is written as
    // #FF0000 and 0xFF0000 as #0000FF.
    t.BgColor = 0x0000FF; // red
    t.BorderColor = 0xFF0000;
    t.Align = haCenter;
    // The quotes must come out as &quot;, or they would end the attribute early.
    t.Background = QStringLiteral("back \"1\".gif");
    t.Width = 400;
    t.WidthInPercent = false;
    HtmlTableCellAttrs c;
    c.NoWrap = true;
    c.Align = haRight;
    c.VAlign = haBaseline;
    c.Width = 50;
    // Opposite to the table's setting, so both forms are covered: width=50% here, width=400 above.
    c.WidthInPercent = true;
    c.Height = 20;
    c.ObjectClass = QStringLiteral("k");
    // The caption is text: markup in it cannot open elements.
    EXPECT_EQ(NewTableHtml(1, 1, QStringLiteral("Q&A <b>"), t, c),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=400 bgcolor=\"#FF0000\" "
                             "bordercolor=\"#0000FF\" Align=\"center\" BACKGROUND=\"back &quot;1&quot;.gif\">"
                             "<CAPTION>Q&amp;A &lt;b&gt;</CAPTION><TBODY><TR><TD nowrap Align=\"right\" "
                             "VAlign=\"baseline\" width=50% height=20 CLASS=\"k\"></TD></TR></TBODY></TABLE>"));
}
