#pragma once
#include "records/RecordDialogs.h"

// The program's record windows: the contact record dialog, the profile
// wizard and the product wizard, each shown modally over the active window.
class RecordWindows : public RecordDialogs {
public:
    bool RunContactRecordDialog(bool IsNew, const SmtpAddress &Address) override;
    bool RunProfileWizard(int Index, bool IsNew) override;
    bool RunProductWizard(int Index, bool IsNew, const QString &PresetName) override;
};
