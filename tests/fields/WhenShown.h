#pragma once
// Acts on a dialog of the fields once its modal loop runs.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

template <typename T> void WhenShown(const std::function<void(T *)> &act)
{
    QTimer::singleShot(0, [act] {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}
