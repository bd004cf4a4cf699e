#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Writes bytes as the whole of the file at path, its folder made first; a
// file that cannot be written fails the test. True when it was written.
inline bool WriteTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    EXPECT_TRUE(written) << "cannot write " << path.toStdString();
    return written;
}
