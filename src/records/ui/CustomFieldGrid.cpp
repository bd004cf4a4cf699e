#include "records/ui/CustomFieldGrid.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QHeaderView>

CustomFieldGrid::CustomFieldGrid(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setObjectName(QStringLiteral("sgdCustomFields"));
    setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->resizeSection(0, 160);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(this, &QTableWidget::cellChanged, this, [this](int, int column) {
        if (!m_filling && column == 1)
            Q_EMIT Edited();
    });
}

void CustomFieldGrid::SetRows(const CustomFieldRows &Rows)
{
    m_filling = true;
    setRowCount(int(Rows.size()));
    for (int r = 0; r < Rows.size(); ++r) {
        auto *name = new QTableWidgetItem(Rows[r].Name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(r, 0, name);
        setItem(r, 1, new QTableWidgetItem(Rows[r].Value));
    }
    m_filling = false;
}

void CustomFieldGrid::ShowFieldNames(int Type)
{
    CustomFieldRows rows;
    LoadCustomFieldNamesIntoGrid(Type, rows);
    SetRows(rows);
}

void CustomFieldGrid::ShowFields(int Type)
{
    CustomFieldRows rows;
    LoadCustomFieldsIntoGrid(Type, rows);
    SetRows(rows);
}

CustomFieldRows CustomFieldGrid::Rows() const
{
    CustomFieldRows rows;
    for (int r = 0; r < rowCount(); ++r)
        rows.append({item(r, 0) ? item(r, 0)->text() : QString(), item(r, 1) ? item(r, 1)->text() : QString()});
    return rows;
}

int CustomFieldGrid::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!rows.isEmpty())
        return rows.first().row();
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

bool CustomFieldGrid::AddField(int Type)
{
    CustomFieldRows rows = Rows();
    if (!AddCustomFieldToGrid(Type, rows))
        return false;
    SetRows(rows);
    setCurrentCell(rowCount() - 1, 1);
    Q_EMIT Edited();
    return true;
}

void CustomFieldGrid::RemoveField(int Type)
{
    CustomFieldRows rows = Rows();
    const int before = int(rows.size());
    DeleteCustomFieldFromGrid(Type, rows, SelectedRow());
    if (rows.size() != before) {
        SetRows(rows);
        Q_EMIT Edited();
    }
}

CustomFieldButtons NewCustomFieldButtons(CustomFieldGrid *Grid, int Type, QWidget *Page)
{
    CustomFieldButtons parts;
    parts.row = new QHBoxLayout;
    parts.add = NamedButton(QStringLiteral("Add New Field..."), "btnAddField", Page);
    parts.remove = NamedButton(QStringLiteral("Remove Field"), "btnRemoveField", Page);
    parts.row->addWidget(parts.add);
    parts.row->addWidget(parts.remove);
    parts.row->addStretch(1);
    QObject::connect(parts.add, &QPushButton::clicked, Grid, [Grid, Type] { Grid->AddField(Type); });
    QObject::connect(parts.remove, &QPushButton::clicked, Grid, [Grid, Type] { Grid->RemoveField(Type); });
    return parts;
}
