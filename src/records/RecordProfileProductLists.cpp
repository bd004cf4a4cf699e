/*
 * Answers the settings' look-ups by passing each call to the profile and product routines. The
 * leading :: keeps GetProfileIndex from calling itself.
 */
#include "records/RecordProfileProductLists.h"
#include "records/Products.h"
#include "records/Profiles.h"

void RecordProfileProductLists::FillProfileList(QStringList &list) { GetProfileIndexList(list); }

void RecordProfileProductLists::FillProductList(QStringList &list) { GetProductList(list, false); }

int RecordProfileProductLists::GetProfileIndex(const QString &name) { return ::GetProfileIndex(name); }
