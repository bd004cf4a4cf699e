/*
 * Answers the MessageRules interface by handing each check to the free function.
 */
#include "mail/MailMessageRules.h"
#include "mail/RuleRecords.h"

bool MailMessageRules::MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields) const
{
    // Without the leading :: the method would call itself without end.
    return ::MessageMatchesRules(Rules, Fields);
}
