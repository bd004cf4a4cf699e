#pragma once
// The title a window manager receives for a window. Qt hands the platform
// the window's title with the application's display name appended, " — "
// between, unless the title already ends with it; without a display name set
// the title goes as it is (an empty one as the application's name). This is
// what Qt's X11 platform does with every title; the offscreen platform of the
// tests shows nothing, so the rule is applied here.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

// Whether the application has a display name of its own: without one the
// display name follows the application's name.
inline bool HasOwnDisplayName()
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QStringLiteral(" (probe)"));
    const bool own = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    return own;
}

inline QString WindowManagerTitle(const QWidget *window)
{
    QString title = window->window()->windowTitle();
    title.replace(QStringLiteral("[*]"), QString());
    if (HasOwnDisplayName()) {
        const QString display = QGuiApplication::applicationDisplayName();
        if (!title.endsWith(display))
            return title.isEmpty() ? display : title + QStringLiteral(" \u2014 ") + display;
    }
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}
