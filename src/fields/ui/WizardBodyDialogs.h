/*
 * Declares the calls through which a wizard hands over a body, with its attachments and web form
 * settings, for editing or preview. The edit calls take text and attachments by reference and
 * return a bool, while the previews take everything as const.
 */
#pragma once
// The body editor ("Edit Text") and the preview as the response and
// quick-text wizards open them.
#include <QString>
#include <QStringList>

// When this returns false, text and attachments still hold what the caller passed in.
bool WizardEditResponseBody(bool html, const QString &caption, QString &text, const QString &subject,
                            QStringList &attachments, bool webFormReply, const QStringList &webFormFields,
                            const QString &webFormDelimiter, const QString &replyAddressSource,
                            const QString &replyNameSource, const QString &webFormSubject);
bool WizardEditQuickTextBody(bool html, const QString &caption, QString &text, QStringList &attachments);
void WizardPreviewResponse(bool html, const QString &text, const QString &subject, const QStringList &attachments,
                           bool isWebForm, const QStringList &webFormFields, const QString &delimiter,
                           const QString &emailField, const QString &fullNameField, const QString &webFormSubject);
void WizardPreviewQuickText(bool html, const QString &text, const QStringList &attachments);
