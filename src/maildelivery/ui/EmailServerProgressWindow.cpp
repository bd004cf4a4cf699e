/*
 * Passes a delivery run's progress to one parentless dialog, created in Begin and released in End.
 */
#include "platform/ProgramServices.h"
#include "maildelivery/ui/EmailServerProgressWindow.h"
#include "maildelivery/ui/DeliveryProgressDialog.h"
#include "platform/AppServices.h"

void EmailServerProgressWindow::Begin(IDeliveryRunControl &Run, const DeliveryProgress &Progress)
{
    Services().appServices->SetApplicationTitle(QStringLiteral("Vandor Relay (Preparing to Send)"));
    m_dialog = new DeliveryProgressDialog;
    m_dialog->ShowRun(Run, Progress);
}

void EmailServerProgressWindow::Update(const DeliveryProgress &Progress)
{
    // The QPointer is null before Begin, after End, or once the dialog is destroyed.
    if (m_dialog)
        m_dialog->UpdateDisplay(Progress);
}

void EmailServerProgressWindow::End(bool Sent)
{
    if (m_dialog) {
        m_dialog->EndRun(Sent);
        // Deletion waits for the event loop, so a dialog handler still running can return first.
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}
