#pragma once
#include "ScopedService.h"
#include "data/DataModule.h"

// The application host as the data module sees it in tests: it names the
// default database folder, keeps the custom-field columns it is given
// (counting the grid updates) and shows no grid. It is the program's
// dataModuleHost while it lives.
class TestDataModuleHost : public DataModuleHost {
public:
    QString defaultPath;
    QStringList columns;
    int columnUpdates = 0;
    TestDataModuleHost() : m_scope(&ProgramServices::dataModuleHost, this) {}
    QString DefaultDatabasePath() override { return defaultPath; }
    void ClearSettingsFolderCache() override {}
    void EnableDatabaseCommands(bool) override {}
    void ClearProfileList() override {}
    QStringList CustomFieldColumns() const override { return columns; }
    void SetCustomFieldColumns(const QStringList &names) override { columns = names; }
    void UpdateCustomFieldColumns() override { ++columnUpdates; }
    void SetMainWindowCaption(const QString &) override {}
    int GetAutoBackUp() const override { return 0; }
    void BackUpDatabase() override {}
    bool GridShowsTable(Grid, const Table *) const override { return false; }
    GridPlace GridRememberPlace(Grid) override { return GridPlace(); }
    void GridRestorePlace(Grid, const GridPlace &) override {}
    bool RespondWindowBusy() const override { return false; }

private:
    ScopedService<DataModuleHost> m_scope;
};
