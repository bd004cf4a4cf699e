/*
 * Gives a reason text while RetrievalRun::Current() is set, otherwise a null string.
 */
#include "mail/RetrievalUseCheck.h"
#include "mail/RetrievalRun.h"

QString RetrievalUseCheck::CurrentUse() const
{
    return RetrievalRun::Current() ? QStringLiteral("Messages are being retrieved") : QString();
}
