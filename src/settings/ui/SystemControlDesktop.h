#pragma once
#include "shared/ui/ControlDesktop.h"

// The desktop as the shared controls reach it: the desktop's opener, the
// program's help pages and the colour dialog.
class SystemControlDesktop : public ControlDesktop {
public:
    bool OpenTarget(QWidget *owner, const QString &target) override;
    // The help pages are not kept by context number: a Help button opens the
    // help's first page.
    void ShowHelpContext(int helpContext) override;
    bool ChooseColor(QWidget *owner, QColor &color, QList<QColor> &customColors) override;
};
