#include "shell/ProgramDatabaseLifecycle.h"
#include "fields/uBayesGlobals.h"
#include "fields/uCustomFields.h"
#include "shell/ExampleData.h"

void ProgramDatabaseLifecycle::CreateExampleData()
{
    CreateExampleResponses();
    CreateExampleQuickTexts();
    CreateExampleRecords(false);
}

void ProgramDatabaseLifecycle::LoadCustomFieldLists(const QString &Folder) { ::LoadCustomFieldLists(Folder); }

void ProgramDatabaseLifecycle::SaveCustomFieldLists(const QString &Folder) { ::SaveCustomFieldLists(Folder); }

void ProgramDatabaseLifecycle::FreeAllBayesDBs() { ::FreeAllBayesDBs(); }
