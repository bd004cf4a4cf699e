#pragma once
// "Specify Text": a one-line text prompt whose "Field..." button inserts
// field tokens through the main window's insert-field popup.
#include "shared/ui/DialogBase.h"

class QLabel;
class QLineEdit;
class GlyphButton;

class SpecifyTextDialog : public DialogBase {
    Q_OBJECT
public:
    explicit SpecifyTextDialog(QWidget *parent = nullptr);

    QLabel *lblHeading;
    QLineEdit *edtText;
    GlyphButton *btnField, *btnOK, *btnCancel, *btnHelp;

private:
    void UpdateButtons();
};

// Runs the prompt with the caption (empty: "Specify Text"), the heading and
// the starting text; the edited text on OK, the starting text otherwise.
QString ExecuteSpecifyStringDialog(const QString &Caption, const QString &Heading, const QString &StartText,
                                   QWidget *parent = nullptr);
