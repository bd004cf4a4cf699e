#include "platform/ProgramServices.h"

ProgramServices &Services()
{
    static ProgramServices services{};
    return services;
}
