#include "platform/ProgramServices.h"
#include "shell/ui/ProgramComposition.h"
#include <gtest/gtest.h>

namespace {

// The struct holds nothing but service pointers: its slots, in order.
constexpr int kServiceCount = int(sizeof(ProgramServices) / sizeof(void *));

int SetServices(const ProgramServices &services)
{
    const auto *slots = reinterpret_cast<void *const *>(&services);
    int set = 0;
    for (int i = 0; i < kServiceCount; ++i)
        set += slots[i] != nullptr;
    return set;
}

} // namespace

// A service left out of the composition does not compile (the ctest entry
// services_named_at_compile_time); these check what it sets at run time.
TEST(ProgramCompositionTest, TheCompositionSetsEveryServiceUntilItEnds)
{
    // The test main installed the program's own composition.
    EXPECT_EQ(SetServices(Services()), kServiceCount);

    ProgramServices services{};
    EXPECT_EQ(SetServices(services), 0);
    {
        ProgramComposition composition;
        composition.Install(services);
        EXPECT_EQ(SetServices(services), kServiceCount);
    }
    EXPECT_EQ(SetServices(services), 0);
}
