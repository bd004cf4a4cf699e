#pragma once
// The history filter routines shared by the main window's filter bar and the
// respond window's search panel. A filter-type combo box holds the type
// numbers as its item texts and draws each item with its caption and image.

#include <QString>

class QComboBox;

// Filter types of the History table.
enum HistoryFilterType : int {
    hftMonth = 0,           // "Messages for the Month:"
    hftContact = 1,         // "Messages of Contact:"
    hftResponse = 2,        // "Messages using Response:"
    hftThisResponse = 3,    // "Messages of this Response"
    hftTextSearch = 4,      // "Text Search:"
    hftThisContact = 5,     // "Messages of this Contact"
};

// The month value that stands for the whole year in GetMonthFilterText.
constexpr int HistoryWholeYear = 0;
// At most this many texts in each recent history search list.
constexpr int MaxRecentHistorySearches = 20;

// The filter of a month (1 to 12) or of the whole year (HistoryWholeYear) of
// Year on the History date field. An impossible date shows "Date filtering
// error: " + the message and gives an empty text.
void GetMonthFilterText(int Month, int Year, QString &Text);

// The caption and image of a filter type ("???" and -1 for an unknown one).
QString HistoryFilterTypeCaption(int Type);
int HistoryFilterTypeImage(int Type);

// The type of the item (ItemIndex -1: the selected item): -1 without a
// selection, 4 for an item whose text is no number.
int GetHistoryFilterType(const QComboBox *Combo, int ItemIndex);
// Selects the item of the type and runs the combo's change handler (also
// when it was selected already).
void SelectHistoryFilterType(QComboBox *Combo, int Type);

// The filter text of a type (steps of ApplyHistoryFilter): type 1 finds the
// contact from the search text and falls back to the text search; false
// (text unchanged) when the type is not 0 to 5.
bool BuildHistoryFilterText(int Type, const QString &SearchText, int Month, int Year, int ContactIndex,
                            int ResponseIndex, QString &Text);
// Sets the History table's filter for the selected type of TypeCombo.
void ApplyHistoryFilter(const QComboBox *TypeCombo, const QString &SearchText, int Month, int Year,
                        int ContactIndex, int ResponseIndex);
// Remembers the search text: type 1 in the recent contact searches, type 4 in
// the recent text searches, and at the top of the search box's list.
void AddHistorySearchText(const QComboBox *TypeCombo, QComboBox *SearchCombo);
// Empties the search text and fills the search box's list for the type.
void FillHistorySearchCombo(const QComboBox *TypeCombo, QComboBox *SearchCombo);
