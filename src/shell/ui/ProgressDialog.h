#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The shared "Processing..." window of long operations: a message, a bar, an
// optional animation and an optional Cancel button. Modeless; the operation
// keeps running on the user-interface thread and lets the window repaint by
// processing pending events at a throttled rate.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

    // 0 hides the animation and shrinks the window to the message, bar and
    // button; any other number plays that animation when it exists.
    void SetAnimation(int Animation);
    // Processes pending events when the last time lies long enough back
    // (333 ms while the animation runs, 2500 ms otherwise).
    void Refresh();
    // Processes all pending events now.
    void ProcessMessagesNow();
    void FormShow();
    // "Cancel": asks, and sets or clears the processing-cancelled value.
    void btnCancelProgressClick();

    bool AnimationRunning() const;

    QLabel *aniProgress = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *lblmessage = nullptr;
    QProgressBar *pbrProgress = nullptr;
    QPushButton *btnCancelProgress = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void HideAnimation();
    void SetClientHeight(int height);
    quint32 m_lastRefreshTick = 0;
};

// The window while a progress display is open; nullptr otherwise.
extern ProgressDialog *theProgressDialog;
