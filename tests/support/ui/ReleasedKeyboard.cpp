// Every test starts with no key held.
//
// QTest sends the release of a modifier with the modifier still set in the
// event (as X11 reports it), and the application takes its modifier state from
// the last key event it saw: after QTest::keyClick(w, Qt::Key_C,
// Qt::ControlModifier) QGuiApplication::keyboardModifiers() says Ctrl is held
// until the next key event. A later test in the same program then clicks with
// Ctrl down: a grid's setCurrentIndex() toggles instead of selecting.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ReleasedKeyboard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (!qApp || QGuiApplication::keyboardModifiers() == Qt::NoModifier)
            return;
        // A key release without modifiers, to a widget of its own that
        // nothing else sees, sets the application's state back.
        QWidget receiver;
        QTest::keyRelease(&receiver, Qt::Key_Control, Qt::NoModifier);
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleasedKeyboard);
    return true;
}();

} // namespace
