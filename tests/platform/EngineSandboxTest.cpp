#include "platform/EngineSandbox.h"
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Keeps the variable as the test found it (the test main sets it).
class SandboxVariable {
public:
    SandboxVariable() : m_had(qEnvironmentVariableIsSet(kName)), m_value(qgetenv(kName)) {}
    ~SandboxVariable()
    {
        if (m_had)
            qputenv(kName, m_value);
        else
            qunsetenv(kName);
    }
    static constexpr const char *kName = "QTWEBENGINE_DISABLE_SANDBOX";

private:
    bool m_had;
    QByteArray m_value;
};

} // namespace

TEST(EngineSandboxTest, RootTurnsTheSandboxOffAndSaysSoOthersLeaveItAlone)
{
    SandboxVariable keep;

    qunsetenv(SandboxVariable::kName);
    EXPECT_TRUE(EngineSandbox::DisableForRoot(1000).isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet(SandboxVariable::kName));

    const QString note = EngineSandbox::DisableForRoot(0);
    EXPECT_EQ(qgetenv(SandboxVariable::kName), QByteArray("1"));
    EXPECT_TRUE(note.contains(QStringLiteral("root"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("sandbox is disabled"))) << note.toStdString();

    // Already set by the user: still reported, left as it was.
    EXPECT_FALSE(EngineSandbox::DisableForRoot(0).isEmpty());
    EXPECT_EQ(qgetenv(SandboxVariable::kName), QByteArray("1"));
}
