/*
 * Supplies quick texts to the field engine from the data module's table. One lookup goes from a
 * field name to the bodies and attached files, the other from an AutoText word to a field name.
 * Both report nothing found when the table is not open.
 */
#include "fields/TableQuickTextSource.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "fields/StoredItemNames.h"
#include "fields/QuickTexts.h"
#include "platform/Table.h"
#include "platform/Text.h"

namespace {

Table *OpenQuickTexts()
{
    // Covers a missing data module, a missing table and a closed one, so callers need a single
    // null test.
    Table *t = theDataModule ? theDataModule->tblQuickText : nullptr;
    return t && t->Active() ? t : nullptr;
}

} // namespace

bool TableQuickTextSource::LoadQuickTextByFieldName(const QString &FieldName, FieldQuickText &QuickText, bool MarkUsed)
{
    // Emptied before the checks, so a failed load leaves no earlier content behind.
    QuickText = FieldQuickText();
    if (!OpenQuickTexts() || FieldName.isEmpty())
        return false;
    const PersonalizationField field = MakePrefixedField(QuickTextFieldPrefix, FieldName);
    const int index = GetQuickTextIndexByField(field);
    if (index < 0)
        return false;
    QuickTextMessage plain;
    QuickTextMessage html;
    QStringList files;
    LoadQuickTextMessages(index, plain, html, &files, MarkUsed);
    QuickText.PlainBodyType = plain.BodyType;
    QuickText.PlainBody = plain.Body;
    QuickText.HTMLBodyType = html.BodyType;
    QuickText.HTMLBody = html.Body;
    for (const QString &line : std::as_const(files))
        if (!Trim(line).isEmpty())
            QuickText.Files << line;
    return true;
}

QString TableQuickTextSource::FindFieldNameByAutoText(const QString &Word)
{
    Table *t = OpenQuickTexts();
    if (!t || Word.isEmpty())
        return QString();
    // Locate makes the match the current record, and the field name is then read from it.
    if (!t->Locate(FieldNames::QuickText::AutoText, Word, LocateOption::CaseInsensitive))
        return QString();
    return t->FieldByName(FieldNames::QuickText::FieldName).AsString();
}
