#include "platform/ProgramServices.h"
#include "shell/ui/ProgramComposition.h"
#include <gtest/gtest.h>

// The struct holds nothing but service pointers, so its size tells how many
// services there are.
constexpr int kServiceCount = int(sizeof(ProgramServices) / sizeof(void *));

TEST(ProgramCompositionTest, TheProgramsCompositionSetsEveryService)
{
    // The test main installed the program's own composition.
    EXPECT_EQ(MissingServices(Services()), QStringList());
    EXPECT_EQ(StartRefusal(Services()), QString());

    ProgramServices fresh;
    ProgramComposition composition;
    composition.Install(fresh);
    EXPECT_EQ(MissingServices(fresh), QStringList());
}

TEST(ProgramCompositionTest, EveryServiceHasANameAndAMissingOneRefusesTheStart)
{
    ProgramServices none;
    QStringList names = MissingServices(none);
    EXPECT_EQ(names.size(), kServiceCount) << "a service is not named in MissingServices";
    EXPECT_EQ(names.removeDuplicates(), 0);

    // Take each service out of a full composition in turn: the start is refused
    // naming that one service.
    for (int i = 0; i < kServiceCount; ++i) {
        ProgramServices services;
        ProgramComposition composition;
        composition.Install(services);
        void **slots = reinterpret_cast<void **>(&services);
        slots[i] = nullptr;
        EXPECT_EQ(MissingServices(services), QStringList{names.at(i)});
        const QString refusal = StartRefusal(services);
        EXPECT_TRUE(refusal.contains(names.at(i))) << refusal.toStdString();
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Vandor Relay cannot start"))) << refusal.toStdString();
    }
}
