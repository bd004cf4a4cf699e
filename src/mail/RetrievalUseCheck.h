#pragma once
// Keeps the database open while a retrieval pass runs: the pass waits for its
// server in nested event loops, where a command could otherwise close or
// replace the database underneath it.

#include "data/DataModule.h"

class RetrievalUseCheck : public DatabaseUseCheck {
public:
    QString CurrentUse() const override;
};
