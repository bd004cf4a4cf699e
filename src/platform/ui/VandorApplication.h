#pragma once
#include <QApplication>
#include <exception>
#include <functional>
#include <thread>

// The application object. Its notify() is the program's exception handler: an
// exception that escapes an event handler is logged and shown, never let
// through the event loop.
class VandorApplication : public QApplication {
    Q_OBJECT
public:
    // Receives the escaped exception; nullptr when it was not a std::exception.
    using ExceptionHandler = std::function<void(const std::exception *)>;

    VandorApplication(int &argc, char **argv);
    ~VandorApplication() override;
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
    // Reads the system's fonts on a thread of its own, so that the first
    // widget that measures a text does not wait for them while the start does
    // work without fonts. The application object waits for the thread when it
    // ends.
    void ReadFontsInBackground();
    // From Window's first showing until it has painted once: Qt's global
    // thread pool keeps at most two threads, then it has its count back (also
    // when Window goes before it painted); and Window's buffer is sized and
    // its pages written on a thread of their own while the window is laid
    // out, so that its first paint does not take a page fault for each of
    // them (on X11 and offscreen; elsewhere the buffer is left as it comes).
    // Window's events that could paint, resize or free the buffer wait for
    // that thread first.
    static void PrepareFirstPaint(QWidget *window);

private:
    std::thread m_fontReader;
};
