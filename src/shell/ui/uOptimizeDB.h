#pragma once
#include "shared/ui/KDialog.h"
#include "shell/DatabaseMaintenance.h"

class QCheckBox;
class QLabel;
class TKSpinEdit;
class TsitBitBtn;

// "Optimize Database": collects and remembers which maintenance to run; the
// main window runs it with PerformMaintenance after OK.
class TdlgOptimizeDatabase : public TKDialog {
    Q_OBJECT
public:
    // SettingsFile: the Settings.ini the choices are kept in.
    explicit TdlgOptimizeDatabase(const QString &SettingsFile, QWidget *parent = nullptr);

    void LoadOptimizeSettings();
    void SaveOptimizeSettings();
    // The choices shown now.
    TOptimizeSettings Choices() const;
    // Runs the checked steps (after OK).
    void PerformMaintenance(const TMaintenanceSteps &Steps = DefaultMaintenanceSteps());

    QLabel *lblDescription = nullptr;
    QCheckBox *chkOptimize = nullptr;
    QCheckBox *chkRepair = nullptr;
    QCheckBox *chkOptimizeBayesDB = nullptr;
    QCheckBox *chkStatistics = nullptr;
    TKSpinEdit *spnStatistics = nullptr;
    QCheckBox *chkDBLogs = nullptr;
    TKSpinEdit *spnDBLogs = nullptr;
    QLabel *lblLastUpdated = nullptr;
    TsitBitBtn *btnOK = nullptr;
    TsitBitBtn *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery(int result) override;

private:
    QString m_settingsFile;
    bool m_loaded = false;
};
