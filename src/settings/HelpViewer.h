#pragma once
#include <QUrl>

// Where the program shows its help pages (ProgramServices::helpViewer): a
// window of the program's own, so that help shows on any desktop, with or
// without a web browser.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows Page, a local help page (with the place on it as the fragment),
    // over the window the user is working in.
    virtual void ShowHelpPage(const QUrl &page) = 0;
};
