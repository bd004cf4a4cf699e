#include "shell/SingleInstance.h"
#include <QCoreApplication>
#include <QLocalServer>
#include <atomic>
#include <thread>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
QString TestServerName() { return QStringLiteral("vr-test-%1").arg(QCoreApplication::applicationPid()); }
} // namespace

TEST(SingleInstanceTest, ASecondStartHandsItsParametersToTheRunningCopy)
{
    OneInstance running(TestServerName());
    ASSERT_TRUE(running.Listen());
    QSignalSpy started(&running, &OneInstance::InstanceStarted);

    // The second start waits for the running copy's answer; it runs on a
    // thread of its own here, so that this one keeps its event loop turning
    // as the running copy does.
    std::atomic<int> handed{-1};
    std::thread second([&handed] {
        handed = OneInstance::HandOver(TestServerName(),
                                        {QStringLiteral("C:\\data\\list.CSV"), QStringLiteral("/TRAY")}, 5000)
                     ? 1
                     : 0;
    });
    while (handed < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first().toStringList(),
              (QStringList{QStringLiteral("C:\\data\\list.CSV"), QStringLiteral("/TRAY")}));
}

TEST(SingleInstanceTest, NobodyListeningMeansRunAloneAndAStaleNameIsTakenOver)
{
    const QString name = TestServerName() + QStringLiteral("-alone");
    EXPECT_FALSE(OneInstance::HandOver(name, {QStringLiteral("/C")}, 500));
    OneInstance first(name);
    ASSERT_TRUE(first.Listen());
    // A second copy in the same name while the first listens is refused.
    OneInstance second(name);
    EXPECT_FALSE(second.Listen());
}

TEST(SingleInstanceTest, NewSwitchAndTheFiveSecondRule)
{
    EXPECT_TRUE(OneInstance::IgnoreInstance({QStringLiteral("x.csv"), QStringLiteral("a"), QStringLiteral("/new")}));
    EXPECT_FALSE(OneInstance::IgnoreInstance(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("/NEW")}));
    EXPECT_FALSE(OneInstance::IgnoreInstance({}));

    InstanceStartGate gate;
    EXPECT_TRUE(gate.Accept(100000));
    EXPECT_FALSE(gate.Accept(104999));
    EXPECT_TRUE(gate.Accept(105000));
    EXPECT_FALSE(gate.Accept(105001));
    // Near the top of the counter the window wraps round.
    InstanceStartGate wrap;
    EXPECT_TRUE(wrap.Accept(0xFFFFF000u));
    EXPECT_FALSE(wrap.Accept(100));
    EXPECT_TRUE(wrap.Accept(0xFFFFF000u + 5000u));
    // A counter that went backwards does not block starts.
    InstanceStartGate back;
    EXPECT_TRUE(back.Accept(900000));
    EXPECT_TRUE(back.Accept(1000));
}

TEST(SingleInstanceTest, WhatTheRunningCopyDoesWithParameters)
{
    const struct {
        const char *p1, *p2, *p3;
        bool closeToTray, inTray;
        ParamAction action;
    } cases[] = {
        {"/c", "", "", false, false, ParamAction::ProcessMessages},
        {"list.csv", "", "", false, false, ParamAction::OpenFile},
        {"LIST.Xls", "", "", true, true, ParamAction::OpenFile},
        {"notes.txt", "", "", false, false, ParamAction::None},
        {"/TRAY", "", "", false, false, ParamAction::None},          // tray switch without close-to-tray
        {"/TRAY", "", "", true, true, ParamAction::None},            // already in the tray
        {"list.csv", "x", "/tray", true, false, ParamAction::ToTray},// third parameter counts
        {"list.csv", "", "", true, false, ParamAction::OpenFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParamsAction(QString::fromLatin1(c.p1), QString::fromLatin1(c.p2), QString::fromLatin1(c.p3),
                               c.closeToTray, c.inTray),
                  c.action)
            << c.p1 << " " << c.p2 << " " << c.p3;
}
