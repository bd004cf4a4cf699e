#include "respond/ui/ProfileCombo.h"
#include "platform/ImageRegistry.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "respond/ui/CheckedComboBox.h"
#include "settings/LiveSettings.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
QIcon ProfileGlyph() { return ImageRegistry::Icon(ImageList::Grid, 155); }

class ProfileItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 18);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        ProfileGlyph().paint(p, QRect(option.rect.left() + 2, option.rect.top() + 1, 16, 16));
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        p->drawText(option.rect.adjusted(22, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::UserRole + 1).toString());
        p->restore();
    }
};
} // namespace

void PaintClosedCombo(QComboBox *combo, QStyleOptionComboBox &option, const QString &text, const QIcon &icon)
{
    QStylePainter painter(combo);
    option.currentText = text;
    option.currentIcon = icon;
    option.iconSize = QSize(16, 16);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ProfileCombo::ProfileCombo(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new ProfileItemDelegate(this));
}

QString ProfileCombo::Caption(int profileIndex)
{
    QString name = GetProfileName(profileIndex);
    if (profileIndex == Options().GetDefaultProfileIndex())
        name += QStringLiteral(" *");
    return name;
}

int ProfileCombo::ChosenProfile(bool Shown) const
{
    int index = -1;
    if (Shown)
        index = currentText().toInt();
    if (index < 1)
        index = Options().GetDefaultProfileIndex();
    return index;
}

void FillProductChooser(CheckedComboBox *Combo, const QString &Kept)
{
    QStringList names;
    GetProductList(names, true);
    const QSignalBlocker block(Combo);
    Combo->SetItems(names);
    Combo->CheckNames(Kept);
}

void ProfileCombo::Fill()
{
    const QSignalBlocker block(this);
    const QString kept = currentText();
    clear();
    QStringList profiles;
    GetProfileIndexList(profiles);
    for (const QString &index : std::as_const(profiles)) {
        addItem(index);
        setItemData(count() - 1, Caption(index.toInt()), Qt::UserRole + 1);
    }
    const int at = findText(kept);
    setCurrentIndex(at >= 0 ? at : (count() ? 0 : -1));
}

void ProfileCombo::paintEvent(QPaintEvent *)
{
    const bool item = currentIndex() >= 0;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    PaintClosedCombo(this, option, item ? Caption(currentText().toInt()) : QString(), item ? ProfileGlyph() : QIcon());
}
