// The peer of bench_start: a bare QMainWindow of the size the program's main
// window painted at (the driver passes it: "bench_bare_window WIDTH HEIGHT";
// alone it takes the program's first size, 1000 x 700), built with the same
// flags and linker but against Qt Widgets alone, shown once the event loop
// runs. Prints when it painted (StartTiming.h).
#include "StartTiming.h"
#include <QApplication>
#include <QMainWindow>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int width = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 700;
    QApplication app(argc, argv);
    auto *window = new QMainWindow;
    window->resize(width, height);
    FirstPaint painted(window);
    QTimer::singleShot(0, window, [window] { window->show(); });
    app.exec();
    const double shown = painted.at;
    const int objects = painted.objects;
    const QSize size = painted.size;
    delete window;
    ReportStart(shown, shown, objects, size);
    return 0;
}
