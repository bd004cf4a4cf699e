#include "platform/VandorApplication.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"

VandorApplication::VandorApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VandorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(&e);
    } catch (...) {
        HandleException(nullptr);
    }
    return false;
}

void VandorApplication::HandleException(const std::exception *e)
{
    QString text;
    if (auto v = dynamic_cast<const EVandorError *>(e))
        text = v->message();
    else if (e)
        text = QString::fromUtf8(e->what());
    else
        text = QStringLiteral("Unknown error");
    LogError(QStringLiteral("ApplicationException"), text);
    ShowError(text);
}
