#pragma once
#include "records/RecordDialogs.h"
#include <functional>

// Record windows for tests: each runs the test's function when one is set and
// otherwise ends as cancelled.
class ScriptedRecordDialogs : public RecordDialogs {
public:
    std::function<bool(bool IsNew, const SmtpAddress &Address)> ContactRecordDialog;
    std::function<bool(int Index, bool IsNew)> ProfileWizard;
    std::function<bool(int Index, bool IsNew, const QString &PresetName)> ProductWizard;

    bool RunContactRecordDialog(bool IsNew, const SmtpAddress &Address) override
    {
        return ContactRecordDialog && ContactRecordDialog(IsNew, Address);
    }
    bool RunProfileWizard(int Index, bool IsNew) override { return ProfileWizard && ProfileWizard(Index, IsNew); }
    bool RunProductWizard(int Index, bool IsNew, const QString &PresetName) override
    {
        return ProductWizard && ProductWizard(Index, IsNew, PresetName);
    }
};
