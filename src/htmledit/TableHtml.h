#pragma once
// The attributes of a new table and of its cells, and the HTML of a new table.
#include <QString>

enum HTMLAlign { haDefault, haLeft, haRight, haCenter };
enum HTMLVAlign { haVDefault, haTop, haMiddle, haBottom, haBaseline };

struct HtmlTableAttrs {
    HTMLAlign Align = haDefault;
    QString Background;
    int BgColor;     // clNone by default
    int BorderColor; // clNone by default
    quint8 BorderSize = 1;
    quint8 CellPadding = 1;
    quint8 CellSpacing = 1;
    quint16 Width = 75;
    bool WidthInPercent = true;
    HtmlTableAttrs();
};

struct HtmlTableCellAttrs {
    HTMLAlign Align = haDefault;
    HTMLVAlign VAlign = haVDefault;
    QString Background;
    int BgColor;
    int BorderColor;
    bool NoWrap = false;
    quint16 Width = 0; // 0: not written
    quint16 Height = 0;
    bool WidthInPercent = false;
    bool HeightInPercent = false;
    QString ObjectClass;
    HtmlTableCellAttrs();
};

// " Align=\"left\"" and so on; empty for the default.
QString AlignText(HTMLAlign align);
QString VAlignText(HTMLVAlign align);

// The HTML pasted for a new table of Rows x Columns cells with an optional
// caption (written as text: its characters are escaped).
QString NewTableHtml(int rows, int columns, const QString &caption, const HtmlTableAttrs &table,
                     const HtmlTableCellAttrs &cell);
