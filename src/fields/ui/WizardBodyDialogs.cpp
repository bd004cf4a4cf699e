/*
 * Answers each of the four wizard calls with the same information message. The two edit functions
 * then return false and leave the text and attachment references untouched, so a caller that acts
 * only on true keeps what it had. The two previews ignore their arguments and return nothing.
 */
#include "fields/ui/WizardBodyDialogs.h"
#include "platform/Prompter.h"
#include "platform/ProgramServices.h"

namespace {
void NotYet()
{
    Services().prompter->Message(QStringLiteral("The text editor is not available yet in this version."),
                                 MsgKind::Information, mbOK);
}
} // namespace

bool WizardEditResponseBody(bool, const QString &, QString &, const QString &, QStringList &, bool, const QStringList &,
                            const QString &, const QString &, const QString &, const QString &)
{
    NotYet();
    return false;
}

bool WizardEditQuickTextBody(bool, const QString &, QString &, QStringList &)
{
    NotYet();
    return false;
}

void WizardPreviewResponse(bool, const QString &, const QString &, const QStringList &, bool, const QStringList &,
                           const QString &, const QString &, const QString &, const QString &)
{
    NotYet();
}

void WizardPreviewQuickText(bool, const QString &, const QStringList &) { NotYet(); }
