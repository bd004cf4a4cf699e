#include "records/RecordProfileProductLists.h"
#include "records/uProductGlobals.h"
#include "records/uProfileGlobals.h"

void RecordProfileProductLists::FillProfileList(QStringList &list) { GetProfileIndexList(list); }

void RecordProfileProductLists::FillProductList(QStringList &list) { GetProductList(list, false); }

int RecordProfileProductLists::GetProfileIndex(const QString &name) { return ::GetProfileIndex(name); }
