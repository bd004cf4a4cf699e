/*
 * Moves a panel's content widget between its dock widget and one shared popup that lies over the
 * host window. Strip buttons, the popup's title buttons, focus changes, a polling timer and an
 * event filter feed the manager, and they meet in SlideOut and SlideIn. SlideOut borrows the
 * content and records the panel in m_slidOut; SlideIn gives the content back and clears that
 * record. Two flags say how a panel came out, m_byHover and m_forReading. SlideOut resets both, so
 * callers set them after it returns. SlideRect works out the popup's place from the strips and the
 * widget kept clear.
 */
#include "respond/ui/AutoHideDock.h"
#include "platform/ImageRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QVariantAnimation>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtMath>

// ---------------------------------------------------------------------------
// DockPanel

DockPanel::DockPanel(const QString &caption, int imageIndex, QWidget *parent)
    : QDockWidget(caption, parent), m_imageIndex(imageIndex)
{
    setWindowIcon(ImageRegistry::Icon(ImageList::Grid, imageIndex));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
}

// Ignoring the event keeps the dock widget open, so a listener that wants it gone has to hide it.
void DockPanel::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Q_EMIT HideButtonClicked(this);
}

void DockPanel::contextMenuEvent(QContextMenuEvent *event)
{
    // The client's geometry is in the panel's coordinates, as the event position is, so a y above
    // its top lies in the caption. With no client set, the whole panel counts as caption.
    const QWidget *client = widget();
    if (!client || event->pos().y() < client->geometry().top()) {
        event->accept();
        Q_EMIT CaptionMenuRequested(this, event->globalPos());
        return;
    }
    event->ignore();
}

// ---------------------------------------------------------------------------
// AutoHideButton

AutoHideButton::AutoHideButton(DockPanel *panel, bool vertical, QWidget *parent)
    : QAbstractButton(parent), m_panel(panel), m_vertical(vertical)
{
    setIcon(panel->windowIcon());
    setCheckable(true);
    // Without this, pressing the button of a slid out panel would move the focus there.
    // FocusChanged would slide the panel in on the press, and the click that follows would open it
    // again.
    setFocusPolicy(Qt::NoFocus);
    // Move events must arrive with no mouse button held, or mouseMoveEvent could not tell that the
    // pointer moved over the button.
    setMouseTracking(true);
    ShowCaption(panel->windowTitle());
    // The button names the panel as its caption does now (a caption may
    // carry a count that changes with every message).
    connect(panel, &QWidget::windowTitleChanged, this, &AutoHideButton::ShowCaption);
}

void AutoHideButton::ShowCaption(const QString &caption)
{
    setText(caption);
    setToolTip(caption);
    // The size hint depends on the text, so the strip has to lay its buttons out again.
    updateGeometry();
    update();
}

// Text length plus 34 pixels for the icon and gaps, of which paintEvent uses 29. A 60 pixel text
// in a font 15 pixels high gives 94 by 24 on a horizontal strip, and 24 by 94 on a side strip.
QSize AutoHideButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int length = fm.horizontalAdvance(text()) + 16 + 8 + 10;
    const int thickness = qMax(fm.height(), 16) + 8;
    return m_vertical ? QSize(thickness, length) : QSize(length, thickness);
}

void AutoHideButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), isChecked() || underMouse() ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(r);
    if (m_vertical) {
        // Text runs top to bottom, the icon above it.
        p.translate(width(), 0);
        // With the origin at the top right corner and a quarter turn, local x runs down the button
        // and local y runs to the left. The rectangle therefore swaps width and height, and the
        // code below lays out icon and text as for a horizontal button. The background and border
        // were drawn before this, in plain coordinates.
        p.rotate(90);
        r = QRect(0, 0, height(), width());
    }
    const QRect iconRect(r.left() + 5, r.top() + (r.height() - 16) / 2, 16, 16);
    if (!icon().isNull()) {
        if (m_vertical) {
            // Keep the icon upright.
            p.save();
            // Turns back around the icon's own centre. The restore afterwards brings back the
            // quarter turn, which the text still needs.
            p.translate(iconRect.center());
            p.rotate(-90);
            icon().paint(&p, QRect(-8, -8, 16, 16));
            p.restore();
        } else
            icon().paint(&p, iconRect);
    }
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(r.adjusted(5 + 16 + 4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void AutoHideButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
    // The panel slides out when the mouse moves onto its button, not when
    // the button (or the window opening) comes to lie under a mouse at rest.
    m_hoverPending = true;
    // Kept in global coordinates, so a button that shifts under a resting mouse does not look like
    // movement.
    m_enteredAt = event->globalPosition().toPoint();
}

void AutoHideButton::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractButton::mouseMoveEvent(event);
    // A move event at the entry point is not counted. Clearing the flag before the signal limits
    // it to one per entry.
    if (m_hoverPending && event->globalPosition().toPoint() != m_enteredAt) {
        m_hoverPending = false;
        Q_EMIT Hovered();
    }
}

void AutoHideButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hoverPending = false;
    update();
}

// ---------------------------------------------------------------------------
// AutoHidePopup

AutoHidePopup::AutoHidePopup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AutoHidePopup"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("AutoHideTitle"));
    // The Mid background set below shows only if the title fills itself; otherwise the popup's own
    // background would show through.
    title->setAutoFillBackground(true);
    QPalette tp = title->palette();
    tp.setColor(QPalette::Window, tp.color(QPalette::Mid));
    tp.setColor(QPalette::WindowText, tp.color(QPalette::BrightText));
    title->setPalette(tp);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(2);
    lblCaption = new QLabel(title);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    btnPin = new QToolButton(title);
    btnPin->setObjectName(QStringLiteral("btnPin"));
    btnPin->setAutoRaise(true);
    btnPin->setToolTip(QStringLiteral("Auto Hide"));
    btnPin->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    btnHide = new QToolButton(title);
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnHide->setAutoRaise(true);
    btnHide->setToolTip(QStringLiteral("Hide"));
    btnHide->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    row->addWidget(lblCaption, 1);
    row->addWidget(btnPin);
    row->addWidget(btnHide);
    outer->addWidget(title);
    Body = new QVBoxLayout;
    Body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(Body, 1);
    // An explicit hide stops the popup from appearing together with the host window. It stays
    // hidden until SlideOut shows it.
    hide();
}

// ---------------------------------------------------------------------------
// AutoHideDockManager

namespace {
Qt::ToolBarArea ToolBarAreaOf(Qt::DockWidgetArea side)
{
    switch (side) {
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea: return Qt::BottomToolBarArea;
    default: return Qt::LeftToolBarArea;
    }
}
bool IsSideStrip(Qt::DockWidgetArea side) { return side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea; }
} // namespace

AutoHideDockManager::AutoHideDockManager(QMainWindow *host) : QObject(host), m_host(host)
{
    // A plain child of the host outside its layout: it lies over the docks without pushing them
    // aside, and its geometry is in host coordinates.
    m_popup = new AutoHidePopup(host);
    // The animation runs from 0 to 1 of the open size, measured again at each
    // step (the window may still be laying out its strips).
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_slidOut)
            m_popup->setGeometry(SlideRect(m_slidOut, true, value.toDouble()));
    });
    connect(m_popup->btnPin, &QToolButton::clicked, this, [this] {
        if (m_slidOut)
            SetAutoHide(m_slidOut, false);
    });
    connect(m_popup->btnHide, &QToolButton::clicked, this, [this] {
        // SlideIn clears m_slidOut, so the panel is held here for the signal. Listeners run when
        // the content is already back in its panel.
        if (DockPanel *panel = m_slidOut) {
            SlideIn();
            Q_EMIT HideButtonClicked(panel);
        }
    });
    connect(qApp, &QApplication::focusChanged, this, &AutoHideDockManager::FocusChanged);
    // A panel that slid out under the mouse goes back once the mouse has left
    // it and its button, unless the user works in it.
    m_hoverTimer = new QTimer(this);
    // The timer repeats, so a tick that finds the mouse or the focus still inside just waits for
    // the next one. SlideIn and SlideOut stop it.
    m_hoverTimer->setInterval(400);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        if (!m_slidOut || !m_byHover)
            return;
        AutoHideButton *button = ButtonOf(m_slidOut);
        QWidget *focus = QApplication::focusWidget();
        if (m_popup->underMouse() || (button && button->underMouse()) || (focus && m_popup->isAncestorOf(focus)))
            return;
        SlideIn();
    });
    // The host is watched for resizing, the popup for the mouse leaving it.
    host->installEventFilter(this);
    m_popup->installEventFilter(this);
}

