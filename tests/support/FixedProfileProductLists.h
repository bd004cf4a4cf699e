#pragma once
#include "settings/ProfileProductLists.h"
#include <QHash>

// Profiles and products as a test fixes them: the lists handed out (each
// fill counted) and the profiles' indexes by name.
class FixedProfileProductLists : public ProfileProductLists {
public:
    void FillProfileList(QStringList &list) override
    {
        ++profileFills;
        list = profiles;
    }
    void FillProductList(QStringList &list) override
    {
        ++productFills;
        list = products;
    }
    int GetProfileIndex(const QString &name) override { return profileIndexes.value(name, -1); }

    QStringList profiles;
    QStringList products;
    QHash<QString, int> profileIndexes;
    int profileFills = 0;
    int productFills = 0;
};
