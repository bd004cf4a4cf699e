#pragma once
// Driving a modal dialog that a command opens: the test arms the action
// before the command and the action runs as soon as the dialog shows.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

// Runs Act on the modal dialog of type D as soon as it shows (the event loop
// may run a few times before it does). Act must close it. A dialog that does
// not show within a minute (twelve thousand ticks of 5 ms, longer on a loaded
// machine) fails the test: the bound catches a dialog that never comes, not
// one that a busy machine shows late.
template <class D> void WhenShown(std::function<void(D &)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 12000)
            return;
        timer->stop();
        timer->deleteLater();
        auto *dialog = qobject_cast<D *>(modal);
        if (!dialog) {
            ADD_FAILURE() << "no dialog showed";
            if (modal)
                modal->close();
            return;
        }
        act(*dialog);
    });
    timer->start();
}

// The same for an action that takes the dialog by pointer.
template <class D> void WhenShown(std::function<void(D *)> act)
{
    WhenShown<D>(std::function<void(D &)>([act](D &dialog) { act(&dialog); }));
}
