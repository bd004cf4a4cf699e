#pragma once
#include <QUrl>
#include <functional>

// The desktop's own actions the program starts: opening an address with the
// desktop's program for it, and the system beep.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a URL with the desktop's program for it; false when nothing opened.
    virtual bool OpenUrl(const QUrl &url) = 0;
    // Opens a web address as OpenUrl does, and calls Failed later when the
    // desktop's opener ends in failure after it started (xdg-open without a
    // browser starts, then ends with an error). False when nothing could be
    // started.
    virtual bool OpenWebPage(const QUrl &url, const std::function<void()> &Failed) = 0;
    // The system beep; Kind 0 is the default sound, 1 the question sound.
    virtual void Beep(int kind) = 0;
};
