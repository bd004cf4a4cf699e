#pragma once
// The main window as the application host reaches it: the window registers
// itself with the host when it is created and unregisters when it is
// destroyed. Everything here is window work; the host keeps the state.
#include "data/DataModule.h"
#include <QString>

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The progress display: opened when it is not open (with or without its
    // Cancel button and with the animation), then given its caption, message
    // and (when Percent >= 0) its percentage. ProcessNow lets the user's
    // Cancel click through at once. True when the display was opened now.
    virtual bool ShowProgressDisplay(const QString &caption, const QString &message, int percent, bool cancellable,
                                     int animation, bool processNow) = 0;
    virtual void CloseProgressDisplay() = 0;
    // The window's title, which the task bar shows.
    virtual void ShowTitle(const QString &title) = 0;
    // Frees the splash window when there is one.
    virtual void CloseSplash() = 0;
    // The database commands follow whether a database is open.
    virtual void EnableDatabaseCommands(bool databaseOpen) = 0;
    // The grids show the contact custom-field columns the host keeps.
    virtual void UpdateCustomFieldColumns() = 0;
    // The grids and their places around a delete.
    virtual bool GridShowsTable(DataModuleHost::Grid grid, const Table *table) const = 0;
    virtual DataModuleHost::GridPlace GridRememberPlace(DataModuleHost::Grid grid) = 0;
    virtual void GridRestorePlace(DataModuleHost::Grid grid, const DataModuleHost::GridPlace &place) = 0;
    // The respond window is sending and moving on.
    virtual bool RespondWindowBusy() const = 0;
    // A message was processed (a reply or forward queued in the Outbox): the
    // window's automation sends it as the Options say.
    virtual void SendAfterProcessing() = 0;
    // The status bar: its search progress (Position of Total; hidden when
    // not Visible) and its text.
    virtual void ShowStatusBarProgress(bool Visible, int Position, int Total) = 0;
    virtual void ShowStatusBarText(const QString &text) = 0;
    // The information page's weekly activity counters.
    virtual void ShowWeeklyCounts(int replied, int forwarded, int archived, int deleted) = 0;

    // ---- Settings ----
    // The first command-line parameter ("/C", "/DEBUG", ...); empty when none.
    virtual QString FirstParameter() const = 0;
    // The toolbars and docks go back where the registry says; may raise.
    virtual void RestoreToolbarPositions() = 0;
    // The set-up wizard; a first run that finishes saves the settings at once.
    virtual void RunSetUpWizard(bool firstRun) = 0;
};
