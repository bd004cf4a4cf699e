#pragma once
// "Default Field Values": the text each field gives when it has no value.
#include "fields/FieldDialogRules.h"
#include "shared/ui/DialogBase.h"

class QLabel;
class StringGrid;
class GlyphButton;

class DefaultFieldValuesDialog : public DialogBase {
    Q_OBJECT
public:
    explicit DefaultFieldValuesDialog(QWidget *parent = nullptr);

    // Adds rows below the header; a name already listed is not added again.
    void AddRows(const DefaultValueRows &rows);
    void ShowAllFields();
    // The rows below the header as they stand.
    DefaultValueRows Rows() const;
    bool Edited() const { return m_edited; }

    QLabel *lblHeading, *lblExplanation, *lblShowAll;
    StringGrid *grdFields;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

private:
    bool m_edited = false;
    bool m_filling = false;
};

// Runs the editor for the fields of a text (as GetPersonalizationFieldsUsedInMessage
// lists them); OK with a changed cell stores the values in the live settings.
void EditDefaultFieldValues(const QStringList &fieldList, QWidget *parent = nullptr);
