#pragma once
#include <QString>

// The check of a custom field's name that the list editor runs for items it
// edits with eifValidate (the field engine implements it).
class CustomFieldNameCheck {
public:
    virtual ~CustomFieldNameCheck() = default;
    // True when the name may name a custom field; otherwise the user has been
    // told why and the item is dropped.
    virtual bool IsValidName(const QString &name) = 0;
};
