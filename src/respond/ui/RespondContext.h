#pragma once
// What the panels of the respond window (the response composer above all)
// ask of the window that hosts them: which message is answered, its
// original, and moving on. The respond window implements it; tests give the
// composer a small double.
#include "fields/MessageRules.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

class Table;
class BayesTokenDocument;

class RespondContext {
public:
    virtual ~RespondContext() = default;

    // 0 new message, 1 reply to one message, 2 process all, 3 edit an Outbox message.
    virtual int Mode() const = 0;
    // The message table worked on (the History table in mode 3; nullptr in mode 0).
    virtual Table *SourceTable() const = 0;
    virtual qint64 MessageIndex() const = 0;
    virtual qint64 OutboxIndex() const = 0;
    // Mode 0 none, mode 3 the Outbox table, else the source table; and the Index in it.
    virtual Table *GetCurrentTable() const = 0;
    virtual qint64 GetCurrentMessageIndex() const = 0;
    // The sender address the opener gave (mode 0).
    virtual SmtpAddress DefaultSender() const = 0;

    // The original of the reply; empty values when there is none.
    virtual bool HasOriginalMessage() const = 0;
    virtual OutgoingMessage GetOriginalMessage() const = 0;
    virtual QStringList GetOriginalToList() const = 0;
    virtual QStringList GetOriginalCcList() const = 0;
    virtual QStringList GetOriginalAttachments() const = 0;
    virtual double GetOriginalDate() const = 0;
    virtual qint64 GetOriginalInternalMessageID() const = 0;
    virtual int GetOriginalFlag() const = 0;
    // The original's header block as retrieval stored it.
    virtual QString GetOriginalHeader() const = 0;
    virtual bool IsOriginalPending() const = 0;
    virtual void SetOriginalPending(bool pending) = 0;
    virtual SmtpAddress GetOriginalSenderAddress() const = 0;
    virtual MsgFieldsForRuleEval GetOriginalRuleFields() const = 0;
    // The original's subject and body as Bayes tokens.
    virtual BayesTokenDocument &BayesDocument() = 0;

    // The window's caption (in mode 2 the window keeps its progress caption).
    virtual void SetCaption(const QString &text) = 0;
    virtual void RefreshQuickText(bool onlyWhenUnfiltered) = 0;
    virtual void ReloadQuickTexts() = 0;
    virtual void RefreshSearch() = 0;
    // The dock manager follows the setting DockedPanelsAnimationSpeed.
    virtual void ApplyDockAnimationSpeed() = 0;
    // After a send, forward, archive, pending or delete: counts the message
    // and moves on or closes the window.
    virtual void MessageProcessedMoveToNext(bool advance) = 0;
    // Next and Previous; false when no message is current afterwards.
    virtual bool GoToNextMessage(bool advance) = 0;
    virtual bool GoToPreviousMessage() = 0;
    // Closes the respond window.
    virtual void CloseWindow() = 0;
};
