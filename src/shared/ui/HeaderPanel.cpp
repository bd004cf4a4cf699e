/*
 * Draws a title bar whose image collapses or expands a separate page control. A click caught by
 * eventFilter calls Collapse or Expand, depending on m_collapsed; each announces the heights
 * through OnChangeHeight, applies the new one to the page control and refreshes the image and
 * layout. The title is kept in full in m_title and shortened only for display, at once while the
 * panel is visible and otherwise when it is shown or read.
 */
#include "shared/ui/HeaderPanel.h"

#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>

bool FillGradientRect(QPainter *painter, const QRect &rect, const QColor &beginColor, bool vertical,
                      const QColor &endColor)
{
    if (!painter || !beginColor.isValid() || !endColor.isValid())
        return false;
    QLinearGradient g(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    g.setColorAt(0, beginColor);
    g.setColorAt(1, endColor);
    painter->fillRect(rect, g);
    return true;
}

HeaderPanel::HeaderPanel(QWidget *parent) : QFrame(parent)
{
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblTitle"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setTextFormat(Qt::PlainText);

    m_button = new QLabel(this);
    m_button->setObjectName(QStringLiteral("imgButton"));
    m_button->setAlignment(Qt::AlignCenter);
    m_button->setAttribute(Qt::WA_TranslucentBackground);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(QStringLiteral("Click here to collapse the display"));
    // A QLabel has no signal for a plain click, so the panel watches its mouse events in
    // eventFilter.
    m_button->installEventFilter(this);
    // Comes after both labels are created, because resizeEvent positions them.
    resize(300, 34);
}

QString HeaderPanel::Title() const
{
    // Fitting may have been put off while hidden; doing it here gives the reader the text for the
    // current width.
    if (!m_titleFitted)
        const_cast<HeaderPanel *>(this)->FitTitle();
    return m_label->text();
}

// A hidden panel fits its title when it shows (a window that starts in a
// view without the panel never measures it in the panel's large font), and
// a panel fits it again when its width changes.
void HeaderPanel::SetTitle(const QString &title)
{
    m_title = title;
    m_titleFitted = false;
    if (isVisible())
        FitTitle();
}

void HeaderPanel::FitTitle()
{
    // Shortens m_title rather than the shown text, so widening the panel brings cut words back. A
    // panel 300 pixels wide leaves the title 240.
    const QString shortened =
        m_title.isEmpty() ? QString() : ShortenTextToWidth(QFontMetrics(font()), m_title, width() - 60);
    m_label->setText(QStringLiteral("  ") + Trim(shortened));
    m_label->raise();
    m_titleFitted = true;
}

void HeaderPanel::SetButtonsVisible(bool value)
{
    m_buttonsVisible = value;
    // Without the image the user could not expand again, so a collapsed control is opened first.
    // m_buttonsVisible is already false here, so Expand clears the image.
    if (!value && m_collapsed)
        Expand();
    UpdateButtonImage();
}

void HeaderPanel::SetTextHeight(int value)
{
    m_textHeight = value;
    PlaceChildren();
}

void HeaderPanel::SetCollapsedImageIndex(int value)
{
    m_collapsedImage = value;
    UpdateButtonImage();
}

void HeaderPanel::SetExpandedImageIndex(int value)
{
    m_expandedImage = value;
    UpdateButtonImage();
}

void HeaderPanel::SetImages(ImageList list)
{
    m_hasImages = true;
    m_images = list;
    UpdateButtonImage();
}

void HeaderPanel::SetDrawGradient(bool value)
{
    m_drawGradient = value;
    update();
}

void HeaderPanel::SetBeginColor(int value)
{
    m_beginColor = value;
    update();
}

void HeaderPanel::SetEndColor(int value)
{
    m_endColor = value;
    update();
}

void HeaderPanel::SetHorzGradient(bool value)
{
    m_horzGradient = value;
    update();
}

void HeaderPanel::UpdateButtonImage()
{
    if (!m_buttonsVisible) {
        m_button->clear();
    } else {
        const int index = m_collapsed ? m_collapsedImage : m_expandedImage;
        if (index >= 0 && m_hasImages) {
            const QSize size = ImageRegistry::IconSize(m_images);
            m_button->setPixmap(ImageRegistry::Icon(m_images, index).pixmap(size));
        }
    }
    // The image's width decides how the panel is divided, so the children are placed again.
    PlaceChildren();
}

void HeaderPanel::PlaceChildren()
{
    const QPixmap pm = m_button->pixmap();
    // A 16 pixel image in a 300 pixel panel gives a button of 24 pixels at x 276, and the title
    // gets the 276 before it.
    const int buttonWidth = pm.isNull() ? 8 : int(pm.deviceIndependentSize().width()) + 8;
    m_button->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
    m_label->setGeometry(0, 0, width() - buttonWidth, m_textHeight == 0 ? height() : m_textHeight);
}

void HeaderPanel::ShowTabs(bool show)
{
    auto *tabs = qobject_cast<QTabWidget *>(m_pageControl.data());
    if (!tabs)
        return;
    QWidget *active = tabs->currentWidget();
    for (int i = 0; i < tabs->count(); ++i) {
        const QString name = tabs->widget(i)->objectName();
        // Every string contains the empty one, so without the first test unnamed pages would all
        // count as ignored.
        if (!name.isEmpty() && m_ignoreTabs.contains(name))
            continue;
        tabs->setTabVisible(i, show);
    }
    // Hiding the current tab makes the widget switch pages, so the earlier page is asked for
    // again.
    if (active)
        tabs->setCurrentWidget(active);
}

// Must run while expanded, because the page control's present height is stored as the one Expand
// returns to. The new height reaches from the control's content top to 4 pixels below this panel:
// with the top at y 100 and the panel's bottom at 134 it is 134 - 100 + 4 = 38.
void HeaderPanel::Collapse()
{
    m_collapsed = true;
    ShowTabs(false);
    m_button->setToolTip(QStringLiteral("Click here to expand the display"));
    int newHeight = height();
    int oldHeight = 0;
    if (m_pageControl) {
        const QPoint clientTop = m_pageControl->mapToGlobal(m_pageControl->contentsRect().topLeft());
        const QPoint panelBottom = mapToGlobal(QPoint(0, height()));
        newHeight = panelBottom.y() - clientTop.y() + 4;
        oldHeight = m_pageControl->height();
    }
    // The pointers refer to local variables, so handlers must be connected directly, not queued.
    // Both heights are read afterwards, so a handler's changes take effect.
    Q_EMIT OnChangeHeight(this, true, &oldHeight, &newHeight);
    m_expandedHeight = oldHeight;
    if (m_pageControl)
        m_pageControl->setFixedHeight(newHeight);
    UpdateButtonImage();
}

void HeaderPanel::Expand()
{
    m_collapsed = false;
    m_button->setToolTip(QStringLiteral("Click here to collapse the display"));
    // 200 stands in when no height was recorded, as after a collapse without a page control.
    int newHeight = m_expandedHeight > 0 ? m_expandedHeight : 200;
    int oldHeight = m_pageControl ? m_pageControl->height() : height();
    Q_EMIT OnChangeHeight(this, false, &oldHeight, &newHeight);
    if (m_pageControl) {
        // Collapse pinned minimum and maximum with setFixedHeight; unless both are lifted first,
        // resize is held to the collapsed height.
        m_pageControl->setMinimumHeight(0);
        m_pageControl->setMaximumHeight(QWIDGETSIZE_MAX);
        m_pageControl->resize(m_pageControl->width(), newHeight);
    }
    ShowTabs(true);
    UpdateButtonImage();
}

void HeaderPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_drawGradient || m_beginColor == m_endColor)
        return;
    QPainter p(this);
    const int border = frameWidth();
    // Inset by the frame width so that the border QFrame has just painted stays visible.
    FillGradientRect(&p, rect().adjusted(border, border, -border, -border), ColorToQColor(m_beginColor),
                     m_horzGradient, ColorToQColor(m_endColor));
}

void HeaderPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    PlaceChildren();
    if (isVisible())
        FitTitle();
    else
        m_titleFitted = false;
}

void HeaderPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!m_titleFitted)
        FitTitle();
}

bool HeaderPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_buttonsVisible) {
        if (m_collapsed)
            Expand();
        else
            Collapse();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
