#pragma once
#include "shared/ui/DialogBase.h"
#include "shell/DatabaseMaintenance.h"

class QCheckBox;
class QLabel;
class SpinEdit;
class GlyphButton;

// "Optimize Database": collects and remembers which maintenance to run; the
// main window runs it with PerformMaintenance after OK.
class OptimizeDatabaseDialog : public DialogBase {
    Q_OBJECT
public:
    // SettingsFile: the Settings.ini the choices are kept in.
    explicit OptimizeDatabaseDialog(const QString &SettingsFile, QWidget *parent = nullptr);

    void LoadOptimizeSettings();
    void SaveOptimizeSettings();
    // The choices shown now.
    OptimizeSettings Choices() const;
    // Runs the checked steps (after OK); how the run ended is kept for the
    // word the user gets afterwards.
    void PerformMaintenance(const MaintenanceSteps &Steps = DefaultMaintenanceSteps());
    MaintenanceEnd RunEnd() const { return m_end; }

    QLabel *lblDescription = nullptr;
    QCheckBox *chkOptimize = nullptr;
    QCheckBox *chkRepair = nullptr;
    QCheckBox *chkOptimizeBayesDB = nullptr;
    QCheckBox *chkStatistics = nullptr;
    SpinEdit *spnStatistics = nullptr;
    QCheckBox *chkDBLogs = nullptr;
    SpinEdit *spnDBLogs = nullptr;
    QLabel *lblLastUpdated = nullptr;
    GlyphButton *btnOK = nullptr;
    GlyphButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery(int result) override;
    // F1: the page of the dialog (it has no Help button).
    bool ShowHelpPage() override;

private:
    QString m_settingsFile;
    bool m_loaded = false;
    MaintenanceEnd m_end = MaintenanceEnd::Finished;
};
