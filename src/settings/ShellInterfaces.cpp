#include "settings/ShellInterfaces.h"
#include "platform/Prompter.h"

namespace {
}
