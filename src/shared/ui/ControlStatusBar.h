#pragma once
#include <QStatusBar>

// A status bar that holds controls (a progress bar, ...) as children.
class ControlStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ControlStatusBar(QWidget *parent = nullptr) : QStatusBar(parent) {}
};
