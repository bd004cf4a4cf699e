#pragma once
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Path of a fixture under tests/fixtures.
inline QString TestDataPath(const QString &relative)
{
    return QStringLiteral(VR_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}
