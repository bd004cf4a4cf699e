/*
 * Turns a filter type and its inputs into a filter expression and sets it on the history table.
 * The type is read from the combo's item text, and that number steers both the expression and the
 * handling of the search box. Building comes before applying, so a type that yields no expression
 * leaves the table's present filter alone. The recent searches live in the live settings, where
 * one routine adds to them and another fills the box from them.
 */
#include "shell/ui/HistoryFilters.h"
#include "data/DataModule.h"
#include "fields/Responses.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "settings/LiveSettings.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include <QComboBox>

void GetMonthFilterText(int Month, int Year, QString &Text)
{
    Text.clear();
    try {
        SerialDateTime start = 0;
        SerialDateTime end = 0;
        // The end is the first day after the period and is excluded, so times on the last day
        // still match and month lengths do not matter. Month 2 of 2024 gives >= '2024-02-01' and <
        // '2024-03-01'; December has to step into the next year.
        if (Month == HistoryWholeYear) {
            start = EncodeDate(Year, 1, 1);
            end = EncodeDate(Year + 1, 1, 1);
        } else {
            start = EncodeDate(Year, Month, 1);
            end = Month == 12 ? EncodeDate(Year + 1, 1, 1) : EncodeDate(Year, Month + 1, 1);
        }
        const QString field = QStringLiteral("Date");
        Text = QStringLiteral("(%1 >= '%2') AND (%1 < '%3')")
                   .arg(field, FormatDateTime(QStringLiteral("yyyy-mm-dd"), start),
                        FormatDateTime(QStringLiteral("yyyy-mm-dd"), end));
    } catch (const std::exception &e) {
        // With an empty text ApplyHistoryFilter switches filtering off, so after the error the
        // table shows all records.
        Text.clear();
        ShowError(QStringLiteral("Date filtering error: ") + ErrorText(e));
    }
}

QString HistoryFilterTypeCaption(int Type)
{
    switch (Type) {
    case hftMonth: return QStringLiteral("Messages for the Month:");
    case hftContact: return QStringLiteral("Messages of Contact:");
    case hftResponse: return QStringLiteral("Messages using Response:");
    case hftThisResponse: return QStringLiteral("Messages of this Response");
    case hftTextSearch: return QStringLiteral("Text Search:");
    case hftThisContact: return QStringLiteral("Messages of this Contact");
    default: return QStringLiteral("???");
    }
}

int HistoryFilterTypeImage(int Type)
{
    static const int images[] = {26, 117, 30, 30, 13, 22};
    // Indexed by the type's number, so the order must follow HistoryFilterType; type 4 gives 13.
    return Type >= 0 && Type <= 5 ? images[Type] : -1;
}

int GetHistoryFilterType(const QComboBox *Combo, int ItemIndex)
{
    if (!Combo)
        return -1;
    // A negative ItemIndex means the current item, which is itself -1 without a selection and is
    // caught by the range test.
    const int index = ItemIndex < 0 ? Combo->currentIndex() : ItemIndex;
    if (index < 0 || index >= Combo->count())
        return -1;
    return StrToIntDef(Trim(Combo->itemText(index)), hftTextSearch);
}

void SelectHistoryFilterType(QComboBox *Combo, int Type)
{
    if (!Combo)
        return;
    for (int i = 0; i < Combo->count(); ++i) {
        if (GetHistoryFilterType(Combo, i) != Type)
            continue;
        // Qt sends no signal when the index stays the same, so it is sent by hand to make the
        // handlers run.
        if (Combo->currentIndex() == i)
            Q_EMIT Combo->currentIndexChanged(i);
        else
            Combo->setCurrentIndex(i);
        return;
    }
}

