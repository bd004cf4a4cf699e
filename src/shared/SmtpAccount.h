#pragma once
// The SMTP client's account for the user's outgoing server settings.
#include "platform/SmtpClient.h"
#include "shared/MailRecords.h"

// The first server of the list, port 25 when none is set, TLS from the first
// byte on port 465 and STARTTLS on any other when the server uses SSL, and a
// time-out of 60 seconds when none is given.
SmtpClient::Account SmtpClientAccount(const SmtpServerSettings &Server, int TimeoutSeconds, const QString &HeloName);
