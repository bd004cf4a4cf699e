#pragma once
// "Picture": the HTML control's dialog for an image: its source, alternate
// text, alignment, border and spacing. It inserts an image, or edits the
// selected one.
#include "shared/ui/DialogBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The attributes of an IMG element the dialog edits; empty = not set.
struct ImageProperties {
    QString Source, AltText, Alignment, Border, HSpace, VSpace;
};

class ImagePropertiesDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ImagePropertiesDialog(QWidget *parent = nullptr);
    void SetProperties(const ImageProperties &props);
    ImageProperties Properties() const;
    // The alignments offered, first "" (not set).
    static QStringList Alignments();

    QLineEdit *edtSource, *edtAltText, *edtBorder, *edtHSpace, *edtVSpace;
    QPushButton *btnBrowse;
    QComboBox *cmbAlignment;

protected:
    bool FormCloseQuery(int result) override;
};
