/*
 * Declares the field engine's view of products: each method takes a list of products and returns
 * one text for the whole list. The object holds no state of its own between calls.
 */
#pragma once
#include "fields/FieldSources.h"

// The field engine's products, read by the product routines.
class RecordsProductSource : public FieldProductSource {
public:
    QString GetProductNamesText(const QStringList &Products) override;
    QString GetProductDescriptionsText(const QStringList &Products, bool HTML) override;
    QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored) override;
    QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target) override;
    QString GetProductCustomFieldText(const QStringList &Products, const QString &Name) override;
};
