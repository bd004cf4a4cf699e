/*
 * Waits in a nested event loop until a condition holds. The slot points at the innermost wait's
 * loop and silence timer, through which handlers quit, restart or pause it.
 */
#include "platform/NestedWait.h"
#include <QEventLoop>
#include <QTimer>

namespace {
const int kPollMs = 50;
}

void NestedWaitSlot::Quit()
{
    if (Loop)
        Loop->quit();
}

void NestedWaitSlot::Heard()
{
    if (Silence)
        Silence->start();
}

void NestedWaitSlot::Pause()
{
    if (Silence)
        Silence->stop();
}

void RunNestedWait(NestedWaitSlot &Slot, int TimeoutMs, const std::function<bool()> &Finished,
                   const std::function<void()> &OnSilence, const std::function<void()> &Poll)
{
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(qMax(1, TimeoutMs));
    QObject::connect(&silence, &QTimer::timeout, &silence, OnSilence);
    QTimer poll;
    if (Poll) {
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, &poll, Poll);
        poll.start();
    }
    // Waits can nest on one slot: the inner one must restore the outer's pointers before its own
    // locals die.
    const NestedWaitSlot outer = Slot;
    Slot.Loop = &loop;
    Slot.Silence = &silence;
    silence.start();
    // Quitting the loop only rechecks Finished; while that is false, waiting resumes.
    while (!Finished())
        loop.exec();
    Slot = outer;
}
