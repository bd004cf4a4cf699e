/*
 * A combo box whose item texts are themselves the colours, written as "$" and eight hexadecimal
 * digits. Painting, searching and choosing all turn those texts back into numbers, and the
 * readable names come from a fixed table by index. SetColorValue is the central step: it picks the
 * item and sets the number and the HTML text together, and both a user's choice and SetHTMLcolor
 * go through it. The popup list and the closed field share one drawing routine. The custom colours
 * of the dialog are kept apart, in an optional text file.
 */
#include "shared/ui/ColorComboBox.h"

#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "platform/ProgramServices.h"
#include "shared/ui/ControlDesktop.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

struct NamedColor {
    int r, g, b;
    const char *name;
};

// The position here is the item index, so the last entry must stay at CustomIndex. Its white is
// only the starting colour; SetColorValue overwrites the item's text later.
const NamedColor kColors[17] = {
    {0, 0, 0, "Black"},       {128, 128, 128, "Gray"}, {192, 192, 192, "Silver"}, {255, 255, 255, "White"},
    {0, 0, 128, "Navy"},      {0, 0, 255, "Blue"},     {128, 0, 128, "Purple"},   {255, 0, 0, "Red"},
    {128, 0, 0, "Maroon"},    {255, 255, 0, "Yellow"}, {0, 128, 0, "Green"},      {0, 255, 0, "Lime"},
    {0, 255, 255, "Aqua"},    {255, 0, 255, "Fuchsia"}, {128, 128, 0, "Olive"},   {0, 128, 128, "Teal"},
    {255, 255, 255, "Custom"},
};

// Red sits in the lowest byte: pure blue (0, 0, 255) gives 0xFF0000.
int Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The dialog's default custom colours, "ColorA" .. "ColorP" as blue, green, red.
const char *const kDefaultCustom[16] = {"FFFFFF", "808080", "C0C0C0", "FFFFFF", "800000", "FF0000",
                                        "800080", "FF00FF", "000080", "0000FF", "008080", "00FFFF",
                                        "008000", "00FF00", "808000", "FFFF00"};

