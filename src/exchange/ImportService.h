#pragma once
#include "settings/ShellInterfaces.h"

// The program's import behind File > Import..., an import file named on the
// command line and the setup wizard's import of quick texts. A folder of
// quick-text files from the setup wizard is imported with the wizard's first
// choices (the program's own quick-text files, a copy beside an item of the
// same name). The pages that map the columns of a CSV or Excel file to
// fields are not part of this program yet: such an import says so.
class ImportService : public ImportExportServices {
public:
    int RunImportWizard(const ImportPreset &preset) override;
};
