#include "platform/Errors.h"
#include "platform/AppServices.h"

void LogError(const QString &routine, const QString &message)
{
    AppServices::instance().AddToDebugLog(QStringLiteral("ERROR: ") + message, routine);
}

void LogError(const QString &routine, const std::exception &e)
{
    if (auto v = dynamic_cast<const EVandorError *>(&e))
        LogError(routine, v->message());
    else
        LogError(routine, QString::fromUtf8(e.what()));
}
