#pragma once
// The "Message Sending Progress" window of a direct-delivery run: one row
// per delivery slot with its recipient, status and time, the run's counts,
// and the buttons to stop the run, end one slot or change the time-out. The
// run itself (maildelivery/DeliveryRun) is widget-free; this window only
// shows it and passes the user's requests on.

#include "maildelivery/DeliveryRun.h"

#include <QDialog>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class DeliveryProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeliveryProgressDialog(QWidget *parent = nullptr);

    // The run shown (not owned); set by ShowRun, cleared when it ends.
    IDeliveryRunControl *Run = nullptr;
    bool Direct = true;

    // Shows the window for a run, without waiting.
    void ShowRun(IDeliveryRunControl &RunControl, const DeliveryProgress &Progress);
    // Refreshes the rows and the counts.
    void UpdateDisplay(const DeliveryProgress &Progress);
    // The run is over: the window closes with OK when a message was sent.
    void EndRun(bool Sent);
    // Rows for n slots: 3 when n <= 3, 5 when n < 6, else 10.
    void SizeProgressList(int Rows);
    // The list's height for 5 rows at 96 pixels per inch.
    static constexpr int DesignedListHeight = 108;

    // ---- events ----
    void btnCancelClick();   // Abort Sending and Pause Sending
    void mnuTerminateClick();
    void mnuSetTimeOutClick();

    QLabel *lblTask = nullptr;
    QLabel *lblSubject = nullptr;
    QTreeWidget *lvwProcessing = nullptr;
    QLabel *lblSendCount = nullptr;
    QProgressBar *pbrSendProgress = nullptr;
    QLabel *lblSuccessRate = nullptr;
    QLabel *lblTimeTaken = nullptr;
    QLabel *lblSecondsPerMessage = nullptr;
    QLabel *lblTimeRemaining = nullptr;
    QPushButton *btnViewRecipients = nullptr;
    QPushButton *btnShowLog = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenu *popSend = nullptr;

protected:
    void reject() override;

private:
    double m_average = 0;   // running average of seconds per message
};
