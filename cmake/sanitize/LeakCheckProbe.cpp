// A program of the sanitizer build that leaks on purpose, for the tests of
// the leak check at the programs' end (SanitizerDefaults.cpp):
//   leak-check-probe ours     leaks a block made by our code in a slot that
//                             Qt Core calls: it must be reported;
//   leak-check-probe gmime    leaks a GMime message our code made (GLib
//                             allocates it, beneath frames of a library
//                             built without frame pointers): reported;
//   leak-check-probe glib-string  leaks a string GLib copied for our code:
//                             reported;
//   leak-check-probe library  leaks a block that code standing for a
//                             library (LeakCheckProbeLibrary.cpp, compiled
//                             without line tables) makes on a thread of its
//                             own: it must be left out.
#include <QCoreApplication>
#include <QTimer>

#include <gmime/gmime.h>

#include <cstdio>
#include <cstring>

void LeakOnALibraryThread();

namespace {
void *volatile g_kept = nullptr;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "ours") == 0) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &app, [&] {
            g_kept = new char[77];
            g_kept = nullptr;
            app.quit();
        });
        timer.start(0);
        return app.exec();
    }
    if (argc == 2 && (std::strcmp(argv[1], "gmime") == 0 || std::strcmp(argv[1], "glib-string") == 0)) {
        const bool message = std::strcmp(argv[1], "gmime") == 0;
        g_mime_init();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &app, [&] {
            if (message)
                g_kept = g_mime_message_new(TRUE);
            else
                g_kept = g_strdup("a string never freed");
            g_kept = nullptr;
            app.quit();
        });
        timer.start(0);
        return app.exec();
    }
    if (argc == 2 && std::strcmp(argv[1], "library") == 0) {
        LeakOnALibraryThread();
        return 0;
    }
    std::fprintf(stderr, "usage: leak-check-probe ours|gmime|glib-string|library\n");
    return 2;
}
