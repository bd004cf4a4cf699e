#pragma once
#include <QHash>
#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

// The keys whose press one window received and whose release has not come
// yet, so that the window acts only on the release of a key pressed in it.
//
// A message box or dialog acts on a key's press (Enter answers it, Esc
// cancels it) and closes at once; the release of that key then goes to the
// control that has the focus after it, in the window behind. A window whose
// controls act on key releases (a grid opening its row on Enter) drops such a
// release instead of acting on a key the user pressed for the box.
//
// The window's application-wide event filter hands it every event it sees.
// A release passed up from a control to its parents is judged once, where
// it was first delivered. Deactivating the window forgets the held keys: a
// press whose release goes to another window never matches a later release.
//
// A release acts with the modifiers held when its key went down: a user who
// lets go of Ctrl a moment before the A of Ctrl+A (and X11 may report the
// keys in that order even when they were let go of together) pressed Ctrl+A,
// not A. The window's filter gives a release of its own press those
// modifiers before anything else sees it.
class WindowKeyPresses {
public:
    explicit WindowKeyPresses(QWidget *window) : m_window(window) {}

    // True for a key release to a widget of the window whose press the window
    // did not receive: the filter drops it. A release that is not dropped
    // carries from here on the modifiers of its press.
    bool IsStrayRelease(const QObject *watched, QEvent *event);

    // A toolbar too narrow for its items shows them over the window when its
    // arrow is clicked, without taking the keyboard as a menu does. Esc
    // pressed in the window then closes that toolbar and nothing else: true
    // for that press, which the filter drops; its release, a key the window
    // did not receive, is dropped by IsStrayRelease.
    bool ClosesOpenedToolBar(const QObject *watched, const QEvent *event);

private:
    bool InWindow(const QObject *watched) const;

    QPointer<QWidget> m_window;
    // The keys held down, with the modifiers held at each one's press.
    QHash<int, Qt::KeyboardModifiers> m_pressed;
    // The release last judged: where it was delivered, its key and the verdict.
    QPointer<QWidget> m_releaseTarget;
    int m_releaseKey = 0;
    bool m_releaseStray = false;
    Qt::KeyboardModifiers m_releaseModifiers;
};
