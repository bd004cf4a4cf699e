#pragma once
// "Spelling Options": what the spell checker reports, the main dictionary
// and live spelling and correction of the message editors.
#include "shared/ui/DialogBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class GlyphButton;

class SpellingOptionsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit SpellingOptionsDialog(QWidget *parent = nullptr);

    QCheckBox *chkLiveSpelling, *chkLiveCorrect, *chkUpcase, *chkNumbers, *chkQuoted, *chkPrimaryOnly, *chkRepeated,
        *chkDualCaps;
    QLabel *lblDictionary;
    QComboBox *cmbDictionary;
    GlyphButton *btnOK, *btnCancel;

protected:
    // OK: the options are stored; a new dictionary is used from the next word on.
    bool FormCloseQuery(int result) override;
};
