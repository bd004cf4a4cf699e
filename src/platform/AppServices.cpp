/*
 * Holds the process-wide AppServices pointer, which starts at a built-in default.
 * setInstance(nullptr) returns to that default, so instance() has an object to dereference after
 * each call.
 */
#include "platform/AppServices.h"
#include "platform/Folders.h"

namespace {
class DefaultAppServices : public AppServices {
public:
    void AddToDebugLog(const QString &, const QString &) override {}
    QString SettingsFolder(const QString &fileName) const override
    {
        return Folders::GetUserAppDataFolder() + fileName;
    }
};

DefaultAppServices g_default;
AppServices *g_current = &g_default;
}

AppServices &AppServices::instance() { return *g_current; }

void AppServices::setInstance(AppServices *services) { g_current = services ? services : &g_default; }
