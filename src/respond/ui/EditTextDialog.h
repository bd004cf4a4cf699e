#pragma once
// "Edit Text...": a longer text in a memo, optionally with a check box that
// decides whether the text is used at all.
#include "shared/ui/DialogBase.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;
class GlyphButton;

class EditTextDialog : public DialogBase {
    Q_OBJECT
public:
    explicit EditTextDialog(QWidget *parent = nullptr);

    void ShowCustomTextOption(bool show, bool checked);

    QLabel *lblMessage;
    QWidget *pnlCustomText;
    QCheckBox *chkCustomText;
    QPlainTextEdit *memText;
    GlyphButton *btnPaste, *btnOK, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateMemo();
};

// Shows the dialog modally; true on OK with the memo's text in Text.
bool ExecuteEditTextDialog(const QString &caption, const QString &prompt, QString &text, QWidget *parent = nullptr);
