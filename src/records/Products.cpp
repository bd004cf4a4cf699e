/*
 * Stores products, looks them up, finds them in a text and formats their fields for insertion into
 * messages. Name and Index look-ups go through g_cache, so the routines here that change the table
 * reset it afterwards. The field text routines take a list of Index texts, and most of them use
 * CollectProductValues, which makes one product after another the current record of tblProducts
 * and reads from there. As walking and locating move that shared record, a caller must not expect
 * the table to stay where it was.
 */
#include "records/Products.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"

#include "data/TableHelpers.h"
#include "fields/CustomFields.h"
#include "fields/Personalization.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "platform/ProgramServices.h"
#include "records/RecordDialogs.h"
#include "records/RecordsCommon.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/SettingsFile.h"   // MakerWebSite, the example product's web page

#include <algorithm>

using namespace records;


// ImportProductNames recognizes the example product by this exact text; with another text here,
// example rows already stored would no longer be removed.
const QString ExampleProductName = QStringLiteral("Widget");

namespace {

// Receives pointers to members of DataModule, not a table, so constructing it does not need a data
// module yet.
NameIndexCache g_cache(&DataModule::tblProducts, &DataModule::LocateProductByIndex, &DataModule::LocateProductByName,
                       &DataModule::ProductsStamp);

// The Products table in Index order.
Table &Products()
{
    Table &t = *DM().tblProducts;
    // GetProductList and DetectProducts return their results in the order of this walk, so a sort
    // order set elsewhere is removed first. The test avoids switching when there is nothing to
    // change.
    if (!t.IndexName().isEmpty() || !t.IndexFieldNames().isEmpty())
        t.SetIndexName(QString());
    return t;
}

// "A", "A and B", "A, B and C".
QString JoinAsSentence(const QStringList &Values)
{
    QString result;
    for (int i = 0; i < Values.size(); ++i) {
        // The separator goes in front of each value but the first. With three values, the second
        // gets a comma and the third, being the last, gets " and ".
        if (i > 0)
            result += i == Values.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
        result += Values.at(i);
    }
    return result;
}

// Calls Read with each chosen product made current and collects the
// non-empty values.
template <class Fn> QStringList CollectProductValues(const QStringList &Products, Fn Read)
{
    // Read can rely on the current record as well as on its argument, as GetProductCustomFieldText
    // does. After an error the values collected so far are returned.
    QStringList values;
    try {
        DataModule &dm = DM();
        for (const QString &item : Products) {
            // An entry that is not a number becomes -1 and is skipped like one whose product no
            // longer exists, so one stale entry does not spoil the rest.
            const int index = StrToIntDef(Trim(item), -1);
            if (index <= 0 || !dm.LocateProductByIndex(index))
                continue;
            const QString value = Read(*dm.tblProducts);
            if (!value.isEmpty())
                values << value;
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("CollectProductValues")), QStringLiteral("Error: ") + ErrorText(e));
    }
    return values;
}

