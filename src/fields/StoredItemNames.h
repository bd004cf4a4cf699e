#pragma once
// Routines that responses and quick texts share: finding a record by a
// locate that may have to look beyond the table's filter, the rules of item
// names, unique names and asking the user for a valid name.

#include <QString>
#include <QVariant>
#include <functional>

class Table;

// Runs Locate; when it fails on a filtered table, switches the filter off
// (it stays off) and runs it once more. True when a record was found.
bool LocateWithFilterRetry(Table &Table, const std::function<bool()> &Locate);

// The characters that file names may not hold and item names therefore not either.
extern const QString InvalidItemNameChars; // \ / : * ? " < > |

// True when the trimmed name is not empty and holds none of the invalid
// characters. Otherwise, with ShowMessage, tells the user that a name is
// needed, or "A <Kind> name cannot contain any of the following characters:"
// and lists them.
bool ValidateItemName(const QString &Name, bool ShowMessage, const QString &Kind);

// BaseName when IndexOfName finds no item of that name, else "BaseName [2]",
// "BaseName [3]" ... (there is no "[1]"). An empty base raises NoBaseMessage.
QString MakeUniqueItemName(const QString &BaseName, const QString &NoBaseMessage,
                           const std::function<int(const QString &)> &IndexOfName);

// Asks with an input box until Validate (showing its own message) accepts the
// trimmed answer; false when the user cancels. Answer is the start text and
// receives the trimmed answer.
bool AskValidItemName(const QString &Caption, const QString &Prompt, QString &Answer,
                      const std::function<bool(const QString &)> &Validate);

// "An error was encountered creating your <What>:" (IsNew) or "... editing
// ...", two line breaks and the error text.
QString ItemSaveErrorText(bool IsNew, const QString &What, const QString &Message);

// The Index of a record of the table other than ExceptIndex whose Column
// holds Value (text compared without case); -1 when there is none or the
// table cannot be read. The wizards keep names, shortcuts and AutoText words
// unique with it.
int OtherItemWithValue(Table &Table, const QString &Column, const QVariant &Value, int ExceptIndex);
