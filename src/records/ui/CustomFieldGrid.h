#pragma once
// The name/value grid of custom fields that the record windows share: the
// names are fixed, the values are typed in. Edited() tells of a value the
// user changed.
#include "fields/CustomFields.h"
#include <QTableWidget>

class GlyphButton;
class QHBoxLayout;

class CustomFieldGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit CustomFieldGrid(QWidget *parent = nullptr);

    void SetRows(const CustomFieldRows &Rows);
    CustomFieldRows Rows() const;
    // The Type's field names with empty values (a new record), or the
    // current record's fields.
    void ShowFieldNames(int Type);
    void ShowFields(int Type);
    // The selected row; -1 when none.
    int SelectedRow() const;

    // "Add New Field...": asks for a new name of the type's list and appends
    // it; true when one was added.
    bool AddField(int Type);
    // "Remove Field": the selected row's field after confirmation.
    void RemoveField(int Type);

Q_SIGNALS:
    void Edited();

private:
    bool m_filling = false;
};

// The grid's "Add New Field..." and "Remove Field" buttons for the Type's
// fields, in a row to go under it.
struct CustomFieldButtons {
    GlyphButton *add, *remove;
    QHBoxLayout *row;
};
CustomFieldButtons NewCustomFieldButtons(CustomFieldGrid *Grid, int Type, QWidget *Page);
