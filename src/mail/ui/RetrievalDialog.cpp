/*
 * Runs one mail retrieval pass behind a small progress window and decides when that window may
 * close. Showing the window arms a start timer, which calls Run->Start; that call returns when the
 * pass is over, and EndPass then closes the window. While the pass runs, Cancel, Escape and a
 * close event only ask it to stop, and a second timer offers to give up if that takes too long. A
 * real close goes through FormClose, which stops both timers and finishes the pass.
 */
#include "mail/ui/RetrievalDialog.h"

#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "shared/ui/AnimationPlayer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kAppTitle = QStringLiteral("Vandor Relay");
const int kRetrievalAnimation = 1003;
}

RetrievalDialog::RetrievalDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgGetMessages"));
    // With CustomizeWindowHint only the hints named here apply, so the title bar has no close
    // button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Preparing..."));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    resize(387, 138);

    Animate1 = new QLabel(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setAlignment(Qt::AlignCenter);
    lblProgress = new QLabel(QStringLiteral("Preparing..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setTextFormat(Qt::PlainText);
    QFont bold = font;
    bold.setPointSize(10);
    bold.setBold(true);
    lblProgress->setFont(bold);
    pbrProgress = new QProgressBar(this);
    pbrProgress->setObjectName(QStringLiteral("pbrProgress"));
    pbrProgress->setRange(0, 100);
    pbrProgress->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &RetrievalDialog::btnCancelClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Animate1);
    layout->addWidget(lblProgress);
    layout->addWidget(pbrProgress);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setSingleShot(true);
    tmrStart->setInterval(333);
    connect(tmrStart, &QTimer::timeout, this, &RetrievalDialog::StartFromTimer);
    tmrCancel = new QTimer(this);
    tmrCancel->setObjectName(QStringLiteral("tmrCancel"));
    tmrCancel->setSingleShot(true);
    // The first wait after Cancel is 20 seconds. tmrCancelTimer adds a minute for each further
    // wait the user agrees to, giving 80 and then 140 seconds.
    tmrCancel->setInterval(20000);
    connect(tmrCancel, &QTimer::timeout, this, &RetrievalDialog::tmrCancelTimer);

    Run = new RetrievalRun(this);
    connect(Run, &RetrievalRun::ProgressChanged, pbrProgress, &QProgressBar::setValue);
    connect(Run, &RetrievalRun::ProgressTextChanged, this, [this](const QString &text) {
        lblProgress->setText(text);
        // repaint() draws at once, so the text is current even while the pass keeps the event loop
        // from running.
        lblProgress->repaint();
    });

    FormCreate();
}

// Animate1 is still valid here, because Qt deletes child widgets in the base class destructor,
// after this body.
RetrievalDialog::~RetrievalDialog() { FormDestroy(); }

// An abandoned pass no longer counts as running, even if Run is still busy, so the window can then
// close.
bool RetrievalDialog::PassRunning() const { return Run->Busy() && !Run->Abandoned(); }

void RetrievalDialog::FormCreate()
{
    const RetrievalMethod method = Options().RetrieveMethod;
    // Method 0 reads the user's mail account (IMAP), not a program called
    // Outlook, so the window names the account.
    if (method == RetrievalMethod::ImapAccount)
        lblProgress->setText(QStringLiteral("Connecting to Mail Account..."));
    else if (method == RetrievalMethod::LocalMaildir)
        lblProgress->setText(QStringLiteral("Connecting to E-mail Software..."));
    else if (method == RetrievalMethod::Pop3)
        lblProgress->setText(QStringLiteral("Connecting to Mail Server..."));
    if (method == RetrievalMethod::LocalMaildir)
        pbrProgress->setVisible(false);
}

void RetrievalDialog::FormShow()
{
    Services().retrievalShell->SetApplicationTitle(kAppTitle + QStringLiteral(" (Preparing...)"));
    if (LoadAviResource(Animate1, kRetrievalAnimation) && Animate1->movie())
        Animate1->movie()->start();
    setWindowTitle(QStringLiteral("Retrieving Inbox Messages..."));
    if (StartOnShow)
        tmrStart->start();
}

void RetrievalDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // handling them would arm the start timer again.
    if (!event->spontaneous())
        FormShow();
}

bool RetrievalDialog::FormCloseQuery() { return true; }

void RetrievalDialog::closeEvent(QCloseEvent *event)
{
    // Closing while a pass runs is a request to cancel it; the pass closes
    // the window when it has stopped safely.
    if (PassRunning()) {
        event->ignore();
        btnCancelClick();
        return;
    }
    event->accept();
    // QDialog::closeEvent rejects a visible dialog, which leads through done() to FormClose again,
    // so the closing steps must stand being run twice.
    FormClose();
    QDialog::closeEvent(event);
}

void RetrievalDialog::reject()
{
    // Escape arrives here without a close event, so the check made in closeEvent is needed here
    // too.
    if (PassRunning()) {
        btnCancelClick();
        return;
    }
    done(QDialog::Rejected);
}

void RetrievalDialog::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void RetrievalDialog::FormClose()
{
    tmrStart->stop();
    tmrCancel->stop();
    Run->Finish();
}

void RetrievalDialog::FormDestroy()
{
    if (Animate1 && Animate1->movie())
        Animate1->movie()->stop();
}

void RetrievalDialog::btnCancelClick()
{
    Run->Cancel();
    Services().desktop->Beep(0);
    setWindowTitle(QStringLiteral("Closing..."));
    tmrCancel->start();
}

void RetrievalDialog::tmrCancelTimer()
{
    tmrCancel->stop();
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("This window is taking a long time to close safely.  Do you want to continue waiting?"),
        MsgKind::Confirmation, mbYesNo);
    if (answer != mrYes) {
        // Give up: the connection is dropped, so the server deletes nothing.
        Run->Abandon();
        EndPass();
        return;
    }
    tmrCancel->setInterval(tmrCancel->interval() + 60000);
    tmrCancel->start();
}

void RetrievalDialog::EndPass()
{
    // After giving up, the window is already hidden when Start returns to StartFromTimer; this
    // check keeps done() from running a second time.
    if (isVisible())
        done(QDialog::Accepted);
}

void RetrievalDialog::StartFromTimer()
{
    tmrStart->stop();
    // An exception must not leave a slot called by Qt's event loop, so it is logged and shown
    // here, and the window then closes as after a normal pass.
    try {
        Run->Start();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(Routine("StartRetrieval"), text);
        Services().prompter->Message(text, MsgKind::Error, mbOK);
    }
    EndPass();
}

void RetrievalDialog::StartHidden()
{
    tmrStart->stop();
    // A hidden window is never closed, so its closing steps run here.
    const auto close = qScopeGuard([this] { FormClose(); });
    // The guard runs FormClose even when Start throws, and the exception still goes on to the
    // caller.
    Run->Start();
}

// ---- the opener ----------------------------------------------------------------------------------------

void RunMessageRetrieval(bool RetrieveInbox, bool Hidden, QWidget *Owner)
{
    if (Hidden) {
        RunHiddenRetrieval(RetrieveInbox);
        return;
    }
    RetrievalDialog dlg(Owner);
    // These settings have to be in place before exec(): showing the window reads StartOnShow and
    // arms the timer with its interval, here 333 + 20 = 353 ms.
    dlg.Run->RetrieveInbox = RetrieveInbox;
    dlg.tmrStart->setInterval(dlg.tmrStart->interval() + 20);
    dlg.StartOnShow = true;
    dlg.exec();
}
