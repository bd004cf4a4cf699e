#pragma once
// What the field picker ("Select Field") decides without a window: the
// categories it offers, the rows each category lists, the field a row and the
// entries of its parameter panel make, and the checks made before it closes.
#include "fields/FieldCatalogue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// One row of the picker's field list.
struct FieldPickerItem {
    int ImageIndex = -1;
    QString Field;       // the field name; a parameter head ends with ":"
    QString Display;
    QString Description;
    int Kind = sfkNone;  // the parameter the row still asks for (its panel)

    bool operator==(const FieldPickerItem &other) const
    {
        return ImageIndex == other.ImageIndex && Field == other.Field && Display == other.Display &&
               Description == other.Description && Kind == other.Kind;
    }
};

// The quick texts the picker lists: field name and description, in table order.
using QuickTextPickerNames = QList<QPair<QString, QString>>;
// Every quick text of the Quick Text table (its filter does not apply); empty
// while the database is closed.
QuickTextPickerNames ReadQuickTextPickerNames();

// The category of each row of the category combo: 0 to 8, without the
// product fields when products are off.
QList<int> FieldPickerCategories(bool ProductsEnabled);

// The rows of one category. START only when AllowStart; the web-form field is
// offered once for each extra name before its own row; quick texts and custom
// fields are listed one row each instead of their parameter entry.
QVector<FieldPickerItem> FieldPickerItems(int Category, bool AllowStart, const QStringList &ExtraNames,
                                           bool ProductsEnabled, const QuickTextPickerNames &QuickTexts);

// The entries of the parameter panels.
struct FieldPickerParameters {
    int DateAmount = 0;          // 0 to 1,000,000; 0 means today
    bool DateMinus = false;
    int DateUnit = 0;            // a row of FieldPickerDateUnits
    int AttachmentNumber = 1;    // 1 is the first attachment
    QString WebFormName;
    QString FileName;
    QString RegistryRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
    QString RegistryFolder;
    QString RegistryValueName;
    QString IniFileName;
    QString IniSection;
    QString IniIdentity;
};

QStringList FieldPickerDateUnits();      // "hours", "days", "weeks", "months", "years"
QStringList FieldPickerRegistryRoots();  // the three roots a field may read

// The text that stands for a parameter the user has not given yet.
extern const QString MissingPickerParameter; // "???"

// The field name a row and the panel entries make.
QString ComposePickerFieldName(const FieldPickerItem &Item, const FieldPickerParameters &Parameters);
// The message that refuses the choice, or empty. Item is nullptr when no row
// is selected.
QString CheckPickerSelection(const FieldPickerItem *Item, const FieldPickerParameters &Parameters);

// The category row the picker showed last; 0 when the program starts.
extern int RememberedFieldPickerCategory;
