#pragma once
#include <QString>
#include <QStringList>

// What the settings read of the profile and product records (the records
// subsystem, above the settings, implements it).
class ProfileProductLists {
public:
    virtual ~ProfileProductLists() = default;
    // Fills the list with the Index (as text) of every active profile, in
    // priority order.
    virtual void FillProfileList(QStringList &list) = 0;
    // Fills the list with the Index (as text) of every active product.
    virtual void FillProductList(QStringList &list) = 0;
    // The Index of the profile of that name; -1 when none.
    virtual int GetProfileIndex(const QString &name) = 0;
};
