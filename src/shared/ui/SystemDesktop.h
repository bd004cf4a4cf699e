#pragma once
#include "shared/Desktop.h"
#include <QString>

// The desktop's own actions: QDesktopServices opens addresses, a web page
// opens through the desktop's opener program, and the beep is the
// application's.
class SystemDesktop : public Desktop {
public:
    bool OpenUrl(const QUrl &url) override;
    bool OpenWebPage(const QUrl &url, const std::function<void()> &Failed) override;
    void Beep(int kind) override;

    // The program OpenWebPage runs with the address.
    QString webPageOpener = QStringLiteral("xdg-open");
};
