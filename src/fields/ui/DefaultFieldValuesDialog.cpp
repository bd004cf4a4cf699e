#include "fields/ui/DefaultFieldValuesDialog.h"
#include "settings/HelpTopics.h"

#include "fields/ui/FieldDialogButtons.h"

#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/ui/StringGrid.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

DefaultFieldValuesDialog::DefaultFieldValuesDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgFieldsDefaultValues"));
    setWindowTitle(QStringLiteral("Default Field Values"));
    setFixedSize(520, 420);
    auto *layout = new QVBoxLayout(this);
    lblHeading = new QLabel(QStringLiteral("Specify the default text for your fields:"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblExplanation = new QLabel(
        QStringLiteral("Specify the text to use when a field does not have a value (e.g. if you use are inserting the "
                       "sender's first name, \"Dear %MESSAGE_SENDER_FIRST_NAME%\" then a suitable default value would "
                       "be, \"Sir/Madam\".  If a name is not available for a sender the text \"Dear Sir/Madam\" will "
                       "be used)"),
        this);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    layout->addWidget(lblHeading);
    layout->addWidget(lblExplanation);

    grdFields = new StringGrid(this);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->SetColCount(2);
    grdFields->SetRowCount(2);
    grdFields->SetFixedRows(1);
    grdFields->SetFixedCols(0);
    grdFields->SetCells(0, 0, QStringLiteral("Field"));
    grdFields->SetCells(1, 0, QStringLiteral("Default Value"));
    grdFields->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grdFields->horizontalHeader()->hide();
    grdFields->verticalHeader()->hide();
    grdFields->SetColWidths(0, 220);
    grdFields->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdFields, 1);

    lblShowAll = new QLabel(QStringLiteral("<a href=\"all\">Show all fields</a>"), this);
    lblShowAll->setObjectName(QStringLiteral("lblShowAll"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblShowAll);
    buttons->addStretch();
    buttons->addLayout(MakeOkCancelHelpRow(this, HelpTopics::Fields, btnOK, btnCancel, btnHelp));
    layout->addLayout(buttons);

    connect(lblShowAll, &QLabel::linkActivated, this, &DefaultFieldValuesDialog::ShowAllFields);
    connect(grdFields, &QTableWidget::cellChanged, this, [this] {
        if (!m_filling)
            m_edited = true;
    });
}

void DefaultFieldValuesDialog::AddRows(const DefaultValueRows &rows)
{
    m_filling = true;
    for (const auto &row : rows) {
        bool listed = false;
        for (int r = 1; r < grdFields->RowCount(); ++r)
            if (grdFields->Cells(0, r) == row.first)
                listed = true;
        if (listed)
            continue;
        // The single empty row is used first.
        int target = grdFields->RowCount();
        if (grdFields->RowCount() == 2 && grdFields->Cells(0, 1).isEmpty())
            target = 1;
        else
            grdFields->SetRowCount(target + 1);
        grdFields->SetCells(0, target, row.first);
        grdFields->SetCells(1, target, row.second);
    }
    m_filling = false;
}

void DefaultFieldValuesDialog::ShowAllFields()
{
    AddRows(AllDefaultValueRows(Options().GuessProductsEnabled()));
    lblShowAll->hide();
}

DefaultValueRows DefaultFieldValuesDialog::Rows() const
{
    DefaultValueRows rows;
    for (int r = 1; r < grdFields->RowCount(); ++r)
        rows.append({grdFields->Cells(0, r), grdFields->Cells(1, r)});
    return rows;
}

void EditDefaultFieldValues(const QStringList &fieldList, QWidget *parent)
{
    const bool products = Options().GuessProductsEnabled();
    DefaultFieldValuesDialog dlg(parent);
    const DefaultValueRows rows = DefaultValueRowsForFields(fieldList, products);
    if (rows.isEmpty()) {
        if (Services().prompter->Message(NoPersonalizationFieldsQuestion, MsgKind::Information, mbYesNo) != mrYes)
            return;
        dlg.ShowAllFields();
    } else {
        dlg.AddRows(rows);
    }
    if (dlg.exec() != mrOK || !dlg.Edited())
        return;
    StoreDefaultValueRows(Options().DefaultFieldValues, dlg.Rows());
}
