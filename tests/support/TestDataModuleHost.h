#pragma once
#include "ScopedService.h"
#include "data/DataModule.h"
#include <QVector>
#include <functional>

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
    // The window's side of statistics and queries: recorded, and the query's
    // event handling runs the test's function when one is set.
    QVector<int> activity;
    int weeklyUpdates = 0;
    bool filteringContacts = false;
    QStringList statusCalls;
    std::function<void()> onProcessMessages;
    void AddToActivityCounter(int Event) override { activity << Event; }
    void UpdateWeeklyStatsDisplay() override { ++weeklyUpdates; }
    bool FilteringContacts() const override { return filteringContacts; }
    void ShowStatusProgress(int PercentDone, int Total) override
    {
        statusCalls << QStringLiteral("progress %1 of %2").arg(PercentDone).arg(Total);
    }
    void HideStatusProgress() override { statusCalls << QStringLiteral("hide progress"); }
    void SetStatusText(const QString &Text) override { statusCalls << QStringLiteral("text '%1'").arg(Text); }
    void ProcessMessages() override
    {
        if (onProcessMessages)
            onProcessMessages();
    }

private:
    ScopedService<DataModuleHost> m_scope;
};
