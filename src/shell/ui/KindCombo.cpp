/*
 * Paints a combo box from two callbacks that turn a kind number into a caption and an image
 * number. There are two drawing routes: the delegate handles the rows of the open list, and
 * paintEvent handles the closed box. Both parse the item text afresh at each paint, so no caption
 * is stored in the items. They differ on text that is no number: a row shows question marks, while
 * the closed box hands -1 to the callbacks.
 */
#include "shell/ui/KindCombo.h"
#include "platform/ImageRegistry.h"
#include "platform/Text.h"
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

class KindItemDelegate : public QStyledItemDelegate {
public:
    KindItemDelegate(KindCombo::CaptionFn caption, KindCombo::ImageFn image, QObject *parent)
        : QStyledItemDelegate(parent), m_caption(std::move(caption)), m_image(std::move(image))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        bool ok = false;
        const int kind = Trim(index.data().toString()).toInt(&ok);
        option->text = ok ? m_caption(kind) : QStringLiteral("???");
        const int image = ok ? m_image(kind) : -1;
        option->icon = image >= 0 ? ImageRegistry::Icon(ImageList::Grid, image) : QIcon();
        // Set even for an empty icon, so that a row without an image keeps the icon's space and
        // the captions line up.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = ImageRegistry::IconSize(ImageList::Grid);
    }

private:
    KindCombo::CaptionFn m_caption;
    KindCombo::ImageFn m_image;
};

} // namespace

KindCombo::KindCombo(CaptionFn caption, ImageFn image, QWidget *parent)
    : QComboBox(parent), m_caption(std::move(caption)), m_image(std::move(image))
{
    // The parameters were moved from above, so the delegate must be given the members.
    setItemDelegate(new KindItemDelegate(m_caption, m_image, this));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(22);
}

int KindCombo::kindAt(int index) const
{
    bool ok = false;
    const int kind = Trim(itemText(index)).toInt(&ok);
    return ok ? kind : -1;
}

QString KindCombo::CurrentCaption() const
{
    return currentIndex() < 0 ? QString() : m_caption(kindAt(currentIndex()));
}

void KindCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    // Fills in the raw number as the text, so the caption has to be set after it.
    initStyleOption(&option);
    if (currentIndex() >= 0) {
        const int kind = kindAt(currentIndex());
        option.currentText = m_caption(kind);
        const int image = m_image(kind);
        option.currentIcon = image >= 0 ? ImageRegistry::Icon(ImageList::Grid, image) : QIcon();
        option.iconSize = ImageRegistry::IconSize(ImageList::Grid);
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
