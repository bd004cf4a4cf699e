#pragma once
// The composer's controls as plain values, for the reply logic without the
// respond window.
#include "data/FieldNames.h"
#include "fields/Bayes.h"
#include "platform/Table.h"
#include "respond/ComposerView.h"
#include "respond/RecipientLists.h"

class FakeComposerView : public ComposerView {
public:
    int mode = 1;
    Table *source = nullptr;
    qint64 messageIndex = -1;
    qint64 outboxIndex = -1;
    bool hasOriginal = true;
    OutgoingMessage original;
    SmtpAddress originalSender;
    QStringList originalTo, originalCc, originalAttachments;
    double originalDate = 0;
    qint64 originalInternalId = 0;
    int originalFlag = 0;
    QString originalHeader;
    BayesTokenDocument bayes;
    QList<bool> movedOn;   // the advance flag of each MessageProcessedMoveToNext

    int profile = -1;
    QStringList products;
    bool productsUsed = false;

    bool html = false;
    bool modified = false;
    QString plainText;   // the plain editor's text
    QString htmlBody;    // the HTML editor's body
    QString charSet;
    QString basePath;
    int htmlBodiesSet = 0, plainBodiesSet = 0;
    bool spellingFinishes = true;

    QString subject, to, cc, bcc;
    SmtpAddress sender;
    bool urgent = false;
    QStringList attachments;

    int Mode() const override { return mode; }
    Table *SourceTable() const override { return source; }
    qint64 MessageIndex() const override { return messageIndex; }
    qint64 OutboxIndex() const override { return outboxIndex; }
    bool HasOriginal() const override { return hasOriginal; }
    OutgoingMessage Original() const override { return original; }
    SmtpAddress OriginalSender() const override { return originalSender; }
    QStringList OriginalTo() const override { return originalTo; }
    QStringList OriginalCc() const override { return originalCc; }
    QStringList OriginalAttachments() const override { return originalAttachments; }
    double OriginalDate() const override { return originalDate; }
    qint64 OriginalInternalMessageID() const override { return originalInternalId; }
    int OriginalFlag() const override { return originalFlag; }
    QString OriginalHeader() const override { return originalHeader; }
    BayesTokenDocument &BayesDocument() override { return bayes; }
    void MessageProcessedMoveToNext(bool advance) override { movedOn.append(advance); }

    int ProfileIndex() const override { return profile; }
    QStringList ProductIndexes() const override { return products; }
    bool ProductsUsed() const override { return productsUsed; }

    bool EditorHTML() const override { return html; }
    void SetEditorHTML(bool value) override { html = value; }
    bool EditorModified() const override { return modified; }
    void SetEditorModified(bool value) override { modified = value; }
    QString EditorPlainText() const override { return plainText; }
    bool EditorHasBody() override { return html ? !htmlBody.isEmpty() : !plainText.isEmpty(); }
    QString EditorBody() override { return html ? htmlBody : plainText; }
    QString EditorPlainBody() override { return html ? QStringLiteral("plain of html") : plainText; }
    QString EditorCharSet() const override { return charSet; }
    QString EditorBasePath() override { return basePath; }
    void SetHTMLBody(const QString &value) override
    {
        html = true;
        htmlBody = value;
        ++htmlBodiesSet;
    }
    void SetPlainBody(const QString &value) override
    {
        html = false;
        plainText = value;
        ++plainBodiesSet;
    }
    void PlaceCursorAtStartMarker() override {}
    bool CheckSpelling() override { return spellingFinishes; }

    QString Subject() const override { return subject; }
    void SetSubject(const QString &value) override { subject = value; }
    QString ToText() const override { return to; }
    void SetToText(const QString &value) override { to = value; }
    void AddRecipients(int kind, const QStringList &addresses, bool skipIgnored) override
    {
        QString &field = kind == 1 ? cc : kind == 2 ? bcc : to;
        field = AppendRecipients(field, addresses, skipIgnored);
    }
    SmtpAddress SenderAddress() const override { return sender; }
    void SetSenderAddress(const SmtpAddress &value) override { sender = value; }
    bool ValidateRecipients(QStringList &toList, QStringList &ccList, QStringList &bccList) override
    {
        return ValidateRecipientFields(to, cc, bcc, toList, ccList, bccList);
    }
    bool Urgent() const override { return urgent; }
    QStringList Attachments() const override { return attachments; }
    void ClearAttachments() override { attachments.clear(); }
    void AddAttachments(const QStringList &files) override
    {
        for (const QString &f : files)
            if (!attachments.contains(f))
                attachments.append(f);
    }
    void UpdateSendingItems() override { ++sendingItemsUpdates; }
    int sendingItemsUpdates = 0;

    // A reply to the message of Source's current record, Message from Sender to To.
    void AnswerCurrent(Table &Source, const OutgoingMessage &Message, const SmtpAddress &Sender, const QStringList &To)
    {
        mode = 1;
        source = &Source;
        messageIndex = Source.CurrentKey();
        hasOriginal = true;
        original = Message;
        originalSender = Sender;
        originalTo = To;
        originalDate = Source.FieldByName(FieldNames::Message::Date).AsDateTime();
        originalInternalId = Source.FieldByName(FieldNames::Message::InternalMessageID).AsInteger();
    }
};
