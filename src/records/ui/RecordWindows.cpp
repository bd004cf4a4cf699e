#include "records/ui/RecordWindows.h"
#include "platform/Prompter.h"
#include "records/ui/ContactRecordDialog.h"

#include <QApplication>

namespace {

bool NotAvailable(const QString &window)
{
    MessageDlg(window + QStringLiteral(" is not available yet in this version."), MsgKind::Information, mbOK);
    return false;
}

} // namespace

bool RecordWindows::RunContactRecordDialog(bool IsNew, const SmtpAddress &Address)
{
    ContactRecordDialog dialog(IsNew, Address, QApplication::activeWindow());
    return dialog.exec() == mrOK;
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