void AutoHideDockManager::SetKeepClear(QWidget *widget)
{
    m_keepClear = widget;
    // A panel already out jumps to its full size within the new bounds; a running slide is cut
    // short.
    if (m_slidOut) {
        m_animation->stop();
        m_popup->setGeometry(SlideRect(m_slidOut, true));
    }
}

AutoHideDockManager::~AutoHideDockManager() = default;

// Strips are created on first use, one for each side, and kept for later even when they become
// empty.
QToolBar *AutoHideDockManager::StripFor(Qt::DockWidgetArea side)
{
    if (QToolBar *strip = m_strips.value(int(side)))
        return strip;
    auto *strip = new QToolBar(m_host);
    strip->setObjectName(QStringLiteral("AutoHideStrip%1").arg(int(side)));
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->setAllowedAreas(ToolBarAreaOf(side));
    strip->setOrientation(IsSideStrip(side) ? Qt::Vertical : Qt::Horizontal);
    strip->setContextMenuPolicy(Qt::PreventContextMenu);
    // Takes the strip out of the main window's toolbar menu, where the user could otherwise hide
    // it along with its buttons.
    strip->toggleViewAction()->setVisible(false);
    m_host->addToolBar(ToolBarAreaOf(side), strip);
    m_strips.insert(int(side), strip);
    return strip;
}

void AutoHideDockManager::UpdateStrips()
{
    for (QToolBar *strip : std::as_const(m_strips))
        strip->setVisible(!strip->actions().isEmpty());
}

// The lookup with value() yields a default State for an unknown panel and adds no entry to the
// hash.
bool AutoHideDockManager::AutoHide(DockPanel *panel) const { return m_states.value(panel).autoHide; }

Qt::DockWidgetArea AutoHideDockManager::AutoHideSide(DockPanel *panel) const
{
    // A docked panel may have been dragged elsewhere since, so the live area comes first. The
    // remembered side serves auto-hidden panels and those the main window has no area for.
    if (!AutoHide(panel)) {
        const Qt::DockWidgetArea area = m_host->dockWidgetArea(panel);
        if (area != Qt::NoDockWidgetArea)
            return area;
    }
    return m_states.value(panel).side;
}

void AutoHideDockManager::SetSlideSize(DockPanel *panel, int size) { m_states[panel].slideSize = size; }

int AutoHideDockManager::SlideSize(DockPanel *panel) const
{
    const int size = m_states.value(panel).slideSize;
    // Zero, the default, means that no size was set or measured yet.
    return size > 0 ? size : 300;
}

AutoHideButton *AutoHideDockManager::ButtonOf(DockPanel *panel) const { return m_states.value(panel).button; }

