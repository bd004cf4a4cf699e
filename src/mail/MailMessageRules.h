#pragma once
#include "fields/MessageRules.h"

// The mail subsystem's rule evaluation (MessageMatchesRules), as the response
// lists use it.
class MailMessageRules : public MessageRules {
public:
    bool MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields) const override;
};
