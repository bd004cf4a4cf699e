#pragma once
#include <QString>

// The HTML engine's process sandbox cannot run for the root user: the engine
// then refuses to start ("Running as root without --no-sandbox is not
// supported") and the program would end without a window. Started as root,
// the program turns the sandbox off itself before the engine starts.
namespace EngineSandbox {

// Whether the sandbox must be turned off for a process with the effective
// user id EffectiveUserId.
bool MustDisable(unsigned EffectiveUserId);

// Turns the sandbox off (QTWEBENGINE_DISABLE_SANDBOX) when MustDisable holds
// for EffectiveUserId. Call it before the engine is first used. Returns the
// debug-log line that says so, or an empty text when nothing was changed.
QString DisableForRoot(unsigned EffectiveUserId);

// The same for the running process.
QString DisableForRoot();

} // namespace EngineSandbox
