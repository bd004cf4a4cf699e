#pragma once
#include "settings/SubsystemServices.h"
#include <QList>

// An import wizard that records what it was asked to import and answers
// that quick texts were imported.
class RecordingImport : public ImportExportServices {
public:
    int RunImportWizard(const ImportPreset &preset) override
    {
        presets << preset;
        return ImportedQuickTexts;
    }
    QList<ImportPreset> presets;
};
