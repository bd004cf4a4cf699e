#include "mail/RetrievalUseCheck.h"
#include "data/QVdata.h"
#include "mail/RetrievalRun.h"

namespace {

class RetrievalUseCheck : public DatabaseUseCheck {
public:
    QString CurrentUse() const override
    {
        return TRetrievalRun::Current() ? QStringLiteral("Messages are being retrieved") : QString();
    }
};

const RetrievalUseCheck g_check;

} // namespace

void InstallRetrievalUseCheck() { DatabaseUseCheck::setInstance(&g_check); }
