#pragma once
#include "data/DatabaseLifecycle.h"
#include <functional>

// The data module's open, save and close for tests: each step runs the test's
// function when one is set and otherwise does nothing (no example data, no
// list files, nothing cached freed).
class ScriptedDatabaseLifecycle : public DatabaseLifecycle {
public:
    std::function<void()> ExampleData;
    std::function<void()> ExampleResponses;
    std::function<void(const QString &Folder)> LoadLists;
    std::function<void(const QString &Folder)> SaveLists;
    std::function<void()> FreeBayes;

    void CreateExampleData() override
    {
        if (ExampleData)
            ExampleData();
    }
    void CreateExampleResponses() override
    {
        if (ExampleResponses)
            ExampleResponses();
    }
    void LoadCustomFieldLists(const QString &Folder) override
    {
        if (LoadLists)
            LoadLists(Folder);
    }
    void SaveCustomFieldLists(const QString &Folder) override
    {
        if (SaveLists)
            SaveLists(Folder);
    }
    void FreeAllBayesDBs() override
    {
        if (FreeBayes)
            FreeBayes();
    }
};