void AutoHideDockManager::SetAutoHide(DockPanel *panel, bool autoHide)
{
    // This reference points into the hash, so nothing may insert into m_states while it is in use.
    State &s = m_states[panel];
    if (s.autoHide == autoHide)
        return;
    if (autoHide) {
        if (panel->isFloating())
            panel->setFloating(false);
        // The side must be settled before the panel is hidden, as it picks the strip and the place
        // to dock back to. A panel without an area is first docked on the remembered side.
        const Qt::DockWidgetArea area = m_host->dockWidgetArea(panel);
        if (area != Qt::NoDockWidgetArea)
            s.side = area;
        else
            m_host->addDockWidget(s.side, panel);
        // Only a panel really on screen has a size worth keeping. A left panel 240 pixels wide
        // stores 240, while one squeezed to 30 leaves the earlier value alone.
        if (!panel->isHidden() && panel->isVisible()) {
            const int size = IsSideStrip(s.side) ? panel->width() : panel->height();
            if (size > 50)
                s.slideSize = size;
        }
        // Set before hide(), so that a slot run by the visibility change already sees the panel as
        // auto-hidden.
        s.autoHide = true;
        panel->hide();
        QToolBar *strip = StripFor(s.side);
        s.button = new AutoHideButton(panel, IsSideStrip(s.side), strip);
        s.button->setObjectName(QStringLiteral("AutoHideButton_") + panel->objectName());
        strip->addWidget(s.button);
        AutoHideButton *button = s.button;
        connect(button, &AutoHideButton::clicked, this, [this, panel] {
            // A click opens the panel for work; a second click closes it.
            if (m_slidOut == panel && !m_byHover)
                SlideIn();
            else
                SlideOut(panel, true);
        });
        connect(button, &AutoHideButton::Hovered, this, [this, panel] {
            if (m_slidOut != panel && m_host->isActiveWindow()) {
                // SlideOut resets m_byHover and stops the timer, so both are set after it. The
                // active window check keeps panels still while the user works in another window.
                SlideOut(panel, false);
                m_byHover = true;
                m_hoverTimer->start();
            }
        });
    } else {
        // This comes first, because SlideIn returns the content to the panel and unchecks the
        // button, which is removed below.
        if (m_slidOut == panel)
            SlideIn();
        s.autoHide = false;
        if (s.button) {
            QToolBar *strip = StripFor(s.side);
            // The toolbar wraps the button in an action, so the action has to be found and
            // removed. One left behind would keep the strip visible, as UpdateStrips counts
            // actions.
            for (QAction *action : strip->actions())
                if (strip->widgetForAction(action) == s.button) {
                    strip->removeAction(action);
                    break;
                }
            s.button->deleteLater();
            s.button = nullptr;
        }
        // A hidden dock widget keeps its place in the layout. Adding it again when the side is
        // unchanged would lose its position among the other panels.
        if (m_host->dockWidgetArea(panel) != s.side)
            m_host->addDockWidget(s.side, panel);
        panel->show();
    }
    UpdateStrips();
    Q_EMIT AutoHideChanged(panel, autoHide);
}

