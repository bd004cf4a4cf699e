#include "fields/CustomFieldNameRules.h"
#include "fields/uCustomFields.h"

bool CustomFieldNameRules::IsValidName(const QString &name) { return ValidateCustomFieldName(name); }
