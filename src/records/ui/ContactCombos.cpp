/*
 * Connects the filter combo boxes to the contact routines by turning the kind combo's selected
 * item into its number and passing that on with the search text.
 */
#include "records/ui/ContactCombos.h"

#include "platform/Text.h"
#include "records/Contacts.h"

#include <QComboBox>
#include <QSignalBlocker>

int GetComboItemNumber(const QComboBox *Combo, int ItemIndex)
{
    if (!Combo)
        return -1;
    // With nothing selected currentIndex is -1 too, which the range check below turns into the
    // result -1.
    const int index = ItemIndex == -1 ? Combo->currentIndex() : ItemIndex;
    if (index < 0 || index >= Combo->count())
        return -1;
    return StrToIntDef(Trim(Combo->itemText(index)), cfkAll);
}

void SetComboItemNumber(QComboBox *Combo, int Number)
{
    if (!Combo)
        return;
    const int index = Combo->findText(IntToStr(Number));
    // Qt emits the signal only on a change, so it is emitted by hand here. A number without an
    // item gives -1 and clears the selection.
    if (index == Combo->currentIndex())
        Q_EMIT Combo->currentIndexChanged(index);
    else
        Combo->setCurrentIndex(index);
}

void BuildContactPeriodFilter(const QComboBox *KindCombo, const QString &SearchText, int Count, int PeriodUnit)
{
    BuildContactPeriodFilter(GetComboItemNumber(KindCombo, -1), SearchText, Count, PeriodUnit);
}

void AddToSearchHistory(const QComboBox *KindCombo, QComboBox *SearchCombo)
{
    if (!SearchCombo)
        return;
    const QString text = SearchCombo->currentText();
    if (text.isEmpty())
        return;
    AddToSearchHistory(GetComboItemNumber(KindCombo, -1), text);
    // Inserting an item can change the current index and text; listeners must not take that for a
    // new search.
    const QSignalBlocker blocker(SearchCombo);
    SearchCombo->insertItem(0, text);
    SearchCombo->setEditText(text);
}

void LoadSearchHistory(const QComboBox *KindCombo, QComboBox *SearchCombo)
{
    if (!SearchCombo)
        return;
    SearchCombo->clear();
    SearchCombo->addItems(ContactSearchHistory(GetComboItemNumber(KindCombo, -1)));
    SearchCombo->setCurrentIndex(-1);
    SearchCombo->setEditText(QString());
}
