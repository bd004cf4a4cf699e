#pragma once
#include "data/QVdata.h"

// The main window as the data module sees it in tests: it names the default
// database folder and keeps the custom-field columns it is given (counting
// the grid updates). Installs itself while it lives.
class TestDataModuleHost : public DataModuleHost {
public:
    QString defaultPath;
    QStringList columns;
    int columnUpdates = 0;
    TestDataModuleHost() { DataModuleHost::setInstance(this); }
    ~TestDataModuleHost() override
    {
        if (&DataModuleHost::instance() == this)
            DataModuleHost::setInstance(nullptr);
    }
    QString DefaultDatabasePath() override { return defaultPath; }
    QStringList CustomFieldColumns() const override { return columns; }
    void SetCustomFieldColumns(const QStringList &names) override { columns = names; }
    void UpdateCustomFieldColumns() override { ++columnUpdates; }
};
