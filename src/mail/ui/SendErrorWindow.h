#pragma once
// The sending module's error display (ProgramServices::sendErrorWindow): the
// "Sending Error" window, shown modally, or the one that is open already
// receiving the text.

#include "mail/SendingModule.h"

class SendErrorWindow : public ISendErrorWindow {
public:
    Answer Show(const QString &Text, bool ShowErrors, const QString &Heading) override;
};
