#pragma once
#include "data/DatabaseLifecycle.h"

// The program's answers to the data module's open, save and close: the
// example data, the custom field lists and the Bayes cache.
class ProgramDatabaseLifecycle : public DatabaseLifecycle {
public:
    void CreateExampleData() override;
    void CreateExampleResponses() override;
    void LoadCustomFieldLists(const QString &Folder) override;
    void SaveCustomFieldLists(const QString &Folder) override;
    void FreeAllBayesDBs() override;
};
