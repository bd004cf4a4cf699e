#pragma once
#include <QApplication>
#include <exception>
#include <functional>

// The application object. Its notify() is the program's exception handler: an
// exception that escapes an event handler is logged and shown, never let
// through the event loop.
class VandorApplication : public QApplication {
    Q_OBJECT
public:
    // Receives the escaped exception; nullptr when it was not a std::exception.
    using ExceptionHandler = std::function<void(const std::exception *)>;

    VandorApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // What notify() does with an escaped exception (exposed for tests): the
    // installed handler when there is one, else the default below.
    static void HandleException(const std::exception *e);
    // The default: debug log "ERROR: " + message under "AppException", then
    // the message in an error box through the Prompter.
    static void DefaultHandleException(const std::exception *e);
    // The main window installs its own handler; an empty one restores the default.
    static void SetExceptionHandler(ExceptionHandler handler);
    // The text shown for an escaped exception.
    static QString ExceptionMessage(const std::exception *e);
};
