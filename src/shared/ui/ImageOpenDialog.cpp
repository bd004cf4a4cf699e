/*
 * Asks the prompter for one or several files and changes Files and FileName only after a choice,
 * so a cancelled dialog leaves the earlier result in place.
 */
#include "shared/ui/ImageOpenDialog.h"

#include "platform/Prompter.h"

#include <QFileInfo>
#include "platform/ProgramServices.h"

bool ImageOpenDialog::Execute()
{
    QString folder = InitialDir;
    if (folder.isEmpty() && !FileName.isEmpty())
        folder = QFileInfo(FileName).absolutePath();
    if (AllowMultiSelect) {
        const QStringList chosen = Services().prompter->OpenFiles(Title, folder, Filter);
        if (chosen.isEmpty())
            return false;
        Files = chosen;
    } else {
        const QString chosen = Services().prompter->OpenFile(Title, folder, Filter);
        if (chosen.isEmpty())
            return false;
        Files = QStringList() << chosen;
    }
    // Both branches return early on an empty choice, so first() has an entry.
    FileName = Files.first();
    return true;
}
