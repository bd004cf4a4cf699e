#pragma once
#include "data/QVdata.h"

// The main window as the data module sees it in tests: it names the default
// database folder and does nothing else. Installs itself while it lives.
class TestDataModuleHost : public DataModuleHost {
public:
    QString defaultPath;
    TestDataModuleHost() { DataModuleHost::setInstance(this); }
    ~TestDataModuleHost() override
    {
        if (&DataModuleHost::instance() == this)
            DataModuleHost::setInstance(nullptr);
    }
    QString DefaultDatabasePath() override { return defaultPath; }
};
