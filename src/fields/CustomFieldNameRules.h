#pragma once
#include "shared/CustomFieldNameCheck.h"

// The custom-field name rule of the field engine (ValidateCustomFieldName).
class CustomFieldNameRules : public CustomFieldNameCheck {
public:
    bool IsValidName(const QString &name) override;
};
