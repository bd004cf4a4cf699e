#pragma once
// The contact routines that work on the main window's filter combo boxes:
// the kind combo (whose item texts are filter-kind numbers) and the editable
// search combo with its drop-down of recent searches.

#include <QString>

class QComboBox;

// The number the item's text holds: 5 when it is no number, -1 when no item
// is selected. ItemIndex -1 means the selected item.
int GetComboItemNumber(const QComboBox *Combo, int ItemIndex);
// Selects the item whose text is the number and fires the combo's change
// signal (currentIndexChanged) also when that item was selected already.
void SetComboItemNumber(QComboBox *Combo, int Number);

// BuildContactPeriodFilter for the selected kind of KindCombo.
void BuildContactPeriodFilter(const QComboBox *KindCombo, const QString &SearchText, int Count, int PeriodUnit);
// Remembers the search text of SearchCombo for the selected kind and puts it
// at the top of the search combo's drop-down; nothing for an empty text.
void AddToSearchHistory(const QComboBox *KindCombo, QComboBox *SearchCombo);
// Empties the search text and fills the drop-down with the kind's recent searches.
void LoadSearchHistory(const QComboBox *KindCombo, QComboBox *SearchCombo);
