#pragma once
// The message rules as the responses use them. The rules themselves (their
// encoding, fields and evaluation) belong to the mail subsystem, which lies
// above this folder: the program's services hold its evaluation
// (Services().messageRules).

#include "shared/MailRecords.h"
#include <QString>

// The texts of one message that rules are tested against.
struct MsgFieldsForRuleEval {
    QString Subject;
    QString Body;
    QString Header;
    SmtpAddress Sender;
    SmtpAddress ToAddress;
    // The To list's lines followed by the Cc list's lines, one address a line
    // (each followed by CR LF).
    QString AnyRecipient;
};

class MessageRules {
public:
    virtual ~MessageRules() = default;
    // Rules is the text of a Rules memo. Empty (or only empty lines) gives false.
    virtual bool MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields) const = 0;
};
