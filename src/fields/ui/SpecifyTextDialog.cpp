/*
 * Asks for one line of text, with a button that inserts fields into it. The constructor wires the
 * edit to UpdateButtons(), which allows OK only while there is text. ExecuteSpecifyStringDialog()
 * fills in the caption, heading and starting text, runs the dialog and reads the edit afterwards.
 */
#include "fields/ui/SpecifyTextDialog.h"
#include "settings/HelpTopics.h"

#include "fields/ui/FieldDialogButtons.h"
#include "fields/ui/InsertFieldMenu.h"

#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SpecifyTextDialog::SpecifyTextDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgFieldsSpecifyString"));
    setWindowTitle(QStringLiteral("Specify Text"));
    resize(440, 130);
    auto *layout = new QVBoxLayout(this);
    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    layout->addWidget(lblHeading);

    auto *row = new QHBoxLayout;
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    lblHeading->setBuddy(edtText);
    btnField = new GlyphButton(this);
    btnField->setObjectName(QStringLiteral("btnField"));
    btnField->setText(QStringLiteral("Field..."));
    // A click leaves the focus, and so the selection that a field replaces,
    // in the edit.
    btnField->setFocusPolicy(Qt::TabFocus);
    row->addWidget(edtText, 1);
    row->addWidget(btnField);
    layout->addLayout(row);
    layout->addStretch();
    layout->addLayout(MakeOkCancelHelpRow(this, HelpTopics::Fields, btnOK, btnCancel, btnHelp));

    connect(edtText, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(btnField, &QPushButton::clicked, this, [this] { ShowInsertFieldPopup(btnField, edtText, {}); });
    // The new edit is empty and has emitted no signal yet, so OK must be disabled by hand. This
    // needs btnOK, which MakeOkCancelHelpRow() sets above.
    UpdateButtons();
}

void SpecifyTextDialog::UpdateButtons() { btnOK->setEnabled(!edtText->text().isEmpty()); }

QString ExecuteSpecifyStringDialog(const QString &Caption, const QString &Heading, const QString &StartText,
                                   QWidget *parent)
{
    SpecifyTextDialog dlg(parent);
    if (!Caption.isEmpty())
        dlg.setWindowTitle(Caption);
    dlg.lblHeading->setText(Heading);
    dlg.edtText->setText(StartText);
    // A caller cannot tell a cancelled prompt from an OK with unchanged text, as both return
    // StartText.
    return dlg.exec() == mrOK ? dlg.edtText->text() : StartText;
}
