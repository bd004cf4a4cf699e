#pragma once
#include "shell/MainWindowView.h"
#include <QList>
#include <QStringList>

// A main window for the application host's tests: it records what the host
// asks of it (one line per call) and answers the grid questions as told.
class RecordingMainWindowView : public MainWindowView {
public:
    QStringList calls;
    QStringList titles;
    bool progressOpen = false;
    int lastPercent = -1;
    QString lastCaption, lastMessage;
    bool lastCancellable = false;
    const Table *gridTable = nullptr;
    DataModuleHost::GridPlace place;
    QList<DataModuleHost::GridPlace> restored;
    bool respondBusy = false;

    bool ShowProgressDisplay(const QString &caption, const QString &message, int percent, bool cancellable, int,
                             bool) override
    {
        const bool opened = !progressOpen;
        progressOpen = true;
        lastCaption = caption;
        lastMessage = message;
        lastPercent = percent;
        lastCancellable = cancellable;
        calls << QStringLiteral("progress %1 %2 %3").arg(caption, message).arg(percent);
        return opened;
    }
    void CloseProgressDisplay() override
    {
        progressOpen = false;
        calls << QStringLiteral("close progress");
    }
    void ShowTitle(const QString &title) override { titles << title; }
    void CloseSplash() override { calls << QStringLiteral("close splash"); }
    void EnableDatabaseCommands(bool open) override
    {
        calls << (open ? QStringLiteral("commands on") : QStringLiteral("commands off"));
    }
    void UpdateCustomFieldColumns() override { calls << QStringLiteral("columns"); }
    bool GridShowsTable(DataModuleHost::Grid, const Table *table) const override { return table && table == gridTable; }
    DataModuleHost::GridPlace GridRememberPlace(DataModuleHost::Grid) override { return place; }
    void GridRestorePlace(DataModuleHost::Grid, const DataModuleHost::GridPlace &p) override { restored << p; }
    bool RespondWindowBusy() const override { return respondBusy; }
    void SendAfterProcessing() override { calls << QStringLiteral("send after processing"); }
    void ShowStatusBarProgress(bool visible, int position, int total) override
    {
        calls << QStringLiteral("status progress %1 %2 of %3").arg(visible ? "on" : "off").arg(position).arg(total);
    }
    void ShowStatusBarText(const QString &text) override { calls << QStringLiteral("status text '%1'").arg(text); }
    void ShowWeeklyCounts(int replied, int forwarded, int archived, int deleted) override
    {
        calls << QStringLiteral("weekly %1/%2/%3/%4").arg(replied).arg(forwarded).arg(archived).arg(deleted);
    }

    QString firstParameter;
    QString FirstParameter() const override { return firstParameter; }
    void RestoreToolbarPositions() override { calls << QStringLiteral("toolbars"); }
    void RunSetUpWizard(bool firstRun) override
    {
        calls << (firstRun ? QStringLiteral("wizard first run") : QStringLiteral("wizard"));
    }
};
