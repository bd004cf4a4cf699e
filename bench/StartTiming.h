#pragma once
// What bench_start's children report: the monotonic clock when their window
// has painted and when they were asked to end, the shared objects they have
// loaded and the size their window painted at. Qt Core and Gui alone, so that
// the bare window links nothing else.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <link.h>

inline double MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline int LoadedObjects()
{
    int count = 0;
    dl_iterate_phdr([](dl_phdr_info *, size_t, void *data) { return ++*static_cast<int *>(data), 0; }, &count);
    return count;
}

// Notes the first paint of a window once that paint has been handled, and
// ends the event loop.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window) { window->installEventFilter(this); }
    double at = 0;
    int objects = 0;
    QSize size;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at == 0) {
            at = -1;
            size = static_cast<QWidget *>(watched)->size();
            QTimer::singleShot(0, this, [this] {
                at = MonotonicMs();
                objects = LoadedObjects();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

// The line the driver reads: painted at, exit asked at, shared objects, the
// window's width and height.
inline void ReportStart(double Shown, double ExitAsked, int Objects, QSize Size)
{
    std::printf("%.3f %.3f %d %d %d\n", Shown, ExitAsked, Objects, Size.width(), Size.height());
    std::fflush(stdout);
}
