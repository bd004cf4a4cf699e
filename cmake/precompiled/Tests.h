// Headers that most test files include, compiled once and shared by every
// test program.
#include "Windows.h"
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
