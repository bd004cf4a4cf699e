#include "respond/ui/EditorWarmUp.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "platform/MimeMessage.h"
#include "respond/EditorSpelling.h"
#include "settings/LiveSettings.h"

#include <QThreadPool>

void WarmUpEditors()
{
    HtmlEngineHost::WarmUp();
    // The first editor marks the words of its reply at once: the dictionaries
    // take tens of milliseconds to read.
    if (Options().UseLiveSpellChecking)
        EditorSpellChecker();
    // The first window decodes its message with the mail library, which the
    // program opens when first needed: it is opened now, beside the engine.
    QThreadPool::globalInstance()->start([] { PrepareMimeLibrary(); });
}
