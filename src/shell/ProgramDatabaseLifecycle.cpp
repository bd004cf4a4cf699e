/*
 * Forwards the data module's callbacks to free functions. The leading :: matters: each method
 * shares its function's name and would otherwise call itself. CreateExampleData alone combines
 * steps: responses, quick texts, then records.
 */
#include "shell/ProgramDatabaseLifecycle.h"
#include "fields/ResponseSuggestion.h"
#include "fields/CustomFields.h"
#include "shell/ExampleData.h"

void ProgramDatabaseLifecycle::CreateExampleData()
{
    CreateExampleResponses();
    CreateExampleQuickTexts();
    CreateExampleRecords(false);
}

void ProgramDatabaseLifecycle::CreateExampleResponses() { ::CreateExampleResponses(); }

void ProgramDatabaseLifecycle::LoadCustomFieldLists(const QString &Folder) { ::LoadCustomFieldLists(Folder); }

void ProgramDatabaseLifecycle::SaveCustomFieldLists(const QString &Folder) { ::SaveCustomFieldLists(Folder); }

void ProgramDatabaseLifecycle::FreeAllBayesDBs() { ::FreeAllBayesDBs(); }
