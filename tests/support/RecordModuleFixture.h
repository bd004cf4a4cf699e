#pragma once
// A data module on the database of the default folder (the start-up path),
// with the record services and routines installed and the profile and
// product caches emptied. A subclass sets its options in SetOptions(), which
// runs before the module opens.

#include "DataModuleFixture.h"
#include "data/DataModule.h"
#include "records/Products.h"
#include "records/Profiles.h"

#include <gtest/gtest.h>

class RecordModuleFixture : public DataModuleFixture {
protected:
    virtual void SetOptions() {}

    void BeforeOpen() override
    {
        SetOptions();
    }
    void OpenModule() override { ASSERT_TRUE(dm->OpenAtStart()); }

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        ResetProfileCache();
        ResetProductCache();
    }
};
