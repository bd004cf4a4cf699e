#pragma once
// Opening "Edit Text", the large editor of one body text. Each routine runs
// the editor modally and returns true when the user saved: Text then holds
// the edited text and Attachments (where taken) the attachment list with the
// files dropped into the editor. Otherwise both are left unchanged.
#include "fields/ui/TextEditorWindows.h"

bool EditResponseBody(bool html, const QString &caption, QString &text, const QString &subject,
                      QStringList &attachments, bool webFormReply, const QStringList &webFormFields,
                      const QString &webFormDelimiter, const QString &replyAddressSource,
                      const QString &replyNameSource, const QString &webFormSubject, QWidget *parent = nullptr);
bool EditQuickTextBody(bool html, const QString &caption, QString &text, QStringList &attachments,
                       QWidget *parent = nullptr);
bool EditProfileSignature(bool html, const QString &caption, QString &text, const SmtpAddress &sender,
                          const QString &company, const QString &webSite, QWidget *parent = nullptr);
bool EditSnippetText(bool html, const QString &caption, QString &text, QWidget *parent = nullptr);
