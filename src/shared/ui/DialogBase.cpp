#include "shared/ui/DialogBase.h"
#include "shared/ui/FormPlacement.h"
#include "shared/ui/GlyphButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

DialogBase::DialogBase(QWidget *parent) : QDialog(parent)
{
    // A shortcut, so that F1 acts wherever the focus is in the dialog.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &DialogBase::ShowHelp);
}

bool DialogBase::ShowHelp()
{
    for (QAbstractButton *button : findChildren<QAbstractButton *>(QStringLiteral("btnHelp"))) {
        if (button->window() == this && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    for (QAction *item : findChildren<QAction *>(QStringLiteral("tbiHelp"))) {
        const auto *owner = qobject_cast<QWidget *>(item->parent());
        if (owner && owner->window() == this && item->isEnabled()) {
            item->trigger();
            return true;
        }
    }
    return ShowHelpPage();
}

DialogBase::~DialogBase()
{
    if (m_escArmed)
        qApp->removeEventFilter(this);
    if (m_placement)
        m_placement->FormDestroy();
}

FormPlacement *DialogBase::UsePlacement(const QString &keyPath, const QString &section)
{
    if (!m_placement)
        m_placement = new FormPlacement(this);
    m_placement->SetUseRegistry(true);
    m_placement->SetIniFileName(keyPath);
    m_placement->SetIniSection(section);
    return m_placement;
}

bool DialogBase::FormCloseQuery(int result)
{
    Q_UNUSED(result)
    return true;
}

void DialogBase::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    const bool allowed = FormCloseQuery(result);
    m_closing = false;
    if (!allowed)
        return;
    m_modalResult = result;
    if (m_placement)
        m_placement->FormCloseQuery();
    QDialog::done(result);
}

namespace {

// The frame the window manager draws around a shown window; none while it is
// not known.
QMargins FrameOf(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

void DialogBase::Centre()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && (!owner->isVisible() || owner->isMinimized()))
        owner = nullptr;
    const QScreen *screen = owner ? owner->screen() : this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint middle = owner ? owner->mapToGlobal(QPoint(owner->width() / 2, owner->height() / 2))
                                : area.topLeft() + QPoint(area.width() / 2, area.height() / 2);
    QRect place(middle - QPoint(width() / 2, height() / 2), size());
    // On the screen with its frame (its own, or its owner's while its own is
    // not known yet), the top left corner first when it does not fit.
    if (area.isValid()) {
        QMargins frame = FrameOf(this);
        if (frame.isNull() && owner)
            frame = FrameOf(owner);
        const QRect inner = area.marginsRemoved(frame);
        place.moveRight(qMin(place.right(), inner.right()));
        place.moveBottom(qMin(place.bottom(), inner.bottom()));
        place.moveLeft(qMax(place.left(), inner.left()));
        place.moveTop(qMax(place.top(), inner.top()));
    }
    setGeometry(place);
}

void DialogBase::accept() { done(mrOK); }

void DialogBase::reject() { done(mrCancel); }

void DialogBase::showEvent(QShowEvent *event)
{
    m_modalResult = mrNone;
    // Qt centres a dialog that was not placed at every opening, but takes the
    // place it works out as the window's own area while the window manager's
    // frame is unknown (the first opening) and as the frame's once it is
    // known: from the second opening on the dialog would stand a title bar
    // lower. The dialog is centred here instead, as its own area every time;
    // it still counts as not placed, so it is centred again at the next
    // opening. (A dialog with a stored place was placed before this.)
    const bool centre = !event->spontaneous() && !testAttribute(Qt::WA_Moved) && !isMaximized() && !isFullScreen();
    if (centre)
        Centre();
    QDialog::showEvent(event);
    if (centre)
        setAttribute(Qt::WA_Moved, false);
}

void DialogBase::closeEvent(QCloseEvent *event)
{
    // The window's close button: the same road as Cancel. A refused close
    // query keeps the window.
    if (isVisible()) {
        reject();
        if (isVisible())
            event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    // Esc acts when it is released; its press, when no control took it for
    // itself, only arms the release.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!m_escArmed) {
            m_escArmed = true;
            // Some controls (line edits) take every Esc release for themselves,
            // so the release is watched before it reaches them.
            qApp->installEventFilter(this);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DialogBase::eventFilter(QObject *watched, QEvent *event)
{
    if (m_escArmed && event->type() == QEvent::KeyRelease && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            keyReleaseEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogBase::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() &&
        m_escArmed) {
        event->accept();
        m_escArmed = false;
        qApp->removeEventFilter(this);
        // A cancel button closes with its own result (No, Cancel ...).
        for (GlyphButton *button : findChildren<GlyphButton *>()) {
            if (button->Cancel() && button->isVisible() && button->isEnabled() && button->window() == this) {
                button->click();
                return;
            }
        }
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
