#pragma once
#include "settings/ProfileProductLists.h"

// The settings' look-ups of profiles and products, read from their tables.
class RecordProfileProductLists : public ProfileProductLists {
public:
    void FillProfileList(QStringList &list) override;
    void FillProductList(QStringList &list) override;
    int GetProfileIndex(const QString &name) override;
};
