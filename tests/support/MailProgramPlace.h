#pragma once
// The user's mail programs as a test wants them, for the life of the object:
// none set up (an empty private home), or the fixture home where Thunderbird
// and Evolution hold four accounts. The account routines read these places
// instead of the machine's home; the places before come back at the end.

#include "TestUtil.h"
#include "mail/MailProgramAccounts.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

class MailProgramPlace {
public:
    explicit MailProgramPlace(bool WithAccounts = false) : previous(current())
    {
        EXPECT_TRUE(dir.isValid());
        SetAccounts(WithAccounts);
        current() = &places;
        SetMailProgramPlaces(&places);
    }
    ~MailProgramPlace()
    {
        current() = previous;
        SetMailProgramPlaces(previous);
    }
    MailProgramPlace(const MailProgramPlace &) = delete;
    MailProgramPlace &operator=(const MailProgramPlace &) = delete;

    // From now on the fixture home's accounts, or none.
    void SetAccounts(bool WithAccounts)
    {
        places = WithAccounts ? FixtureAccounts() : MailProgramPlaces();
        if (!WithAccounts)
            places.Home = dir.path() + QStringLiteral("/home");
    }

    // The fixture home with Thunderbird and Evolution set up.
    static MailProgramPlaces FixtureAccounts()
    {
        MailProgramPlaces p;
        p.Home = TestDataPath(QStringLiteral("mail/mailprograms/home"));
        p.ConfigHome = p.Home + QStringLiteral("/.config");
        return p;
    }

private:
    // The places the innermost live object set (nullptr: the machine's).
    static const MailProgramPlaces *&current()
    {
        static const MailProgramPlaces *places = nullptr;
        return places;
    }

    QTemporaryDir dir;
    MailProgramPlaces places;
    const MailProgramPlaces *previous;
};
