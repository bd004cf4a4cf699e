#pragma once
// Products: the things the user's messages are about, kept in the Products
// table (tblProducts) and walked in Index order.
//
// Relevant-product lists: empty (not tied to products), "Any_Product", or
// indexes with "/" before, between and after them ("/2/5/"). Lists exchanged
// with record files hold names separated by "," or the word "Any_Product".
// A list of chosen products (the input of the product fields) holds one
// product Index (as text) an item.

#include "data/FieldNames.h"
#include <QString>
#include <QStringList>

// AnyProductText (data/FieldNames.h) is the word that ties a response or quick
// text to any product.

// The name of the sample product a new database receives.
extern const QString ExampleProductName;

// Appends (New) or edits the product with that Index and writes the name (as
// given), description, web page and image file; SearchAs and CustomFields
// replace the stored lines when given. The product is made active. Its
// Index, or -1 on failure.
int SaveProduct(bool New, int Index, const QString &Name, bool Interactive, const QStringList *CustomFields,
                const QStringList *SearchAs, const QString &ImageFilename, const QString &WebPage,
                const QString &Description);

// The product wizard (Index above 0 is located first; raises "Unable to
// locate the selected Product item" when it is missing). True on OK.
bool EditProductRecord(int Index, bool New, const QString &PresetName);
// The wizard for a new product with that name; its Index, or -1.
int CreateProduct(const QString &PresetName = QString());
bool EditProduct(int Index);
// Deletes the product (lists that name it keep its Index). True on success.
bool DeleteProduct(int Index, bool Interactive);

// Clears List and adds the name (Names) or the Index of every active product.
void GetProductList(QStringList &List, bool Names);
// Name and Index look-ups through a one-entry cache; an Index of 0 or less or
// an unknown one gives an empty name, an empty or unknown name -1. Names
// match exactly (with case).
QString GetProductName(int Index);
void GetProductName(int Index, QString &Name);
int GetProductIndex(const QString &Name);
void ResetProductCache();

// The names of the active products that the text mentions (a keyword of the
// SearchAs lines or the name occurring anywhere in it, without case), joined
// by ",". Empty when none.
QString DetectProducts(const QString &Text);

// As the profile conversions; a text that is exactly "Any_Product" comes back
// unchanged (List stays empty).
void ProductNamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List = nullptr);
void ProductIndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List = nullptr);
// True for an empty list or one that holds "/" + Index + "/".
bool IsProductInList(int Index, const QString &List);

// The texts of the product fields for a list of chosen products. Products
// that cannot be found or whose value is empty add nothing.
// Names: as a sentence ("A", "A and B", "A, B and C").
QString GetProductNamesText(const QStringList &Products);
// Descriptions one a line ("\r\n", or "\r\n<BR>" for HTML).
QString GetProductDescriptionsText(const QStringList &Products, bool HTML);
// Web pages as web values (without "http://" unless AsStored; links in HTML),
// joined as the descriptions.
QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored);
// Image files: Mode 1 adds each to Target (the text is empty), Mode 2 gives
// image tags joined by "\r\n<P>", other modes the file names joined by "\r\n".
QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target = nullptr);
// Each product's value of the custom field, as a sentence.
QString GetProductCustomFieldText(const QStringList &Products, const QString &FieldName);

// The set-up wizard's list of products (it shows the active products, and
// the user adds, keeps or removes lines): creates one product a new name (the
// name as its only keyword), in order; blank names and names that exist
// already are passed over; a name that cannot be saved ends the import.
// The example product of a new database is removed first when it is the
// only product and the list no longer names it.
void ImportProductNames(const QStringList &Names);
