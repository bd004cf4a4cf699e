#include "platform/ui/ApplicationStyle.h"
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// An icon of the base style's that asks the style for it when it is first
// drawn, measured or asked whether it has any image. It asks as the bar would
// have asked when it was made: for the layout direction of that moment.
class StandardIconEngine : public QIconEngine {
public:
    StandardIconEngine(const QStyle *style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : m_style(style), m_which(which), m_direction(direction)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Size is in device pixels.
        return Real().pixmap(QSizeF(QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    bool isNull() override { return Real().isNull(); }
    QString key() const override { return QStringLiteral("VandorRelayStandardIcon"); }
    QIconEngine *clone() const override { return new StandardIconEngine(*this); }

private:
    QIcon &Real()
    {
        if (!m_read) {
            m_read = true;
            // The style may have been replaced since: then the one in use.
            const QStyle *style = m_style ? m_style.data() : QApplication::style();
            QStyleOption option;
            option.direction = m_direction;
            m_real = style->standardIcon(m_which, &option);
        }
        return m_real;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    QIcon m_real;
    bool m_read = false;
};

} // namespace

void ApplicationStyle::Install()
{
    if (qobject_cast<ApplicationStyle *>(QApplication::style()))
        return;
    auto *style = new ApplicationStyle;
    // The same style as the platform chose, made anew: the application deletes
    // its own when it takes this one.
    style->setBaseStyle(QStyleFactory::create(QApplication::style()->name()));
    QApplication::setStyle(style);
}

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                     const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The base style takes the direction from the option, else the application's.
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new StandardIconEngine(baseStyle(), standardIcon, direction));
}
