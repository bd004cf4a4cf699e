#include "records/ui/RecordWindows.h"
#include "platform/Prompter.h"
#include "platform/Errors.h"
#include "records/ui/ContactRecordDialog.h"
#include "records/ui/ProductWizard.h"
#include "records/ui/ProfileWizard.h"

#include <QApplication>
#include <QLineEdit>

bool RecordWindows::RunContactRecordDialog(bool IsNew, const SmtpAddress &Address)
{
    ContactRecordDialog dialog(IsNew, Address, QApplication::activeWindow());
    return dialog.exec() == mrOK;
}

bool RecordWindows::RunProfileWizard(int Index, bool IsNew)
{
    ProfileWizard wizard(IsNew, QApplication::activeWindow());
    if (Index > 0 && !wizard.LoadFromCurrent())
        throw EError(QStringLiteral("Unable to load the selected Profile item"));
    return wizard.exec() == mrOK;
}

bool RecordWindows::RunProductWizard(int Index, bool IsNew, const QString &PresetName)
{
    ProductWizard wizard(IsNew, QApplication::activeWindow());
    if (IsNew)
        wizard.edtName->setText(PresetName);
    if (Index > 0 && !wizard.LoadFromCurrent())
        throw EError(QStringLiteral("Unable to load the selected Product item"));
    return wizard.exec() == mrOK;
}
