#pragma once
#include "TestUtil.h"
#include "KeptScreenshot.h"
#include "platform/RegistryStore.h"
#include "RecordingControlDesktop.h"
#include "ScopedService.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>

// User input as a window receives it (the test library is not linked).
namespace Input {
inline void mousePress(QWidget *w, Qt::MouseButton b = Qt::LeftButton, QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QMouseEvent e(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void mouseRelease(QWidget *w, Qt::MouseButton b = Qt::LeftButton, QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QMouseEvent e(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void mouseClick(QWidget *w, Qt::MouseButton b = Qt::LeftButton, QPoint pos = QPoint(-1, -1))
{
    mousePress(w, b, pos);
    mouseRelease(w, b, pos);
}
inline void keyPress(QWidget *w, int key, const QString &text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &e);
}
inline void keyRelease(QWidget *w, int key, const QString &text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyRelease, key, m, text);
    QApplication::sendEvent(w, &e);
}
inline void keyClick(QWidget *w, int key, const QString &text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
{
    keyPress(w, key, text, m);
    keyRelease(w, key, text, m);
}
// Types Text character by character.
inline void keyClicks(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == QLatin1Char('\n'))
            key = Qt::Key_Return;
        keyClick(w, key, QString(c));
    }
}
}

// What a widget shows, kept as <name>.png for a look (KeepScreenshot).
inline QImage Render(QWidget *w, const QString &name)
{
    const QImage image = w->grab().toImage();
    KeepScreenshot(image, name);
    return image;
}

// Runs Action once the next modal dialog is showing (while exec() waits).
inline void WhenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// A registry store of its own and a recording desktop for each test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::SetFolder(m_dir.path() + QStringLiteral("/")); }
    void TearDown() override { RegistryStore::SetFolder(QString()); }
    RecordingControlDesktop desktop;
    ScopedService<ControlDesktop> installedDesktop{&ProgramServices::controlDesktop, &desktop};
    QString TempPath(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
};
