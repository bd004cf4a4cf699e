#pragma once
// The nested wait of the protocol clients: a call that must look synchronous
// runs a local event loop until its reply is in, so that timers, repaints and
// Cancel go on while it waits.
#include <functional>

class QEventLoop;
class QTimer;

// The wait of a client that runs now (none outside a wait): the client's
// socket handlers end it when a reply is complete and restart its silence
// timer on every byte that comes in.
struct NestedWaitSlot {
    QEventLoop *Loop = nullptr;
    QTimer *Silence = nullptr;
    // Ends the wait that runs, if any, so that it checks whether it is done.
    void Quit();
    // Something came in: the silence starts again.
    void Heard();
    // The silence stops counting (while the user answers a question); Heard
    // starts it again.
    void Pause();
};

// Waits until Finished() holds. A silence of TimeoutMs runs OnSilence, which
// must end the wait (by failing the session); Poll, when given, runs every
// 50 ms (a cancel request). The slot names this wait while it runs and the
// outer one again afterwards.
void RunNestedWait(NestedWaitSlot &Slot, int TimeoutMs, const std::function<bool()> &Finished,
                   const std::function<void()> &OnSilence, const std::function<void()> &Poll = {});
