/*
 * Passes the field engine's product requests on to the free product routines, with arguments and
 * results unchanged. Each method shares its name with the routine it calls, so the leading :: is
 * needed: without it the method would call itself until the stack ran out.
 */
#include "records/RecordsProductSource.h"
#include "records/Products.h"

QString RecordsProductSource::GetProductNamesText(const QStringList &Products)
{
    return ::GetProductNamesText(Products);
}

QString RecordsProductSource::GetProductDescriptionsText(const QStringList &Products, bool HTML)
{
    return ::GetProductDescriptionsText(Products, HTML);
}

QString RecordsProductSource::GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored)
{
    return ::GetProductWebPagesText(Products, HTML, AsStored);
}

QString RecordsProductSource::GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target)
{
    return ::GetProductImagesText(Products, Mode, Target);
}

QString RecordsProductSource::GetProductCustomFieldText(const QStringList &Products, const QString &Name)
{
    return ::GetProductCustomFieldText(Products, Name);
}
