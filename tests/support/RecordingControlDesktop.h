#pragma once
#include "shared/ui/ControlDesktop.h"
#include <functional>

// The desktop as the shared controls reach it in a test: the targets opened
// (none opens), the help contexts shown, and a scripted colour dialog (without
// a script, cancelled).
class RecordingControlDesktop : public ControlDesktop {
public:
    bool OpenTarget(QWidget *owner, const QString &target) override
    {
        owners << owner;
        targets << target;
        return true;
    }
    void ShowHelpContext(int helpContext) override { helpContexts << helpContext; }
    bool ChooseColor(QWidget *owner, QColor &color, QList<QColor> &customColors) override
    {
        return chooseColor && chooseColor(owner, color, customColors);
    }

    QList<QWidget *> owners;
    QStringList targets;
    QList<int> helpContexts;
    std::function<bool(QWidget *owner, QColor &color, QList<QColor> &customColors)> chooseColor;
};
