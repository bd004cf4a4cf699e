// The peer of bench_start: a bare QMainWindow of the same size, built with the
// same flags and linker but against Qt Widgets alone, shown once the event
// loop runs. Prints when it painted (StartTiming.h).
#include "StartTiming.h"
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto *window = new QMainWindow;
    window->resize(1200, 800);
    FirstPaint painted(window);
    QTimer::singleShot(0, window, [window] { window->show(); });
    app.exec();
    const double shown = painted.at;
    const int objects = painted.objects;
    delete window;
    ReportStart(shown, shown, objects);
    return 0;
}
