#include "fields/FieldPicker.h"

#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "fields/FieldLocations.h"
#include "fields/CustomFields.h"
#include "platform/Database.h"
#include "platform/Text.h"

#include <QScopeGuard>

const QString MissingPickerParameter = QStringLiteral("???");
int RememberedFieldPickerCategory = 0;

QuickTextPickerNames ReadQuickTextPickerNames()
{
    QuickTextPickerNames names;
    if (!theDataModule || !theDataModule->tblQuickText || !theDataModule->tblQuickText->Active())
        return names;
    namespace QT = FieldNames::QuickText;
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                            .arg(Database::QuoteName(QT::FieldName), Database::QuoteName(QT::Description),
                                 Database::QuoteName(TableNames::QuickText), Database::QuoteName(QT::Index));
    // The query belongs to the data module, so it is closed on every way out, a failed open
    // included. The guard runs only at return, which keeps the rows referred to below valid while
    // they are copied.
    const auto close = qScopeGuard([] { theDataModule->qryOtherOpen.Close(); });
    if (!theDataModule->PerformSQLOpen(sql, false))
        return names;
    const SqlResult &rows = theDataModule->qryOtherOpen.Rows;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString fieldName = Trim(rows.value(r, 0).toString());
        // A record without a field name (a folder) cannot be inserted.
        if (!fieldName.isEmpty())
            names.append({fieldName, rows.value(r, 1).toString()});
    }
    return names;
}

// Once the product category is left out, later categories move up one position. The category must
// therefore be read from this list and not taken from the row number.
QList<int> FieldPickerCategories(bool ProductsEnabled)
{
    QList<int> categories;
    for (int c = sfcCommon; c <= sfcAll; ++c)
        if (c != sfcProduct || ProductsEnabled)
            categories << c;
    return categories;
}

namespace {

bool ListedIn(const SourceFieldRecord &entry, int category, bool productsEnabled)
{
    if (category == sfcAll)
        return true;
    // The common category draws on every catalogue category: a caption is what puts an entry here,
    // so the same field can also be listed under its own category.
    if (category == sfcCommon)
        return !entry.Caption.isEmpty() && (entry.Category != sfcProduct || productsEnabled);
    return entry.Category == category;
}

const QStringList &CustomFieldNamesOfKind(int kind)
{
    return kind == sfkProfileCustomField   ? ProfileCustomFieldNames
           : kind == sfkProductCustomField ? ProductCustomFieldNames
                                           : ContactCustomFieldNames;
}

} // namespace

QVector<FieldPickerItem> FieldPickerItems(int Category, bool AllowStart, const QStringList &ExtraNames,
                                           bool ProductsEnabled, const QuickTextPickerNames &QuickTexts)
{
    QVector<FieldPickerItem> items;
    for (const SourceFieldRecord &entry : SourceFields) {
        if (entry.ID == fidStart && !AllowStart)
            continue;
        if (!ListedIn(entry, Category, ProductsEnabled))
            continue;
        // Only the common category shows captions. Rows made from extra names, quick texts and
        // custom fields show their full field name in every category.
        const QString display = Category == sfcCommon ? entry.Caption : entry.Name;
        switch (entry.Kind) {
        case sfkWebFormField:
            // These names are already complete, so their rows carry sfkNone and ask for no
            // parameter. The entry's own row after them keeps its kind and lets the user type
            // another name.
            for (const QString &name : ExtraNames)
                items.append({entry.ImageIndex, entry.Name + name, entry.Name + name, entry.Description, sfkNone});
            items.append({entry.ImageIndex, entry.Name, display, entry.Description, entry.Kind});
            break;
        case sfkQuickText:
            // The entry itself gets no row, so with no quick texts nothing is listed for it. The
            // description comes from the quick text and not from the catalogue.
            for (const auto &quickText : QuickTexts)
                items.append({entry.ImageIndex, entry.Name + quickText.first, entry.Name + quickText.first,
                              quickText.second, sfkNone});
            break;
        case sfkProfileCustomField:
        case sfkProductCustomField:
        case sfkContactCustomField:
            for (const QString &name : CustomFieldNamesOfKind(entry.Kind))
                if (!Trim(name).isEmpty())
                    items.append({entry.ImageIndex, entry.Name + name, entry.Name + name, entry.Description, sfkNone});
            break;
        default:
            items.append({entry.ImageIndex, entry.Name, display, entry.Description, entry.Kind});
        }
    }
    return items;
}

