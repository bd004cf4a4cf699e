#pragma once
#include "settings/HelpViewer.h"
#include <QList>

// The help window as a test sees it: the pages it was asked to show (none
// shows).
class RecordingHelpViewer : public HelpViewer {
public:
    void ShowHelpPage(const QUrl &page) override { pages << page; }

    QList<QUrl> pages;
};
