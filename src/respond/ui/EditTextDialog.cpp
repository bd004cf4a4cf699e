#include "respond/ui/EditTextDialog.h"

#include "shared/ClipboardBlocks.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

EditTextDialog::EditTextDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgEditText"));
    setWindowTitle(QStringLiteral("Edit Text..."));
    setSizeGripEnabled(true);
    resize(520, 380);
    auto *layout = new QVBoxLayout(this);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);
    pnlCustomText = new QWidget(this);
    pnlCustomText->setObjectName(QStringLiteral("pnlCustomText"));
    auto *custom = new QHBoxLayout(pnlCustomText);
    custom->setContentsMargins(0, 0, 0, 0);
    chkCustomText =
        new QCheckBox(QStringLiteral("Override the default plain text body with that specified below"), pnlCustomText);
    chkCustomText->setObjectName(QStringLiteral("chkCustomText"));
    custom->addWidget(chkCustomText);
    pnlCustomText->hide();
    layout->addWidget(pnlCustomText);
    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memText->installEventFilter(this);
    layout->addWidget(memText, 1);
    btnPaste = new GlyphButton(this);
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    btnPaste->setText(QStringLiteral("Paste"));
    btnPaste->setToolTip(QStringLiteral("Paste text from the clipboard"));
    QHBoxLayout *buttons = OkCancelButtons(this, btnOK, btnCancel);
    buttons->insertWidget(0, btnPaste);
    layout->addLayout(buttons);
    connect(chkCustomText, &QCheckBox::toggled, this, &EditTextDialog::UpdateMemo);
    connect(btnPaste, &QPushButton::clicked, this, [this] { memText->insertPlainText(GetClipboardText()); });
}

void EditTextDialog::ShowCustomTextOption(bool show, bool checked)
{
    pnlCustomText->setVisible(show);
    chkCustomText->setChecked(checked);
    UpdateMemo();
}

void EditTextDialog::UpdateMemo() { memText->setEnabled(pnlCustomText->isHidden() || chkCustomText->isChecked()); }

bool EditTextDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memText && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            memText->selectAll();
            return true;
        }
    }
    return DialogBase::eventFilter(watched, event);
}

bool ExecuteEditTextDialog(const QString &caption, const QString &prompt, QString &text, QWidget *parent)
{
    EditTextDialog dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.lblMessage->setText(prompt);
    dlg.memText->setPlainText(text);
    dlg.ShowCustomTextOption(false, false);
    if (dlg.exec() != mrOK)
        return false;
    text = dlg.memText->toPlainText();
    return true;
}
