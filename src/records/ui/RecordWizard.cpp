#include "records/ui/RecordWizard.h"
#include "data/DataModule.h"
#include "platform/Prompter.h"
#include "records/RecordsCommon.h"
#include "records/ui/CustomFieldGrid.h"
#include "shared/ui/ControlRoutines.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

RecordWizard::RecordWizard(bool IsNew, int CustomFieldType, QWidget *parent)
    : WizardDialog(parent, FinishButton::BesideNext), m_new(IsNew), m_customFieldType(CustomFieldType)
{
}

QGridLayout *RecordWizard::StartGeneralPage(int NameLength, int DescriptionHeight)
{
    tab_0_General = Named(new QWidget(this), "tab_0_General");
    auto *g = new QGridLayout(tab_0_General);
    edtName = Named(new QLineEdit(tab_0_General), "edtName");
    edtName->setMaxLength(NameLength);
    memDescription = Named(new QPlainTextEdit(tab_0_General), "memDescription");
    memDescription->setTabChangesFocus(true);
    memDescription->setMaximumHeight(DescriptionHeight);
    return g;
}

QHBoxLayout *RecordWizard::NewCustomFields(QWidget *Page)
{
    sgdCustomFields = new CustomFieldGrid(Page);
    const CustomFieldButtons buttons = NewCustomFieldButtons(sgdCustomFields, m_customFieldType, Page);
    btnAddField = buttons.add;
    btnRemoveField = buttons.remove;
    sgdCustomFields->ShowFieldNames(m_customFieldType);
    return buttons.row;
}

bool RecordWizard::CheckNameGiven(bool WithMessages, const QString &Name, const QString &Kind) const
{
    if (!Name.isEmpty())
        return true;
    if (WithMessages)
        MessageDlg(QStringLiteral("You have not specified a name for this %1").arg(Kind), MsgKind::Error, mbOK);
    return false;
}

bool RecordWizard::CheckNameFree(bool WithMessages, const QString &Name, const QString &TableName,
                                 const QString &Kind) const
{
    if (!theDataModule || !records::OtherRecordNamed(TableName, Name, m_index))
        return true;
    if (WithMessages)
        MessageDlg(QStringLiteral("You already have a %1 of the name, ").arg(Kind) + Name +
                       QStringLiteral(".  Please specify a new name"),
                   MsgKind::Error, mbOK);
    return false;
}

bool RecordWizard::RecordSaved(int Index)
{
    if (Index < 0)
        return false;
    m_index = Index;
    SaveCustomFieldsFromGrid(m_customFieldType, sgdCustomFields->Rows());
    return true;
}
