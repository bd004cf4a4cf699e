/*
 * Holds the lookup, naming and uniqueness rules that several kinds of stored items share. The
 * routines know no particular item: callers pass the locate, the index lookup or the validation as
 * functions, and the wording as text. Nothing is remembered between calls.
 */
#include "fields/StoredItemNames.h"

#include "platform/Errors.h"
#include "platform/Database.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

#include <QStringList>
#include "platform/ProgramServices.h"

// Serves both the test and the list shown to the user, so a character added here reaches both.
const QString InvalidItemNameChars = QStringLiteral("\\/:*?\"<>|");

// Locate may run twice, so it must be repeatable.
bool LocateWithFilterRetry(Table &Table, const std::function<bool()> &Locate)
{
    if (Locate())
        return true;
    if (!Table.Filtered())
        return false;
    Table.SetFiltered(false);
    return Locate();
}

bool ValidateItemName(const QString &Name, bool ShowMessage, const QString &Kind)
{
    const QString name = Trim(Name);
    if (!name.isEmpty() && !ContainsAnyChar(name, InvalidItemNameChars))
        return true;
    if (ShowMessage && name.isEmpty()) {
        MessageDlg(QStringLiteral("You have not specified a name."), MsgKind::Information, mbOK);
    } else if (ShowMessage) {
        QStringList chars;
        for (const QChar c : InvalidItemNameChars)
            chars << QString(c);
        MessageDlg(QStringLiteral("A ") + Kind + QStringLiteral(" name cannot contain any of the following characters:")
                       + CRLF + chars.join(QLatin1Char(' ')),
                   MsgKind::Information, mbOK);
    }
    return false;
}

// IndexOfName reports a free name with a negative number, and the loop ends only then. With
// "Reply" and "Reply [2]" taken, n = 2 fails and n = 3 gives "Reply [3]".
QString MakeUniqueItemName(const QString &BaseName, const QString &NoBaseMessage,
                           const std::function<int(const QString &)> &IndexOfName)
{
    if (BaseName.isEmpty())
        throw EError(NoBaseMessage);
    QString name = BaseName;
    for (int n = 2; IndexOfName(name) >= 0; ++n)
        name = QStringLiteral("%1 [%2]").arg(BaseName).arg(n);
    return name;
}

bool AskValidItemName(const QString &Caption, const QString &Prompt, QString &Answer,
                      const std::function<bool(const QString &)> &Validate)
{
    for (;;) {
        // A rejected answer stays in Answer as the next start text, so after a cancel Answer may
        // differ from what the caller passed.
        if (!Services().prompter->InputQuery(Caption, Prompt, Answer))
            return false;
        Answer = Trim(Answer);
        if (Validate(Answer))
            return true;
    }
}

// Message is joined on after the placeholders are filled, so a "%1" inside it stays as it is.
QString ItemSaveErrorText(bool IsNew, const QString &What, const QString &Message)
{
    return QStringLiteral("An error was encountered %1 your %2:")
               .arg(IsNew ? QStringLiteral("creating") : QStringLiteral("editing"), What)
        + CRLF + CRLF + Message;
}

// Asks the database directly, so the table's filter plays no part. Names cannot be bound as
// parameters and are quoted instead, while Value and ExceptIndex are bound. Leaving out
// ExceptIndex keeps an edited item from clashing with itself.
int OtherItemWithValue(Table &Table, const QString &Column, const QVariant &Value, int ExceptIndex)
{
    Database *db = Table.GetDatabase();
    if (!db)
        return -1;
    const bool text = Value.typeId() == QMetaType::QString;
    try {
        const SqlResult found = db->Select(QStringLiteral("SELECT \"Index\" FROM %1 WHERE %2 = ?%3 AND \"Index\" <> ? "
                                                          "LIMIT 1")
                                               .arg(Database::QuoteName(Table.TableName()), Database::QuoteName(Column),
                                                    text ? QStringLiteral(" COLLATE NOCASE") : QString()),
                                           {Value, ExceptIndex});
        return found.rows.isEmpty() ? -1 : found.rows.first().at(0).toInt();
    } catch (const EVandorError &) {
        return -1;   // a query that cannot run counts the value as free
    }
}
