#pragma once
#include <QApplication>

// The application object. Its notify() is the program's exception handler: an
// exception that escapes an event handler is logged and shown, never let
// through the event loop.
class VandorApplication : public QApplication {
    Q_OBJECT
public:
    VandorApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // What notify() does with an escaped exception (exposed for tests).
    static void HandleException(const std::exception *e);
};