// Gives the popup's rectangle in host coordinates: the host's area less the visible strips and the
// widget kept clear, then a band along the panel's side. The part scales the band's depth for the
// animation; when not open, the depth is 1 pixel.
QRect AutoHideDockManager::SlideRect(DockPanel *panel, bool open, double part) const
{
    QRect area = m_host->rect();
    for (auto it = m_strips.constBegin(); it != m_strips.constEnd(); ++it) {
        const QToolBar *strip = it.value();
        if (strip->isHidden())
            continue;
        switch (Qt::DockWidgetArea(it.key())) {
        case Qt::LeftDockWidgetArea: area.setLeft(strip->geometry().right() + 1); break;
        case Qt::RightDockWidgetArea: area.setRight(strip->geometry().left() - 1); break;
        case Qt::TopDockWidgetArea: area.setTop(strip->geometry().bottom() + 1); break;
        case Qt::BottomDockWidgetArea: area.setBottom(strip->geometry().top() - 1); break;
        default: break;
        }
    }
    // mapTo needs an ancestor, hence the check. The top moves only if the widget's lower edge
    // falls inside the area: a toolbar over rows 0 to 39 moves a top of 0 to 40.
    if (m_keepClear && m_keepClear->isVisible() && m_host->isAncestorOf(m_keepClear)) {
        const QRect clear(m_keepClear->mapTo(m_host, QPoint(0, 0)), m_keepClear->size());
        if (clear.bottom() + 1 > area.top() && clear.bottom() < area.bottom())
            area.setTop(clear.bottom() + 1);
    }
    const Qt::DockWidgetArea side = m_states.value(panel).side;
    const bool across = IsSideStrip(side);
    const int room = across ? area.width() : area.height();
    // At least 24 pixels of the room stay uncovered while there is space for that, and the depth
    // never falls below 1. A slide size of 300 in a room of 1000 gives 300, or 150 at half way; in
    // a room of 200 it gives 176.
    const int size = open ? qMax(1, int(qMin(SlideSize(panel), room - 24) * qBound(0.0, part, 1.0))) : 1;
    switch (side) {
    // QRect's right() is the last pixel inside, hence the 1. With an area from 0 to 999 and a size
    // of 300, the popup covers 700 to 999.
    case Qt::RightDockWidgetArea: return QRect(area.right() + 1 - size, area.top(), size, area.height());
    case Qt::TopDockWidgetArea: return QRect(area.left(), area.top(), area.width(), size);
    case Qt::BottomDockWidgetArea: return QRect(area.left(), area.bottom() + 1 - size, area.width(), size);
    default: return QRect(area.left(), area.top(), size, area.height());
    }
}

void AutoHideDockManager::SlideOut(DockPanel *panel, bool focus)
{
    if (!AutoHide(panel))
        return;
    // Each call starts as a plain opening for work, even if the panel is already out. This is how
    // a click turns a hovered or read panel into one that stays.
    SetForReading(false);
    m_byHover = false;
    m_hoverTimer->stop();
    if (m_slidOut == panel) {
        if (focus)
            FocusContent();
        return;
    }
    // There is one popup and one m_content, so the previous panel must get its content back before
    // they are reused.
    SlideIn();
    // Moving the content may move the focus: that does not slide it back.
    m_sliding = true;
    // The guard lasts to the end of the method, so focus changes made by FocusContent or by slots
    // of PanelSlidOut are ignored by FocusChanged too.
    auto done = qScopeGuard([this] { m_sliding = false; });
    m_slidOut = panel;
    m_content = panel->widget();
    if (m_content) {
        // Reparenting hides a widget, so it has to be shown again below.
        m_content->setParent(m_popup);
        m_popup->Body->addWidget(m_content);
        m_content->show();
    }
    m_popup->lblCaption->setText(panel->windowTitle());
    if (AutoHideButton *button = ButtonOf(panel))
        button->setChecked(true);
    const QRect open = SlideRect(panel, true);
    m_animation->stop();
    m_popup->raise();
    m_popup->show();
    // Number of steps, rounded up, at 40 ms each. With 500 pixels per step a 300 pixel panel takes
    // one step; with 50 it takes six, or 240 ms. A moving size of 0 gives no steps and the panel
    // appears at once.
    const int steps = m_movingSize > 0 ? qCeil(double(IsSideStrip(m_states.value(panel).side) ? open.width()
                                                                                               : open.height()) /
                                               m_movingSize)
                                       : 0;
    if (steps > 0 && m_host->isVisible()) {
        m_popup->setGeometry(SlideRect(panel, false));
        m_animation->setDuration(steps * 40);
        m_animation->start();
    } else
        m_popup->setGeometry(open);
    if (focus)
        FocusContent();
    Q_EMIT PanelSlidOut(panel);
}

void AutoHideDockManager::ShowForReading(DockPanel *panel)
{
    if (!AutoHide(panel))
        return;
    if (m_slidOut != panel)
        SlideOut(panel, false);
    // A panel that came out by hovering would otherwise be slid back by the timer. The reading
    // mode is set last because SlideOut clears it.
    m_byHover = false;
    m_hoverTimer->stop();
    SetForReading(true);
}

