#pragma once
// The message rules as the responses use them. The rules themselves (their
// encoding, fields and evaluation) belong to the mail subsystem, which lies
// above this folder: it installs its evaluation here at start-up.

#include "shared/KMailRoutine.h"
#include <QString>

// The texts of one message that rules are tested against.
struct TMsgFieldsForRuleEval {
    QString Subject;
    QString Body;
    QString Header;
    TSmtpAddress Sender;
    TSmtpAddress ToAddress;
    // The To list's lines followed by the Cc list's lines, one address a line
    // (each followed by CR LF).
    QString AnyRecipient;
};

class IMessageRules {
public:
    virtual ~IMessageRules() = default;
    // Rules is the text of a Rules memo. Empty (or only empty lines) gives false.
    virtual bool MessageMatchesRules(const QString &Rules, const TMsgFieldsForRuleEval &Fields) const = 0;

    // The installed rules; nullptr until the mail subsystem installs them.
    static const IMessageRules *instance();
    // Installs rules (not owned); nullptr removes them.
    static void setInstance(const IMessageRules *rules);
};
