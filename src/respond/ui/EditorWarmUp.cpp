#include "respond/ui/EditorWarmUp.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "respond/EditorSpelling.h"
#include "settings/LiveSettings.h"

void WarmUpEditors()
{
    HtmlEngineHost::WarmUp();
    // The first editor marks the words of its reply at once: the dictionaries
    // take tens of milliseconds to read.
    if (Options().UseLiveSpellChecking)
        EditorSpellChecker();
}
