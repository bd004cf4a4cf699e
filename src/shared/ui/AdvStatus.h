#pragma once
#include <QStatusBar>

// A status bar that holds controls (a progress bar, ...) as children.
class TAdvStatus : public QStatusBar {
    Q_OBJECT
public:
    explicit TAdvStatus(QWidget *parent = nullptr) : QStatusBar(parent) {}
};
