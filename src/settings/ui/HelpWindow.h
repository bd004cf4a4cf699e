#pragma once
// The help window: the program's help pages in a window of their own. It
// shows over the window that asked for help and stays usable while that
// window is modal (it belongs to it), as a help window of a dialog must.

#include "settings/HelpViewer.h"
#include <QPointer>
#include <QWidget>

class HelpPage;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *owner = nullptr);

    HelpPage *fraHelp = nullptr;
};

// The program's help viewer: one help window, created with the first page
// asked for and shown once that page has loaded, brought to the front with
// each later one and handed to the window the user works in.
class HelpWindowViewer : public HelpViewer {
public:
    ~HelpWindowViewer() override;
    void ShowHelpPage(const QUrl &page) override;
    // The help window; nullptr before the first page and once it is closed.
    HelpWindow *Window() const { return m_window; }

private:
    static void BringForward(QWidget *window);

    QPointer<HelpWindow> m_window;
    // The window was made and waits for its first page before it shows.
    bool m_waitingForPage = false;
};