QColor FromBgrHex(const QString &hex, bool *ok)
{
    // The digits run blue, green, red, so "FF0000" becomes red 0, green 0, blue 255. Unreadable
    // text gives 0, hence black, and only ok tells it from a real black.
    const uint v = hex.toUInt(ok, 16);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void DrawColorItem(QPainter *p, const QRect &r, const ColorComboBox *box, int index, const QPalette &pal,
                   bool selected)
{
    const bool enabled = box->isEnabled();
    p->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    const bool custom = index == ColorComboBox::CustomIndex;
    // The right 80 pixels of the box are kept for the name. At a width of 120 the swatch runs from
    // 4 to 40 and the text starts at 46, counted from the left edge of the row.
    const int split = box->width() - 80;
    QRect swatch;
    if (box->ShowText())
        swatch = QRect(QPoint(r.left() + 4, r.top() + 1), QPoint(r.left() + split, r.bottom() - 1));
    else if (custom)
        swatch = QRect(r.left() + 1, r.top() + 1, r.width() / 2 - 2, r.height() - 2);
    else
        swatch = r.adjusted(1, 1, -1, -1);
    const QColor fill = enabled ? ColorToQColor(box->ItemColor(index)) : pal.color(QPalette::Disabled, QPalette::Text);
    p->fillRect(swatch, fill);
    p->setPen(enabled ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::Text));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // shrunk by one to keep the outline on the swatch.
    p->drawRect(swatch.adjusted(0, 0, -1, -1));
    p->setPen(enabled ? pal.color(selected ? QPalette::HighlightedText : QPalette::Text)
                      : pal.color(QPalette::Disabled, QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (box->ShowText()) {
        const QRect text(QPoint(r.left() + split + 6, r.top()), r.bottomRight());
        p->drawText(text, flags, custom ? QStringLiteral("Custom...") : ColorComboBox::ColorName(index));
    } else if (custom) {
        p->drawText(QRect(r.left() + r.width() / 2, r.top(), r.width() / 2, r.height()), Qt::AlignCenter,
                    QStringLiteral("..."));
    }
}

class ColorItemDelegate : public QStyledItemDelegate {
public:
    explicit ColorItemDelegate(ColorComboBox *box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &index) const override
    {
        // DrawColorItem changes the pen, so the view's painter state is saved around it.
        p->save();
        DrawColorItem(p, o.rect, m_box, index.row(), o.palette, o.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &) const override
    {
        return QSize(m_box->width(), o.fontMetrics.height() + 4);
    }

private:
    ColorComboBox *m_box;
};

} // namespace

ColorComboBox::ColorComboBox(QWidget *parent) : QComboBox(parent)
{
    // The delegate paints only the popup rows; the closed field is drawn in paintEvent. The box is
    // its parent and deletes it.
    setItemDelegate(new ColorItemDelegate(this));
    for (int i = 0; i < 17; ++i)
        addItem(ColorText(Rgb(kColors[i].r, kColors[i].g, kColors[i].b)));
    setCurrentIndex(0);
    resize(120, sizeHint().height());
    setMinimumWidth(120);
    // activated comes from user action only, so the setCurrentIndex in SetColorValue does not lead
    // back into ItemChosen.
    connect(this, qOverload<int>(&QComboBox::activated), this, &ColorComboBox::ItemChosen);
}

QString ColorComboBox::ColorName(int index)
{
    return index >= 0 && index < 17 ? QString::fromLatin1(kColors[index].name) : QString();
}

QString ColorComboBox::ColorText(int color)
{
    // The cast to uint gives a negative value plain hexadecimal digits without a sign. Red, 255,
    // becomes "$000000FF"; SetColorValue relies on this fixed form when it compares item texts.
    return QStringLiteral("$%1").arg(uint(color), 8, 16, QLatin1Char('0')).toUpper();
}

int ColorComboBox::ItemColor(int index) const
{
    if (index < 0 || index >= count())
        return m_colorValue;
    return StringToColorDef(itemText(index), clWhite);
}

QString ColorComboBox::ColorToHtml(int color)
{
    const QColor c = ColorToQColor(color);
    if (!c.isValid())
        return QStringLiteral("#000000");
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool ColorComboBox::HtmlToColor(const QString &html, int &color)
{
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        // Positions count from 1, past the "#": "#FF8000" is read as FF, 80 and 00 and gives
        // 0x0080FF. A missing pair fails the conversion, and color is then left untouched.
        const QString pair = Copy(html, 2 + 2 * i, 2);
        bool ok = false;
        channel[i] = int(pair.toUInt(&ok, 16));
        if (!ok)
            return false;
    }
    color = Rgb(channel[0], channel[1], channel[2]);
    return true;
}

void ColorComboBox::SetColorValue(int color)
{
    const QString text = ColorText(color);
    int index = -1;
    // The custom item is left out of the search, so white always selects "White" and not a custom
    // item that happens to hold the same colour.
    for (int i = 0; i < CustomIndex; ++i)
        if (itemText(i) == text) {
            index = i;
            break;
        }
    if (index < 0) {
        // The custom item's text has to change before it is selected, as ItemColor and the
        // painting read the colour from it.
        setItemText(CustomIndex, text);
        index = CustomIndex;
    }
    setCurrentIndex(index);
    m_colorValue = color;
    m_htmlColor = ColorToHtml(color);
}

void ColorComboBox::SetHTMLcolor(const QString &value)
{
    QString text = UpperCase(value);
    if (text.isEmpty())
        text = QStringLiteral("#000000");
    int color = clWhite;
    if (!HtmlToColor(text, color)) {
        // A text that cannot be read stands for white, in its readable form:
        // keeping the unreadable text would hand it on to whoever paints it.
        SetColorValue(clWhite);
        return;
    }
    // Skipped when the colour is already current, so the selected item stays as it is.
    if (color != m_colorValue || currentIndex() < 0)
        SetColorValue(color);
    m_htmlColor = text;
}

void ColorComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawColorItem(&p, field, this, currentIndex(), palette(), false);
}

void ColorComboBox::SetShowText(bool value)
{
    m_showText = value;
    update();
}

QList<QColor> ColorComboBox::LoadCustomColors(const QString &fileName)
{
    QList<QColor> colors;
    for (const char *hex : kDefaultCustom) {
        bool ok = false;
        colors.append(FromBgrHex(QLatin1String(hex), &ok));
    }
    QString text;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName) || !ReadTextFile(fileName, text))
        return colors;
    // Once the file has been read, the defaults no longer count: a colour it lacks or spells
    // wrongly comes out white.
    for (int i = 0; i < 16; ++i)
        colors[i] = QColor(Qt::white);
    for (const QString &line : SplitLines(text)) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = UpperCase(Trim(line.left(eq)));
        // The key must be "COLOR" and one more character. A line without "=" is dropped here too,
        // before its text is used.
        if (eq < 0 || key.size() != 6 || !key.startsWith(QLatin1String("COLOR")))
            continue;
        // "A" gives 0 and "P" gives 15; other characters fall outside the range and are dropped
        // below.
        const int i = key.at(5).unicode() - 'A';
        bool ok = false;
        const QColor c = FromBgrHex(Trim(line.mid(eq + 1)), &ok);
        if (i >= 0 && i < 16 && ok)
            colors[i] = c;
    }
    return colors;
}

bool ColorComboBox::SaveCustomColors(const QString &fileName, const QList<QColor> &colors)
{
    QStringList lines;
    for (int i = 0; i < colors.size() && i < 16; ++i) {
        const QColor &c = colors[i];
        const uint bgr = uint(c.blue()) << 16 | uint(c.green()) << 8 | uint(c.red());
        // toUpper is meant for the digits but also changes the key, so "COLOR" is turned back into
        // "Color". Pure red in the first place is written as "ColorA=0000FF".
        lines << QStringLiteral("Color%1=%2").arg(QChar(u'A' + i)).arg(bgr, 6, 16, QLatin1Char('0')).toUpper()
                     .replace(QStringLiteral("COLOR"), QStringLiteral("Color"));
    }
    return WriteTextFile(fileName, JoinLinesCRLF(lines));
}

void ColorComboBox::ItemChosen(int index)
{
    if (index == CustomIndex) {
        QList<QColor> custom = LoadCustomColors(m_colorFile);
        // The combo already stands on the custom item here, while m_colorValue still holds the
        // colour from before the choice. The dialog therefore opens on the custom item's own
        // colour.
        QColor chosen = ColorToQColor(ItemColor(index));
        if (Services().controlDesktop->ChooseColor(this, chosen, custom))
            SetColorValue(Rgb(chosen.red(), chosen.green(), chosen.blue()));
        else
            SetColorValue(m_colorValue);   // the previous colour stays
        if (!m_colorFile.isEmpty())
            SaveCustomColors(m_colorFile, custom);
    } else if (index >= 0) {
        SetColorValue(ItemColor(index));
    }
    Q_EMIT OnChange(this);
}
