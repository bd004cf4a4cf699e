#pragma once
#include "records/RecordDialogs.h"

// The program's record windows. The contact record dialog, the profile wizard
// and the product wizard are not part of this version: each request tells the
// user so and ends as cancelled.
class RecordWindows : public RecordDialogs {
public:
    bool RunContactRecordDialog(bool IsNew, const SmtpAddress &Address) override;
    bool RunProfileWizard(int Index, bool IsNew) override;
    bool RunProductWizard(int Index, bool IsNew, const QString &PresetName) override;
};
