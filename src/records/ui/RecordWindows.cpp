#include "records/ui/RecordWindows.h"
#include "platform/Prompter.h"

namespace {

bool NotAvailable(const QString &window)
{
    MessageDlg(window + QStringLiteral(" is not available yet in this version."), MsgKind::Information, mbOK);
    return false;
}

} // namespace

bool RecordWindows::RunContactRecordDialog(bool IsNew, const SmtpAddress &Address)
{
    Q_UNUSED(IsNew) Q_UNUSED(Address)
    return NotAvailable(QStringLiteral("The contact record window"));
}

bool RecordWindows::RunProfileWizard(int Index, bool IsNew)
{
    Q_UNUSED(Index) Q_UNUSED(IsNew)
    return NotAvailable(QStringLiteral("The profile wizard"));
}

bool RecordWindows::RunProductWizard(int Index, bool IsNew, const QString &PresetName)
{
    Q_UNUSED(Index) Q_UNUSED(IsNew) Q_UNUSED(PresetName)
    return NotAvailable(QStringLiteral("The product wizard"));
}
