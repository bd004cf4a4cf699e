#include "platform/Errors.h"
#include "platform/AppServices.h"
#include "platform/ProgramServices.h"

QString ErrorText(const std::exception &e)
{
    if (auto v = dynamic_cast<const EVandorError *>(&e))
        return v->message();
    return QString::fromUtf8(e.what());
}

void Log(const Routine &routine, const QString &text)
{
    // Before the program's services are set up, and after they are gone (an
    // object destroyed late), there is no debug log to write to.
    if (AppServices *app = Services().appServices)
        app->AddToDebugLog(text, routine.name());
}

void LogError(const Routine &routine, const QString &message)
{
    Log(routine, QStringLiteral("ERROR: ") + message);
}

void LogError(const Routine &routine, const std::exception &e)
{
    LogError(routine, ErrorText(e));
}