QStringList FieldPickerDateUnits()
{
    return {QStringLiteral("hours"), QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"),
            QStringLiteral("years")};
}

QStringList FieldPickerRegistryRoots()
{
    return {QStringLiteral("HKEY_CLASSES_ROOT"), QStringLiteral("HKEY_CURRENT_USER"),
            QStringLiteral("HKEY_LOCAL_MACHINE")};
}

namespace {

// The root is not required, because BuildRegistryLocation fills in an empty one. The value name
// is; entering (Default) satisfies this test and is read back as the unnamed value.
bool RegistryGiven(const FieldPickerParameters &p)
{
    return !p.RegistryFolder.isEmpty() && !p.RegistryValueName.isEmpty();
}

bool IniGiven(const FieldPickerParameters &p)
{
    return !p.IniFileName.isEmpty() && !p.IniSection.isEmpty() && !p.IniIdentity.isEmpty();
}

} // namespace

// Makes the final name from the row's field and the one parameter its kind asks for. Rows with
// sfkNone come out unchanged, as their names are complete.
QString ComposePickerFieldName(const FieldPickerItem &Item, const FieldPickerParameters &P)
{
    const QString &name = Item.Field;
    switch (Item.Kind) {
    case sfkDate: {
        // An amount of 0 adds no offset, whatever the sign and unit.
        if (P.DateAmount == 0)
            return name;
        const QStringList units = FieldPickerDateUnits();
        // The unit row is clamped to the list, and its first letter goes into the name; the five
        // letters h, d, w, m and y differ, so the unit stays clear. An amount of 3 with minus and
        // unit row 2 adds ":-3w".
        const QString unit = units.value(qBound(0, P.DateUnit, int(units.size()) - 1));
        return name + (P.DateMinus ? QStringLiteral(":-") : QStringLiteral(":+")) + QString::number(P.DateAmount) +
               unit.left(1);
    }
    case sfkAttachmentNumber:
        return name + QString::number(P.AttachmentNumber);
    case sfkWebFormField:
        return name + (P.WebFormName.isEmpty() ? MissingPickerParameter : P.WebFormName);
    case sfkRegistryLocation:
        return name + (RegistryGiven(P) ? BuildRegistryLocation(P.RegistryRoot, P.RegistryFolder, P.RegistryValueName)
                                        : MissingPickerParameter);
    case sfkIniLocation:
        return name + (IniGiven(P) ? BuildIniLocation(P.IniFileName, P.IniSection, P.IniIdentity)
                                   : MissingPickerParameter);
    case sfkFilePath:
        // Spaces are encoded here as BuildRegistryLocation and BuildIniLocation do for their own
        // locations, so the whole path stays one parameter.
        return name + (P.FileName.isEmpty() ? MissingPickerParameter : EncodeLocationSpaces(P.FileName));
    default:
        return name;
    }
}

QString CheckPickerSelection(const FieldPickerItem *Item, const FieldPickerParameters &P)
{
    // Must stay first, since the later tests read through Item.
    if (!Item || Item->Field.isEmpty())
        return QStringLiteral("You have not selected a field");
    if (Item->Kind == sfkRegistryLocation && !RegistryGiven(P))
        return QStringLiteral("You have not specified your registry details");
    if (Item->Kind == sfkIniLocation && !IniGiven(P))
        return QStringLiteral("You have not specified your Ini file details");
    if (Item->Kind == sfkWebFormField && P.WebFormName.isEmpty())
        return QStringLiteral("You have not specified a web form name");
    if (Item->Kind == sfkFilePath && P.FileName.isEmpty())
        return QStringLiteral("You have not specified a filename");
    return QString();
}