void AutoHideDockManager::SetForReading(bool on)
{
    // Keeps installing and removing the application filter strictly paired with the flag.
    if (on == m_forReading)
        return;
    m_forReading = on;
    // Clicks and keys anywhere are watched only while a panel is out for reading.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool AutoHideDockManager::TurnsAway(QObject *watched, QEvent *event) const
{
    bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (event->type() == QEvent::KeyPress) {
        // Modifier and lock keys alone do not count: pressing Ctrl leaves the panel out, and the
        // letter that completes the shortcut slides it back.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock: break;
        default: press = true;
        }
    }
    // An application filter also sees objects that are not widgets, such as native windows; those
    // are passed over. Presses in other windows, such as dialogs and menus, do not count either.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!press || !widget || widget->window() != m_host->window())
        return false;
    // Its own tab toggles it by its click.
    return widget != m_popup && !m_popup->isAncestorOf(widget) && widget != ButtonOf(m_slidOut);
}

void AutoHideDockManager::FocusContent()
{
    if (!m_content)
        return;
    // The first enabled child that accepts Tab and is not hidden within the popup gets the focus.
    // If there is none, the content itself is asked to take it.
    QWidget *target = m_content;
    for (QWidget *child : m_content->findChildren<QWidget *>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(m_popup) && child->isEnabled()) {
            target = child;
            break;
        }
    target->setFocus();
}

void AutoHideDockManager::SlideIn()
{
    SetForReading(false);
    m_byHover = false;
    m_hoverTimer->stop();
    DockPanel *panel = m_slidOut;
    if (!panel)
        return;
    m_animation->stop();
    // Cleared before hide(), since hiding the popup can move the focus. FocusChanged then finds no
    // panel out and does not call back into this method.
    m_slidOut = nullptr;
    m_popup->hide();
    if (m_content) {
        // The content goes back to its panel, so that docking the panel again or sliding it out
        // later finds it there.
        m_popup->Body->removeWidget(m_content);
        panel->setWidget(m_content);
    }
    m_content = nullptr;
    if (AutoHideButton *button = ButtonOf(panel))
        button->setChecked(false);
}

void AutoHideDockManager::FocusChanged(QWidget *, QWidget *now)
{
    // A null receiver means that no widget of the application has the focus, for example after
    // switching to another program; the panel stays out then.
    if (!m_slidOut || !now || m_sliding)
        return;
    if (now == m_popup || m_popup->isAncestorOf(now)) {
        // The user works in a panel shown for reading: it is out for work now.
        SetForReading(false);
        return;
    }
    if (m_forReading)
        return;
    if (now->window() != m_host->window())
        return;   // a message box or menu of the panel itself
    SlideIn();
}

bool AutoHideDockManager::eventFilter(QObject *watched, QEvent *event)
{
    // The event goes on to its receiver: the key typed reaches the reply.
    if (m_forReading && m_slidOut && TurnsAway(watched, event))
        SlideIn();
    // The mouse left a panel out for reading (not for a menu of its own): it
    // goes back as a panel out under the mouse does, unless the mouse comes
    // back or the user works in it.
    if (watched == m_popup && event->type() == QEvent::Leave && m_forReading && m_slidOut &&
        !QApplication::activePopupWidget()) {
        // The timer acts only on panels marked as hovered, so the mark is what lets it take this
        // one back.
        m_byHover = true;
        m_hoverTimer->start();
    }
    // While a panel is out for reading, events of the host and the popup pass through here twice,
    // once by the application's filter and once by their own. The steps in this method must
    // therefore bear repeating.
    if (watched == m_host && event->type() == QEvent::Resize && m_slidOut) {
        m_animation->stop();
        m_popup->setGeometry(SlideRect(m_slidOut, true));
    }
    return QObject::eventFilter(watched, event);
}
