#pragma once
// Answering a message box with a key, as a keyboard does. The press goes to
// the widget that has the box's focus, or to its default button while the
// box's activation has not moved the focus into it yet. A press that the box
// could not act on yet (on a loaded machine the box may be shown before it is
// active) is made again; a box that still stands after the bound is closed
// and the test fails with what it saw, so a key that went nowhere never
// leaves the run waiting in the box's event loop.
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <gtest/gtest.h>

inline void PressKeyInBox(QMessageBox &box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                          int boundMs = 60000)
{
    const QPointer<QMessageBox> guarded(&box);
    const auto press = [guarded, key, modifiers] {
        QWidget *focused = QApplication::focusWidget();
        QWidget *target = nullptr;
        if (focused && guarded->isAncestorOf(focused))
            target = focused;
        else if (QPushButton *button = guarded->defaultButton())
            target = button;
        else
            target = guarded.data();
        QTest::keyPress(target, key, modifiers);
    };
    press();
    if (!guarded || !guarded->isVisible())
        return;
    // The timer belongs to the box and goes with it.
    auto *again = new QTimer(guarded.data());
    again->setInterval(200);
    const auto deadline = std::make_shared<QDeadlineTimer>(boundMs);
    QObject::connect(again, &QTimer::timeout, guarded.data(), [guarded, again, deadline, press, key] {
        if (!guarded->isVisible()) {
            again->stop();
            return;
        }
        if (!deadline->hasExpired()) {
            press();
            return;
        }
        again->stop();
        QWidget *focused = QApplication::focusWidget();
        ADD_FAILURE() << "the box \"" << guarded->text().toStdString() << "\" did not close on the key "
                      << QKeySequence(key).toString().toStdString() << "; the focus was on "
                      << (focused ? focused->metaObject()->className() : "nothing")
                      << (QApplication::activeWindow() == guarded.data() ? ", the box active"
                                                                         : ", the box not active");
        guarded->reject();
    });
    again->start();
}