// "Any_Product" converts to itself (with an empty list); true when Text was it.
bool KeepAnyProduct(const QString &Text, QString &Out, QStringList *List)
{
    // The comparison is exact, so another spelling goes on to the normal conversion. It has to
    // come first, because the text stands for no single product with an Index of its own.
    if (Text != AnyProductText)
        return false;
    Out = Text;
    if (List)
        List->clear();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Saving and deleting

int SaveProduct(bool New, int Index, const QString &Name, bool Interactive, const QStringList *CustomFields,
                const QStringList *SearchAs, const QString &ImageFilename, const QString &WebPage,
                const QString &Description)
{
    // Name, description, web page and image file are written as passed, so an empty text clears
    // the stored one. SearchAs and CustomFields are different: nullptr leaves the stored memo
    // alone. For a new product Index is not used.
    Table *t = nullptr;
    try {
        DataModule &dm = DM();
        t = dm.tblProducts;
        if (New) {
            t->Append();
        } else {
            // The search is skipped when the table already stands on the product. Without the
            // check, Edit would change whatever record happens to be current.
            if (t->CurrentKey() != Index && !dm.LocateProductByIndex(Index))
                throw EError(QStringLiteral("Unable to locate the selected Product"));
            t->Edit();
        }
        t->FieldByName(FieldNames::Products::Name).SetAsString(Name);
        t->FieldByName(FieldNames::Products::Description).SetAsString(Description);
        t->FieldByName(FieldNames::Products::WebPage).SetAsString(WebPage);
        t->FieldByName(FieldNames::Products::ImageFilename).SetAsString(ImageFilename);
        if (SearchAs)
            AssignMemoFromStrings(t->FieldByName(FieldNames::Products::SearchAs), *SearchAs);
        if (CustomFields)
            AssignMemoFromStrings(t->FieldByName(FieldNames::Products::CustomFields), *CustomFields);
        // Set on edits too, so saving an inactive product makes it active again and brings it back
        // into GetProductList and DetectProducts.
        t->FieldByName(FieldNames::Products::Active).SetAsBoolean(true);
        t->Post();
        // After Post, so that the next look-up sees the stored name; ImportProductNames depends on
        // this between two names.
        ResetProductCache();
        // The table still stands on the saved record, so this is also the Index a new product has
        // just received.
        return int(t->CurrentKey());
    } catch (const std::exception &e) {
        CancelQuietly(t);
        ReportRecordError(Routine("SaveProduct"), e, Interactive,
                          QStringLiteral("An error was encountered %1 your product:")
                                  .arg(New ? QStringLiteral("creating") : QStringLiteral("editing")) +
                              CRLF2);
        return -1;
    }
}

bool DeleteProduct(int Index, bool Interactive)
{
    try {
        DataModule &dm = DM();
        if (!dm.LocateProductByIndex(Index))
            throw EError(QStringLiteral("Unable to locate product"));
        dm.tblProducts->Delete();
        // Reset only after the deletion has succeeded; until then the cached names are still
        // right.
        ResetProductCache();
        return true;
    } catch (const std::exception &e) {
        ReportRecordError(Routine("DeleteProduct"), e, Interactive, QStringLiteral("An error was encountered:"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// The wizard

bool EditProductRecord(int Index, bool New, const QString &PresetName)
{
    // Puts the table on the product before the wizard opens. CreateProduct passes -1, which skips
    // this. The exception is not caught here and reaches the caller.
    if (Index > 0 && !DM().LocateProductByIndex(Index))
        throw EError(QStringLiteral("Unable to locate the selected Product item"));
    return Services().recordDialogs->RunProductWizard(Index, New, PresetName);
}

int CreateProduct(const QString &PresetName)
{
    if (!EditProductRecord(-1, true, PresetName))
        return -1;
    // Relies on the wizard leaving the new product as the current record.
    return int(DM().tblProducts->CurrentKey());
}

bool EditProduct(int Index) { return EditProductRecord(Index, false, QString()); }

// ---------------------------------------------------------------------------
// Look-ups

void ResetProductCache() { g_cache.Reset(); }

QString GetProductName(int Index) { return g_cache.Name(Index); }

void GetProductName(int Index, QString &Name) { Name = GetProductName(Index); }

int GetProductIndex(const QString &Name) { return g_cache.Index(Name); }

void GetProductList(QStringList &List, bool Names)
{
    // After an error the list holds the products read up to that point, and the error is only
    // logged.
    List.clear();
    try {
        Table &t = Products();
        for (t.First(); !t.Eof(); t.Next()) {
            if (!t.FieldByName(FieldNames::Products::Active).AsBoolean())
                continue;
            List << (Names ? t.FieldByName(FieldNames::Products::Name).AsString()
                           : IntToStr(t.FieldByName(FieldNames::Products::Index).AsInteger()));
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("GetProductList")), QStringLiteral("Error: ") + ErrorText(e));
    }
}

// ---------------------------------------------------------------------------
// Detection

QString DetectProducts(const QString &Text)
{
    // Text and keywords are both put in upper case, so the search ignores case. It finds parts of
    // words too: the keyword "art" matches "Start".
    const QString text = UpperCase(Text);
    QStringList found;
    try {
        Table &t = Products();
        for (t.First(); !t.Eof(); t.Next()) {
            if (!t.FieldByName(FieldNames::Products::Active).AsBoolean())
                continue;
            const QString name = t.FieldByName(FieldNames::Products::Name).AsString();
            QStringList keywords = GetMemoLines(t.FieldByName(FieldNames::Products::SearchAs));
            // The product's own name is a keyword even if SearchAs does not list it. With the name
            // "Widget" and SearchAs "gadget", the text "My GADGET broke" yields "Widget": the
            // result holds the name, not the keyword that matched.
            bool listed = false;
            for (const QString &k : std::as_const(keywords))
                listed = listed || SameText(k, name);
            if (!listed)
                keywords << name;
            for (const QString &k : std::as_const(keywords)) {
                // An empty keyword is skipped because every text contains the empty string, and a
                // blank SearchAs line would report the product each time.
                if (!k.isEmpty() && text.contains(UpperCase(k))) {
                    found << name;
                    // One match is enough; going on could list the same product twice.
                    break;
                }
            }
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("DetectProducts")), QStringLiteral("Error: ") + ErrorText(e));
    }
    return found.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// Name and index lists

void ProductNamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List)
{
    if (KeepAnyProduct(Text, Out, List))
        return;
    NamesToIndexes(Text, SourceSeparator, TargetSeparator, Out, List,
                   [](const QString &Name) { return GetProductIndex(Name); });
}

void ProductIndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List)
{
    if (KeepAnyProduct(Text, Out, List))
        return;
    // The lambda picks the one-argument form of GetProductName, which is overloaded and could not
    // be passed by its bare name.
    IndexesToNames(Text, SourceSeparator, TargetSeparator, Out, List,
                   [](int Index) { return GetProductName(Index); });
}

bool IsProductInList(int Index, const QString &List) { return IsIndexInStoredList(Index, List); }

// ---------------------------------------------------------------------------
// Field texts

QString GetProductNamesText(const QStringList &Products)
{
    QStringList names;
    for (const QString &item : Products) {
        // Entries that are not numbers are looked up as -1; whatever gives no name is left out, so
        // the sentence has no gaps.
        const QString name = GetProductName(StrToIntDef(Trim(item), -1));
        if (!name.isEmpty())
            names << name;
    }
    return JoinAsSentence(names);
}

QString GetProductDescriptionsText(const QStringList &Products, bool HTML)
{
    const QStringList values = CollectProductValues(
        Products, [](Table &t) { return t.FieldByName(FieldNames::Products::Description).AsString(); });
    // The separator stands between values only; in HTML the break comes at the start of the line
    // after it.
    return values.join(HTML ? QStringLiteral("\r\n<BR>") : QStringLiteral("\r\n"));
}

QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored)
{
    const QStringList values = CollectProductValues(Products, [HTML, AsStored](Table &t) {
        return FormatWebSiteValue(HTML, t.FieldByName(FieldNames::Products::WebPage).AsString(), AsStored);
    });
    return values.join(HTML ? QStringLiteral("\r\n<BR>") : QStringLiteral("\r\n"));
}

QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target)
{
    const QStringList files = CollectProductValues(
        Products, [](Table &t) { return t.FieldByName(FieldNames::Products::ImageFilename).AsString(); });
    // Mode 1 adds the file names to Target, keeping what is there, and returns an empty text. Mode
    // 2 returns one image tag for each file, and other values return the plain file names, one a
    // line.
    switch (Mode) {
    case 1:
        if (Target)
            *Target << files;
        return QString();
    case 2: {
        QStringList tags;
        for (const QString &file : files)
            tags << MakeHtmlImageTag(file, QString());
        return tags.join(QStringLiteral("\r\n<P>"));
    }
    default:
        return files.join(QStringLiteral("\r\n"));
    }
}

