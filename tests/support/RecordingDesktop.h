#pragma once
#include "shared/Desktop.h"
#include <QList>

// The desktop as a test sees it: the addresses it was asked to open (none
// opens) and the beeps by kind.
class RecordingDesktop : public Desktop {
public:
    bool OpenUrl(const QUrl &url) override
    {
        openedUrls << url;
        return opens;
    }
    bool OpenWebPage(const QUrl &url, const std::function<void()> &) override { return OpenUrl(url); }
    void Beep(int kind) override { beeps << kind; }

    QList<QUrl> openedUrls;
    QList<int> beeps;
    bool opens = true;   // what OpenUrl answers
};
