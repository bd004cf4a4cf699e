#pragma once
// Opening the preview window: the text with its fields filled in for an
// example customer message, the chosen profile and the chosen products.
#include "fields/ui/TextEditorWindows.h"

void ShowPreview(const PreviewContext &context, QWidget *parent = nullptr);
void PreviewResponse(bool html, const QString &text, const QString &subject, const QStringList &attachments,
                     bool isWebForm, const QStringList &webFormFields, const QString &delimiter,
                     const QString &emailField, const QString &fullNameField, const QString &webFormSubject,
                     QWidget *parent = nullptr);
void PreviewQuickText(bool html, const QString &text, const QStringList &attachments, QWidget *parent = nullptr);
void PreviewProfileSignature(bool html, const QString &text, const SmtpAddress &sender, const QString &company,
                             const QString &webSite, QWidget *parent = nullptr);
void PreviewSnippet(bool html, const QString &text, QWidget *parent = nullptr);
