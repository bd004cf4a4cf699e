#pragma once
#include "shared/CustomFieldNameCheck.h"
#include <functional>

// A custom-field name rule a test scripts (without a script every name passes).
class ScriptedCustomFieldNameCheck : public CustomFieldNameCheck {
public:
    bool IsValidName(const QString &name) override { return !isValid || isValid(name); }
    std::function<bool(const QString &name)> isValid;
};
