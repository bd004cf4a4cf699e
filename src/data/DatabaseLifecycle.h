#pragma once
// What the data module's open, save and close ask of the subsystems above it:
// the example entries of a new database or of an empty Responses table, the custom field lists that live
// beside the database, and the Bayes cache. The program's services hold the
// implementation (Services().databaseLifecycle).

#include <QString>

class DatabaseLifecycle {
public:
    virtual ~DatabaseLifecycle() = default;
    // A database without responses, quick texts and messages was opened: it
    // gets the example responses, quick texts and records.
    virtual void CreateExampleData() = 0;
    // The Responses table is empty when the default response is looked for:
    // it gets the example responses.
    virtual void CreateExampleResponses() = 0;
    // The custom field lists of the database in Folder are loaded (after an
    // open) and written (by a save; raises when they cannot be).
    virtual void LoadCustomFieldLists(const QString &Folder) = 0;
    virtual void SaveCustomFieldLists(const QString &Folder) = 0;
    // The data module closes for good: the Bayes cache is written and freed.
    virtual void FreeAllBayesDBs() = 0;
};
