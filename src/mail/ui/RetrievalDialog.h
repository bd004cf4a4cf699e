#pragma once
// The retrieval window: shows the progress of one retrieval pass
// (RetrievalRun) and lets the user cancel it, or give up waiting for a
// server that does not answer.

#include "mail/RetrievalRun.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class RetrievalDialog : public QDialog {
    Q_OBJECT
public:
    explicit RetrievalDialog(QWidget *parent = nullptr);
    ~RetrievalDialog() override;

    // The pass the window shows (owned).
    RetrievalRun *Run = nullptr;
    // Set by the opener: the start timer starts the pass once the window shows.
    bool StartOnShow = false;

    // ---- events ----
    void FormCreate();
    void FormShow();
    // The pass's closing steps; runs once.
    void FormClose();
    void FormDestroy();
    bool FormCloseQuery();
    void btnCancelClick();
    void tmrCancelTimer();
    // Runs the pass without showing the window, then its closing steps.
    // Errors that end the pass raise to the caller.
    void StartHidden();

    QLabel *Animate1 = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pbrProgress = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *tmrStart = nullptr;
    QTimer *tmrCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void StartFromTimer();
    void EndPass();
    bool PassRunning() const;
};

// Opens the retrieval window for one pass, as the main window does: hidden
// (the pass runs at once and the window never shows) or modal. Never
// raises: an error that ends the run is logged and shown.
void RunMessageRetrieval(bool RetrieveInbox, bool Hidden, QWidget *Owner = nullptr);
