#pragma once
// Acts on a modal dialog once it is open: the code that opens it may wait in
// event loops of its own first, so the dialog is looked for until it appears.
#include <QApplication>
#include <QTimer>
#include <functional>

template <typename T> void WhenModal(QObject *context, const std::function<void(T *)> &act)
{
    auto *timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}
