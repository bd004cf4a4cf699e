#pragma once
#include "fields/FieldSources.h"

// The field engine's quick texts, read from the Quick Text table.
class TableQuickTextSource : public FieldQuickTextSource {
public:
    bool LoadQuickTextByFieldName(const QString &FieldName, FieldQuickText &QuickText, bool MarkUsed) override;
    QString FindFieldNameByAutoText(const QString &Word) override;
};
