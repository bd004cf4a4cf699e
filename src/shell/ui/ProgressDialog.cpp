/*
 * Runs the small fixed-size progress window and keeps it responsive while a long operation holds
 * the user-interface thread. The operation calls Refresh often, which lets pending events run only
 * when enough time has passed; those events repaint the window and also deliver the clicks on
 * Cancel. Cancel and Escape ask the user and store the answer in the application services, so the
 * operation itself has to look there and stop. SetAnimation switches between a tall layout with
 * the picture and a short one without it.
 */
#include "shell/ui/ProgressDialog.h"
#include "platform/Errors.h"
#include "shared/ui/ControlRoutines.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "platform/AppServices.h"
#include "platform/Prompter.h"
#include "shared/ui/AnimationPlayer.h"
#include "settings/SubsystemServices.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

// The constructor does not set this pointer; whoever creates the shared window has to. The
// destructor clears it.
ProgressDialog *theProgressDialog = nullptr;

namespace {
const int DesignClientWidth = 381;
const int Panel2Height = 76;

// Milliseconds since the first call, never 0 (0 means "never refreshed").
quint32 TickCount()
{
    static QElapsedTimer timer;
    // The clock starts with the first call, which therefore returns about 1.
    if (!timer.isValid())
        timer.start();
    return static_cast<quint32>(timer.elapsed()) + 1u;
}
}

ProgressDialog::ProgressDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dlgProgress"));
    setWindowTitle(QStringLiteral("Processing..."));
    setModal(false);

    aniProgress = new QLabel(this);
    aniProgress->setObjectName(QStringLiteral("aniProgress"));
    aniProgress->setGeometry(10, 8, 270, 60);
    aniProgress->setAlignment(Qt::AlignCenter);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));

    lblmessage = new QLabel(Panel2);
    lblmessage->setObjectName(QStringLiteral("lblmessage"));
    lblmessage->setGeometry(10, 1, 361, 39);
    lblmessage->setWordWrap(true);
    lblmessage->setTextFormat(Qt::PlainText);
    lblmessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pbrProgress = new QProgressBar(Panel2);
    pbrProgress->setObjectName(QStringLiteral("pbrProgress"));
    pbrProgress->setGeometry(10, 44, 293, 17);
    pbrProgress->setRange(0, 100);
    pbrProgress->setValue(0);
    pbrProgress->setTextVisible(false);

    btnCancelProgress = new QPushButton(QStringLiteral("Cancel"), Panel2);
    btnCancelProgress->setObjectName(QStringLiteral("btnCancelProgress"));
    btnCancelProgress->setGeometry(312, 41, 60, 22);
    btnCancelProgress->setDefault(true);
    // An operation that can be cancelled has to enable the button itself. Until then Escape does
    // nothing either, as reject checks the same state.
    btnCancelProgress->setEnabled(false);
    connect(btnCancelProgress, &QPushButton::clicked, this, [this] { btnCancelProgressClick(); });

    // The tall layout: 76 + 8 + 60 = 144 pixels.
    SetClientHeight(Panel2Height + aniProgress->y() + aniProgress->height());
}

ProgressDialog::~ProgressDialog()
{
    // Destroying some other dialog must not clear the pointer to the shared one.
    if (theProgressDialog == this)
        theProgressDialog = nullptr;
}

// At a height of 144 Panel2 starts at y 68, below the animation; at 76 it starts at 0 and fills
// the window.
void ProgressDialog::SetClientHeight(int height)
{
    setFixedSize(DesignClientWidth, height);
    // Panel2 stays aligned to the bottom.
    Panel2->setGeometry(0, height - Panel2Height, DesignClientWidth, Panel2Height);
}

void ProgressDialog::HideAnimation()
{
    LoadAviResource(aniProgress, 0);
    aniProgress->setVisible(false);
    SetClientHeight(Panel2Height);
}

void ProgressDialog::SetAnimation(int Animation)
{
    try {
        if (Animation == 0) {
            HideAnimation();
            return;
        }
        // An animation that cannot be loaded, or that throws, ends in the short layout, so a
        // missing picture does not stop the operation.
        if (!LoadAviResource(aniProgress, Animation)) {
            HideAnimation();
            return;
        }
        aniProgress->setVisible(true);
        SetClientHeight(Panel2Height + aniProgress->y() + aniProgress->height());
    } catch (...) {
        HideAnimation();
    }
}

bool ProgressDialog::AnimationRunning() const
{
    const QMovie *movie = aniProgress->movie();
    // A label counts as visible only while its window is shown, so a hidden dialog reports false
    // even with a movie loaded, and Refresh then uses the longer gap.
    return movie && aniProgress->isVisible() && movie->state() == QMovie::Running;
}

void ProgressDialog::FormShow()
{
    // Zero makes the next Refresh process events at once, whatever the gap.
    m_lastRefreshTick = 0;
    try {
        if (QMovie *movie = aniProgress->movie())
            movie->start();
    } catch (const std::exception &e) {
        LogError(Routine("FormShow"), e);
    } catch (...) {
        LogError(Routine("FormShow"), QStringLiteral("Unknown error"));
    }
}

void ProgressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after the window was
    // minimised. Centring again would move a window that the user has placed elsewhere.
    if (event->spontaneous())
        return;
    CentreOnScreen(this);
    FormShow();
}

void ProgressDialog::Refresh()
{
    // With the animation running and the last refresh at tick 1000, a call at 1333 does nothing
    // and one at 1334 processes events.
    const quint32 gap = AnimationRunning() ? 333u : 2500u;
    // Unsigned arithmetic, as a wrapping tick counter needs.
    if (m_lastRefreshTick == 0 || TickCount() - m_lastRefreshTick > gap)
        ProcessMessagesNow();
}

void ProgressDialog::ProcessMessagesNow()
{
    QCoreApplication::processEvents();
    // The tick is taken after the events, so time spent in their handlers, such as an open cancel
    // question, does not count towards the gap. Handlers run inside this call, so the operation
    // must be ready for them at each refresh.
    m_lastRefreshTick = TickCount();
}

void ProgressDialog::btnCancelProgressClick()
{
    Services().desktop->Beep(1);
    const bool yes = Services().prompter->Message(QStringLiteral("Are you sure you want to cancel processing?"),
                                                  MsgKind::Confirmation, mbYesNo) == mrYes;
    // Answering No writes Running, which also takes back an earlier Cancelled.
    Services().appServices->SetProcessingCancelled(yes ? AppServices::Cancelled : AppServices::Running);
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    // The window has no close box; only its owner frees it.
    event->ignore();
}

void ProgressDialog::reject()
{
    // Escape acts as the Cancel button, and only while that is enabled.
    if (btnCancelProgress->isEnabled())
        btnCancelProgressClick();
}
