#include "shared/ui/FontComboBox.h"

#include "platform/Text.h"
#include "shared/HtmlText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <utility>

namespace {

// The "TT" mark: a grey T and a black T below and right of it.
void DrawTTMark(QPainter *p, const QPoint &at, const QColor &background)
{
    p->fillRect(QRect(at, QSize(12, 12)), background);
    auto drawT = [&](int x, int y, const QColor &c) {
        p->fillRect(QRect(at.x() + x, at.y() + y, 7, 1), c);            // bar
        p->fillRect(QRect(at.x() + x, at.y() + y + 1, 1, 2), c);        // left end
        p->fillRect(QRect(at.x() + x + 6, at.y() + y + 1, 1, 2), c);    // right end
        p->fillRect(QRect(at.x() + x + 2, at.y() + y, 2, 8), c);        // stem
        p->fillRect(QRect(at.x() + x + 1, at.y() + y + 8, 4, 1), c);    // foot
    };
    drawT(0, 0, QColor(128, 128, 128));
    drawT(4, 3, Qt::black);
}

// Each name in its own typeface; a symbol font's name (its letters would be
// drawn as its symbols) in the control's font, a sample of its symbols after
// it in the list.
void DrawFontItem(QPainter *p, const QRect &r, const FontComboBox *box, const QString &family, bool selected,
                  bool inList, const QPalette &pal)
{
    p->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    const bool symbols = box->UseItemFont() && FontComboBox::IsSymbolFont(family);
    QFont f = box->font();
    if (box->UseItemFont() && !symbols) {
        f.setFamily(family);
        f.setBold(box->font().bold());
    }
    p->setFont(f);
    if (!box->isEnabled())
        p->setPen(pal.color(QPalette::Disabled, QPalette::Text));
    else
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    int left = 2;
    if (inList) {
        if (FontComboBox::IsTrueType(family))
            DrawTTMark(p, QPoint(r.left() + 2, r.top() + (r.height() - 12) / 2),
                       selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        left = 22;
    }
    QRect name;
    p->drawText(r.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, family, &name);
    if (symbols && inList) {
        QFont sample = box->font();
        sample.setFamily(family);
        p->setFont(sample);
        p->drawText(r.adjusted(name.right() + 1 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    box->SymbolSample(family));
    }
}

class FontItemDelegate : public QStyledItemDelegate {
public:
    explicit FontItemDelegate(FontComboBox *box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &index) const override
    {
        p->save();
        DrawFontItem(p, o.rect, m_box, index.data().toString(), o.state & QStyle::State_Selected, true, o.palette);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Twice the control font's size in points.
        const int points = m_box->font().pointSize() > 0 ? m_box->font().pointSize() : 9;
        return QSize(m_box->width(), 2 * points);
    }

private:
    FontComboBox *m_box;
};

} // namespace

FontComboBox::FontComboBox(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(16);
    setItemDelegate(new FontItemDelegate(this));
    Reload();
}

bool FontComboBox::IsTrueType(const QString &family)
{
    return QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isBitmapScalable(family);
}

bool FontComboBox::IsSymbolFont(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
}

QString FontComboBox::SymbolSample(const QString &family) const
{
    const auto kept = m_symbolSamples.constFind(family);
    if (kept != m_symbolSamples.constEnd())
        return *kept;
    // The first few characters the font has among the capitals (a symbol
    // font's letters stand for its symbols), the arrows, technical and
    // geometric signs, and the private area where icon fonts keep theirs.
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    QString sample;
    for (const auto &[first, last] : {std::pair<char16_t, char16_t>{u'A', u'Z'}, {0x2190, 0x2BFF}, {0xE000, 0xF8FF}})
        for (char16_t c = first; c <= last && sample.size() < 5; ++c)
            if (raw.supportsCharacter(QChar(c)))
                sample += QChar(c);
    m_symbolSamples.insert(family, sample);
    return sample;
}

void FontComboBox::Reload()
{
    const QString keep = m_fontName;
    QStringList families;
    for (const QString &name : m_installed.isEmpty() ? QFontDatabase::families() : m_installed) {
        const QString family = FontFamilyName(name);
        if (family.isEmpty() || SameText(family, QStringLiteral("Default")))
            continue;
        if (m_ttOnly && !IsTrueType(family))
            continue;
        families << family;
    }
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    blockSignals(true);
    clear();
    addItems(families);
    setCurrentIndex(families.isEmpty() ? -1 : 0);
    if (!keep.isEmpty())
        setCurrentIndex(findText(keep, Qt::MatchFixedString));
    blockSignals(false);
}

void FontComboBox::SetInstalledFamilies(const QStringList &families)
{
    m_installed = families;
    Reload();
}

void FontComboBox::SetTTonly(bool value)
{
    m_ttOnly = value;
    Reload();
}

void FontComboBox::SetUseItemFont(bool value)
{
    if (m_useItemFont == value)
        return;
    m_useItemFont = value;
    Reload();
}

QString FontComboBox::FontName() const { return currentIndex() >= 0 ? currentText() : QString(); }

void FontComboBox::SetFontName(const QString &name)
{
    const QString family = FontFamilyName(name);
    if (family == FontName())
        return;
    m_fontName = family;
    setCurrentIndex(findText(family, Qt::MatchFixedString));
}

void FontComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawFontItem(&p, field, this, currentText(), false, false, palette());
}

void FontComboBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        update();
    QComboBox::changeEvent(event);
}
