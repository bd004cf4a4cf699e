#include "platform/EngineSandbox.h"
#include <QByteArray>
#include <unistd.h>

namespace EngineSandbox {

namespace {
const char kVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
}

bool MustDisable(unsigned EffectiveUserId) { return EffectiveUserId == 0; }

QString DisableForRoot(unsigned EffectiveUserId)
{
    if (!MustDisable(EffectiveUserId))
        return QString();
    if (qgetenv(kVariable) == "1")
        return QStringLiteral("Running as root: the HTML engine's sandbox is disabled (%1=1 was already set)")
            .arg(QLatin1String(kVariable));
    qputenv(kVariable, "1");
    return QStringLiteral("Running as root: the HTML engine's sandbox is disabled (%1=1)").arg(QLatin1String(kVariable));
}

QString DisableForRoot() { return DisableForRoot(static_cast<unsigned>(geteuid())); }

} // namespace EngineSandbox