QString GetProductCustomFieldText(const QStringList &Products, const QString &FieldName)
{
    const QStringList values = CollectProductValues(
        Products, [&FieldName](Table &) { return GetCustomFieldValue(cftProduct, FieldName); });
    return JoinAsSentence(values);
}

// ---------------------------------------------------------------------------
// The set-up wizard's product names

void ImportProductNames(const QStringList &Names)
{
    if (Names.isEmpty())
        return;
    try {
        DataModule &dm = DM();
        Table &t = Products();
        // The example product goes only if it is the single row in the table, still has its name
        // and web page, and is not among the names to import. One product of the user's own is
        // enough to keep it.
        if (dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + TableNames::Products, {}, 0).toInt() == 1) {
            // The count above covers the whole table, while First sees only what the filter lets
            // through, so the filter goes off to reach that one row.
            if (t.Filtered())
                t.SetFiltered(false);
            t.First();
            if (!t.Eof() && t.FieldByName(FieldNames::Products::Name).AsString() == ExampleProductName
                && SameText(Trim(t.FieldByName(FieldNames::Products::WebPage).AsString()), MakerWebSite)
                && std::none_of(Names.begin(), Names.end(),
                                [](const QString &n) { return Trim(n) == ExampleProductName; })) {
                t.Delete();
                ResetProductCache();
            }
        }
    } catch (const std::exception &e) {
        // A failure here is logged and the names are still imported.
        Log(Routine(QStringLiteral("ImportProductNames")), QStringLiteral("Error: ") + ErrorText(e));
    }
    for (const QString &name : Names) {
        if (Trim(name).isEmpty())
            continue;   // a blank line of the list is no product
        // A name that occurs twice in Names is caught here as well: saving the first one reset the
        // cache, so the second is found and skipped.
        if (GetProductIndex(name) >= 0)
            continue;   // listed as it is
        // The name is stored as its own keyword, which DetectProducts recognizes and does not add
        // again.
        const QStringList keywords{name};
        // Saved with Interactive set, so a failure is reported to the user; stopping at the first
        // one avoids a message for each remaining name.
        if (SaveProduct(true, -1, name, true, nullptr, &keywords, QString(), QString(), QString()) < 0)
            break;
    }
}
