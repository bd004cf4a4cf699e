#pragma once
// The base of the import and export wizards: the settings file holding the
// wizard's last choices, FormShow the first time the wizard shows, and the
// kind of records chosen on the first page.

#include "shared/ui/WizardDialog.h"

class QRadioButton;

class RecordExchangeWizard : public WizardDialog {
    Q_OBJECT
public:
    explicit RecordExchangeWizard(QWidget *parent = nullptr);

    // The settings file holding the wizard's last choices.
    QString SettingsFileName;

    // Sets the wizard up from its last choices and shows the first page.
    virtual void FormShow() = 0;

    // The main window's modes that show records of a kind.
    static constexpr int HistoryViewMode = 4;
    static constexpr int ContactsViewMode = 5;
    // The kind of records the main window's mode shows: contacts, or the
    // Mail History's messages; Otherwise in every other mode.
    static int KindShownInMode(int MainMode, int Otherwise);

protected:
    void showEvent(QShowEvent *event) override;
    // The kind of records (ImportRecordKind) chosen by the first page's
    // buttons: responses unless one of these is checked.
    static int ChosenKind(const QRadioButton *QuickText, const QRadioButton *Contacts, const QRadioButton *Messages);

    // The page of fields and formats follows the kind chosen.
    bool m_kindPrepared = false;

private:
    bool m_shown = false;
};
