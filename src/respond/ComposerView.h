#pragma once
// What the reply logic (merging a response, queuing the reply) reads of and
// does to the composer: the respond window's message and original, and the
// composer's own controls (recipients, subject, editor, attachments). The
// composer panel implements it over its widgets; tests give a plain double.
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

class Table;
class BayesTokenDocument;

class ComposerView {
public:
    virtual ~ComposerView() = default;

    // ---- the respond window ----
    // 0 new message, 1 reply, 2 process all, 3 edit an Outbox message.
    virtual int Mode() const = 0;
    // The message table worked on (the History in mode 3; nullptr in mode 0).
    virtual Table *SourceTable() const = 0;
    virtual qint64 MessageIndex() const = 0;
    virtual qint64 OutboxIndex() const = 0;
    virtual bool HasOriginal() const = 0;
    virtual OutgoingMessage Original() const = 0;
    virtual SmtpAddress OriginalSender() const = 0;
    virtual QStringList OriginalTo() const = 0;
    virtual QStringList OriginalCc() const = 0;
    virtual QStringList OriginalAttachments() const = 0;
    virtual double OriginalDate() const = 0;
    virtual qint64 OriginalInternalMessageID() const = 0;
    virtual int OriginalFlag() const = 0;
    // The original's header block (its Message-ID and References thread the reply).
    virtual QString OriginalHeader() const = 0;
    virtual BayesTokenDocument &BayesDocument() = 0;
    // After the reply was queued and the original marked: move on or close.
    virtual void MessageProcessedMoveToNext(bool advance) = 0;

    // ---- selections ----
    virtual int ProfileIndex() const = 0;
    // The selected products as Index texts; ProductsUsed tells "none chosen"
    // from "products not used".
    virtual QStringList ProductIndexes() const = 0;
    virtual bool ProductsUsed() const = 0;

    // ---- the editor ----
    virtual bool EditorHTML() const = 0;
    virtual void SetEditorHTML(bool html) = 0;
    virtual bool EditorModified() const = 0;
    virtual void SetEditorModified(bool modified) = 0;
    // The plain-text editor's text.
    virtual QString EditorPlainText() const = 0;
    virtual bool EditorHasBody() = 0;
    // The body as the editor gives it (HTML source in HTML mode).
    virtual QString EditorBody() = 0;
    virtual QString EditorPlainBody() = 0;
    virtual QString EditorCharSet() const = 0;
    virtual QString EditorBasePath() = 0;
    // The editor takes an HTML body and collects its images into the
    // composer's EmbeddedImages.
    virtual void SetHTMLBody(const QString &html) = 0;
    virtual void SetPlainBody(const QString &text) = 0;
    virtual void PlaceCursorAtStartMarker() = 0;
    // Spelling check of subject and body before sending; false when the
    // user stopped it before it finished.
    virtual bool CheckSpelling() = 0;

    // ---- recipients and subject ----
    virtual QString Subject() const = 0;
    virtual void SetSubject(const QString &text) = 0;
    virtual QString ToText() const = 0;
    virtual void SetToText(const QString &text) = 0;
    // Kind: 0 To, 1 Cc, 2 Bcc.
    virtual void AddRecipients(int kind, const QStringList &addresses, bool skipIgnored) = 0;
    virtual SmtpAddress SenderAddress() const = 0;
    virtual void SetSenderAddress(const SmtpAddress &address) = 0;
    // Checks To, Cc and Bcc (asking about doubtful addresses) and gives the lists.
    virtual bool ValidateRecipients(QStringList &to, QStringList &cc, QStringList &bcc) = 0;
    virtual bool Urgent() const = 0;

    // ---- attachments ----
    virtual QStringList Attachments() const = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachments(const QStringList &files) = 0;

    // ---- commands ----
    virtual void UpdateSendingItems() = 0;
};
