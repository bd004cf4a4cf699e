#pragma once
// What an import did with one record, and what a whole import did: every
// report of an import tells the records it stored, those it left out because
// they are there already, and those it could not take.

enum class ImportOutcome {
    Imported,   // stored: added, or put in place of the record of its name
    Skipped,    // left out: the record is in the database already
    Refused,    // not stored: the record, or the file holding it, is faulty
};

struct ImportCounts {
    int Imported = 0;
    int Skipped = 0;
    int Refused = 0;

    void Count(ImportOutcome Outcome)
    {
        switch (Outcome) {
        case ImportOutcome::Imported: ++Imported; break;
        case ImportOutcome::Skipped: ++Skipped; break;
        case ImportOutcome::Refused: ++Refused; break;
        }
    }
};