bool BuildHistoryFilterText(int Type, const QString &SearchText, int Month, int Year, int ContactIndex,
                            int ResponseIndex, QString &Text)
{
    int contact = ContactIndex;
    if (Type == hftContact) {
        // Text with an @ is looked up as an address, other text as a contact's name.
        if (SearchText.contains(QLatin1Char('@')))
            contact = GetContactIndexForAddress(MakeSmtpAddress(SearchText, QString()), true, false);
        else
            contact = GetContactIndexByName(SearchText, true);
        // Changing the type here, before the switch, sends an unknown contact to the text search
        // with the same words.
        if (contact < 0)
            Type = hftTextSearch;
    }
    // Also turns away the -1 of a combo without a selection; Text has not been touched yet.
    if (Type < 0 || Type > 5)
        return false;
    switch (Type) {
    case hftMonth:
        GetMonthFilterText(Month, Year, Text);
        break;
    case hftContact:
    case hftThisContact:
        // Contact 7 gives UserID=7. An index of -1 is swapped for -12345, so the filter never asks
        // for UserID=-1; only hftThisContact can bring it here, as a failed lookup has already
        // become a text search.
        Text = QStringLiteral("UserID=%1").arg(contact == -1 ? -12345 : contact);
        break;
    case hftResponse:
        Text = QStringLiteral("ResponseID=%1").arg(GetResponseIndexByName(SearchText, false));
        break;
    case hftThisResponse:
        Text = QStringLiteral("ResponseID=%1").arg(ResponseIndex);
        break;
    default:
        // After the range test only hftTextSearch gets here, chosen directly or as the fallback
        // from a contact.
        Text = BuildTextSearchFilter(
            {QStringLiteral("PlainTextBody"), QStringLiteral("Subject"), QStringLiteral("SenderEmail"),
             QStringLiteral("ToRecipients")},
            SearchText);
        break;
    }
    return true;
}

void ApplyHistoryFilter(const QComboBox *TypeCombo, const QString &SearchText, int Month, int Year,
                        int ContactIndex, int ResponseIndex)
{
    const int type = GetHistoryFilterType(TypeCombo, -1);
    Hourglass hourglass = ShowHourglass();
    QString text;
    // Without an expression the table keeps the filter it had.
    if (!BuildHistoryFilterText(type, SearchText, Month, Year, ContactIndex, ResponseIndex, text))
        return;
    Table *history = theDataModule ? theDataModule->tblHistory : nullptr;
    if (!history)
        return;
    history->SetFilter(text);
    // The expression is set first, then switched on; an empty one switches filtering off.
    history->SetFiltered(!text.isEmpty());
}

void AddHistorySearchText(const QComboBox *TypeCombo, QComboBox *SearchCombo)
{
    if (!SearchCombo)
        return;
    const QString text = SearchCombo->currentText();
    if (text.isEmpty())
        return;
    const int type = GetHistoryFilterType(TypeCombo, -1);
    QStringList *list = nullptr;
    if (type == hftContact)
        list = &Options().HistoryEmails;
    else if (type == hftTextSearch)
        list = &Options().HistorySearches;
    // Types other than contact and text search remember nothing and leave the box as it is.
    if (!list)
        return;
    AddToRecentList(*list, text, MaxRecentHistorySearches, true);
    SearchCombo->insertItem(0, text);
    SearchCombo->setCurrentIndex(0);
}

void FillHistorySearchCombo(const QComboBox *TypeCombo, QComboBox *SearchCombo)
{
    if (!SearchCombo)
        return;
    const int type = GetHistoryFilterType(TypeCombo, -1);
    // Clearing and filling move the current index; blocked signals keep the box's change handlers
    // from running on each step.
    const QSignalBlocker blocker(SearchCombo);
    SearchCombo->setEditText(QString());
    if (type == hftContact) {
        SearchCombo->clear();
        SearchCombo->addItems(Options().HistoryEmails);
    } else if (type == hftResponse) {
        QStringList names;
        FillResponseNameList(names, true);
        SearchCombo->clear();
        SearchCombo->addItems(names);
        // A response is picked from existing names, so the first one is selected, and the return
        // skips the reset at the end that would undo this.
        if (!names.isEmpty())
            SearchCombo->setCurrentIndex(0);
        return;
    } else if (type == hftTextSearch) {
        SearchCombo->clear();
        SearchCombo->addItems(Options().HistorySearches);
    } else {
        // The remaining types take no search text: the old list stays and only the edit text has
        // been emptied.
        return;
    }
    // Adding items to an empty combo selects the first, which would put an old search in the box;
    // this takes the selection back.
    SearchCombo->setCurrentIndex(-1);
    SearchCombo->setEditText(QString());
}
