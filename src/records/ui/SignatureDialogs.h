#pragma once
// The body editor and the preview as the profile wizard opens them for a
// signature: the editor in its profile-signature mode (true when the user
// saved; Text is then the edited text) and the preview of the signature's
// fields filled from the profile's sender, company and web site.
#include "shared/MailRecords.h"
#include <QString>

bool EditProfileSignature(bool Html, const QString &Caption, QString &Text, const SmtpAddress &Sender,
                          const QString &Company, const QString &WebSite);
bool PreviewProfileSignature(bool Html, const QString &Text, const SmtpAddress &Sender, const QString &Company,
                             const QString &WebSite);
