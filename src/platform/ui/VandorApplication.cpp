#include "platform/ui/VandorApplication.h"
#include "platform/ui/ApplicationStyle.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/ui/LineEditStart.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace {
VandorApplication::ExceptionHandler &installedHandler()
{
    static VandorApplication::ExceptionHandler handler;
    return handler;
}
}

// OpenGL is not brought up with the application object: the main window
// paints without it, and the HTML engine's loader makes the context it shares
// with the windows when the engine is first needed (HtmlEngineLoader).
VandorApplication::VandorApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The program's name, which a message box without a caption shows. No
    // display name is set: Qt would append it to every window title that
    // does not end with it ("Vandor Relay - Inbox — Vandor Relay"), and the
    // captions already name the program where they should.
    setApplicationName(QStringLiteral("Vandor Relay"));
    ApplicationStyle::Install();
}

bool VandorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // One-line boxes show the starts of the values the program gives
        // them: a line edit or window the program shows (not one the window
        // system shows again after a restore) once the window's own show
        // handling has filled it, and a box shown already when its text is set
        // (seen from its signals, or, where the code setting it holds them
        // back, when the box is next drawn).
        QPointer<QWidget> shown;
        if (event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType())
            shown = static_cast<QWidget *>(receiver);
        else if (auto *edit = event->type() == QEvent::Polish ? qobject_cast<QLineEdit *>(receiver) : nullptr)
            ShowProgramTextsFromStart(edit);
        else if (auto *drawn = event->type() == QEvent::Paint ? qobject_cast<QLineEdit *>(receiver) : nullptr)
            ShowNewProgramTextFromStart(drawn);
        else if (auto *left = event->type() == QEvent::FocusOut ? qobject_cast<QLineEdit *>(receiver) : nullptr)
            NoteUsersLineEdit(left);
        const bool handled = QApplication::notify(receiver, event);
        if (shown)
            ShowLineEditsFromStart(shown);
        return handled;
    } catch (const std::exception &e) {
        HandleException(&e);
    } catch (...) {
        HandleException(nullptr);
    }
    return false;
}

QString VandorApplication::ExceptionMessage(const std::exception *e)
{
    if (e)
        return ErrorText(*e);
    return QStringLiteral("Unknown error");
}

void VandorApplication::HandleException(const std::exception *e)
{
    // A handler that fails itself must not take the event loop down.
    const ExceptionHandler handler = installedHandler();
    if (handler) {
        try {
            handler(e);
            return;
        } catch (...) {
            // The default handler below still logs and shows the original error.
        }
    }
    try {
        DefaultHandleException(e);
    } catch (...) {
        // The last resort failed: nothing is left to report through, and the event loop must go on.
    }
}

void VandorApplication::DefaultHandleException(const std::exception *e)
{
    const QString text = ExceptionMessage(e);
    LogError(Routine("AppException"), text);
    ShowError(text);
}

void VandorApplication::SetExceptionHandler(ExceptionHandler handler) { installedHandler() = std::move(handler); }
