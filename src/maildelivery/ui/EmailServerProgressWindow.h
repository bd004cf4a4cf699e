#pragma once
// The window every run of the built-in mail server shows
// (ProgramServices::emailServerProgressWindow): a "Message Sending Progress"
// window from Begin to End.

#include "maildelivery/DeliveryRun.h"

#include <QPointer>

class DeliveryProgressDialog;

class EmailServerProgressWindow : public IDeliveryProgressWindow {
public:
    void Begin(IDeliveryRunControl &Run, const DeliveryProgress &Progress) override;
    void Update(const DeliveryProgress &Progress) override;
    void End(bool Sent) override;

private:
    QPointer<DeliveryProgressDialog> m_dialog;
};
