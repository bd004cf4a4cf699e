#include "TestUtil.h"
#include "platform/Text.h"

TEST(Smoke, UpperCaseIsAscii) { EXPECT_EQ(UpperCase(QStringLiteral("abc\u00e9")), QStringLiteral("ABC\u00e9")); }
