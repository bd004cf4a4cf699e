/*
 * Passes each name to ValidateCustomFieldName, which also shows the refusal message.
 */
#include "fields/CustomFieldNameRules.h"
#include "fields/CustomFields.h"

bool CustomFieldNameRules::IsValidName(const QString &name) { return ValidateCustomFieldName(name); }
