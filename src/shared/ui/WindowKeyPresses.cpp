#include "shared/ui/WindowKeyPresses.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

bool WindowKeyPresses::InWindow(const QObject *watched) const
{
    return m_window && watched && watched->isWidgetType() && static_cast<const QWidget *>(watched)->window() == m_window;
}

bool WindowKeyPresses::IsStrayRelease(const QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // Any key pressed, in this window or another (also one a shortcut
        // takes), ends the passing up of the release judged before.
        m_releaseTarget = nullptr;
        if (event->type() == QEvent::KeyPress && InWindow(watched)) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            // An auto-repeated press keeps the modifiers of the first one.
            if (!key->isAutoRepeat() || !m_pressed.contains(key->key()))
                m_pressed.insert(key->key(), key->modifiers());
        }
        return false;
    case QEvent::WindowDeactivate:
        if (watched == m_window)
            m_pressed.clear();
        return false;
    case QEvent::KeyRelease: {
        if (!InWindow(watched))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *target = const_cast<QWidget *>(static_cast<const QWidget *>(watched));
        // The same release again (a filter of the widget itself) or on its way
        // up from the control it was sent to.
        if (m_releaseTarget && key->key() == m_releaseKey &&
            (target == m_releaseTarget || target->isAncestorOf(m_releaseTarget))) {
            if (!m_releaseStray)
                key->setModifiers(m_releaseModifiers);
            return m_releaseStray;
        }
        const auto pressed = m_pressed.constFind(key->key());
        const bool own = pressed != m_pressed.cend();
        if (own) {
            m_releaseModifiers = *pressed;
            if (!key->isAutoRepeat())
                m_pressed.erase(pressed);
            key->setModifiers(m_releaseModifiers);
        }
        m_releaseTarget = target;
        m_releaseKey = key->key();
        m_releaseStray = !own;
        return m_releaseStray;
    }
    default:
        return false;
    }
}

bool WindowKeyPresses::ClosesOpenedToolBar(const QObject *watched, const QEvent *event)
{
    if (event->type() != QEvent::KeyPress || static_cast<const QKeyEvent *>(event)->key() != Qt::Key_Escape ||
        !InWindow(watched))
        return false;
    bool closed = false;
    for (QToolBar *bar : m_window->findChildren<QToolBar *>()) {
        // The toolbar's own arrow, checked while the toolbar shows its items.
        auto *arrow = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
        if (arrow && arrow->isVisible() && arrow->isChecked()) {
            arrow->click();
            closed = true;
        }
    }
    return closed;
}
