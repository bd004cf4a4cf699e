/*
 * Asks for a field, a comparison, a value and two texts, and turns them into one conditional text
 * string. The lists of choices, the checking and the final string come from shared functions; the
 * dialog gathers the input and shows or hides the value box. Closing with OK passes through
 * FormCloseQuery, which refuses incomplete input with a message. ExecuteConditionalTextDialog
 * wraps the whole run and returns the string, or an empty one if the dialog was not accepted.
 */
#include "fields/ui/dlgConditionalText.h"

#include "fields/ui/FieldDialogButtons.h"

#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/ui/scBitBtn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TdlgConditionalText::TdlgConditionalText(const QStringList &extraNames, QWidget *parent)
    : TKDialog(parent), m_extraNames(extraNames)
{
    setObjectName(QStringLiteral("dlgConditionalText"));
    setWindowTitle(QStringLiteral("Insert Conditional Text"));
    resize(680, 400);
    auto *layout = new QVBoxLayout(this);
    lblDescription = new QLabel(QStringLiteral("The Conditional Text function allows you to specify custom text that "
                                               "is only inserted into the message if a field matches a certain value"),
                                this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // Needed for the Ctrl+click handled in eventFilter, since a plain QLabel has no click signal.
    lblDescription->installEventFilter(this);
    layout->addWidget(lblDescription);

    auto *row = new QHBoxLayout;
    lblIfField = new QLabel(QStringLiteral("If the field:"), this);
    lblIfField->setObjectName(QStringLiteral("lblIfField"));
    cmbField = new QComboBox(this);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setEditable(true);
    cmbField->addItems(ConditionalFieldItems(extraNames, Options().GuessProductsEnabled()));
    cmbField->setCurrentIndex(0);
    cmbField->setMinimumContentsLength(26);
    cmbField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbEvaluator = new QComboBox(this);
    cmbEvaluator->setObjectName(QStringLiteral("cmbEvaluator"));
    // The value is typed text for every field of the list.
    cmbEvaluator->addItems(ConditionalEvaluatorItems(true));
    cmbEvaluator->setCurrentIndex(0);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    row->addWidget(lblIfField);
    row->addWidget(cmbField, 3);
    row->addWidget(cmbEvaluator, 2);
    row->addWidget(edtValue, 2);
    layout->addLayout(row);

    lblThen = new QLabel(QStringLiteral("Then display the text:"), this);
    lblThen->setObjectName(QStringLiteral("lblThen"));
    memThen = new QPlainTextEdit(this);
    memThen->setObjectName(QStringLiteral("memThen"));
    // Tab moves on to the next control instead of entering a tab character, in this box and in the
    // one below.
    memThen->setTabChangesFocus(true);
    lblElse = new QLabel(QStringLiteral("Otherwise display the text (optional):"), this);
    lblElse->setObjectName(QStringLiteral("lblElse"));
    memElse = new QPlainTextEdit(this);
    memElse->setObjectName(QStringLiteral("memElse"));
    memElse->setTabChangesFocus(true);
    layout->addWidget(lblThen);
    layout->addWidget(memThen, 1);
    layout->addWidget(lblElse);
    layout->addWidget(memElse, 1);

    layout->addLayout(MakeOkCancelHelpRow(this, QStringLiteral("index11.htm#Conditional_text"), btnOK, btnCancel, btnHelp));

    // The activated signal comes only from a choice made by the user, so setting the index from
    // code never clears the field.
    connect(cmbField, &QComboBox::activated, this, &TdlgConditionalText::FieldChosen);
    connect(cmbEvaluator, &QComboBox::currentIndexChanged, this, &TdlgConditionalText::EvaluatorChosen);
}

// Ordinary fields need no action, as the combo already shows them. The entry for another field is
// replaced by an empty edit line, ready for typing.
void TdlgConditionalText::FieldChosen(int index)
{
    if (cmbField->itemText(index) != OtherFieldItem)
        return;
    // The field is typed into the combo.
    cmbField->setEditText(QString());
    cmbField->setFocus();
}

// The two tests for the presence of text compare with nothing, so the value box is hidden for
// them. It is not cleared, and what was typed shows again when another comparison is chosen.
void TdlgConditionalText::EvaluatorChosen()
{
    const QString item = cmbEvaluator->currentText();
    edtValue->setVisible(item != HasTextItem && item != HasNoTextItem);
}

// Reads the controls as they are now and checks nothing; on the OK path FormCloseQuery has checked
// them before. Only the field name is trimmed here, so spaces in the value and in both texts are
// passed on.
QString TdlgConditionalText::ConditionalText() const
{
    return BuildConditionalText(cmbField->currentText().trimmed(), cmbEvaluator->currentText(), edtValue->text(),
                                memThen->toPlainText(), memElse->toPlainText());
}

bool TdlgConditionalText::FormCloseQuery(int result)
{
    // Cancelling must work with half-filled input, so only OK is checked.
    if (result != mrOK)
        return true;
    const QString field = cmbField->currentText().trimmed();
    // The caption of the entry for another field is not a field name, so it counts as nothing
    // selected, just like blank input.
    if (field.isEmpty() || field == OtherFieldItem) {
        Prompter::instance().Message(QStringLiteral("You have not selected a field"), MsgKind::Error, mbOK);
        return false;
    }
    const QString error = CheckConditionalText(TConditionValueKind::Text, cmbEvaluator->currentText(),
                                               edtValue->text(), memThen->toPlainText(), memElse->toPlainText());
    if (!error.isEmpty()) {
        Prompter::instance().Message(error, MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

bool TdlgConditionalText::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+click on the description shows the string the present input would give, without the
    // checks made on OK. A click without Ctrl goes on to the base class.
    if (watched == lblDescription && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        Prompter::instance().Message(ConditionalText(), MsgKind::Information, mbOK);
        return true;
    }
    return TKDialog::eventFilter(watched, event);
}

QString ExecuteConditionalTextDialog(const QStringList &extraNames, QWidget *parent)
{
    TdlgConditionalText dlg(extraNames, parent);
    // The dialog object still exists after exec returns, so its controls can be read here.
    return dlg.exec() == mrOK ? dlg.ConditionalText() : QString();
}
