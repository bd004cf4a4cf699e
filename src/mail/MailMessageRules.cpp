#include "mail/MailMessageRules.h"
#include "mail/uRules.h"

bool MailMessageRules::MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields) const
{
    return ::MessageMatchesRules(Rules, Fields);
}
