#pragma once
// The base of the product and profile wizards: a record of its table created
// (IsNew) or edited, with its name and description on the first page and its
// custom fields in a grid; the record is written on Finish only.
#include "shared/ui/WizardDialog.h"

class CustomFieldGrid;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

class RecordWizard : public WizardDialog {
    Q_OBJECT
public:
    QWidget *tab_0_General;
    QLineEdit *edtName;
    QPlainTextEdit *memDescription;
    CustomFieldGrid *sgdCustomFields;
    GlyphButton *btnAddField, *btnRemoveField;

protected:
    // CustomFieldType: the record's kind of custom fields (cftProduct ...).
    RecordWizard(bool IsNew, int CustomFieldType, QWidget *parent);

    // The first page with its name box (at most NameLength characters) and
    // description box (at most DescriptionHeight high), for the caller to
    // lay out in the returned grid.
    QGridLayout *StartGeneralPage(int NameLength, int DescriptionHeight);
    // The custom fields' grid on Page, its names shown as for a new record;
    // returns the row of its buttons for the caller to lay out.
    QHBoxLayout *NewCustomFields(QWidget *Page);

    // The checks of the name: given, and no other record's of TableName.
    // Kind names the record in the messages ("Product"); WithMessages
    // tells the user why a check fails.
    bool CheckNameGiven(bool WithMessages, const QString &Name, const QString &Kind) const;
    bool CheckNameFree(bool WithMessages, const QString &Name, const QString &TableName, const QString &Kind) const;
    // The record was saved as Index (< 0: it was not): its custom fields
    // follow it. True when the record was saved.
    bool RecordSaved(int Index);

    bool m_new;
    int m_index = -1;

private:
    int m_customFieldType;
};
