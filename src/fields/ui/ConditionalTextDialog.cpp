#include "fields/ui/ConditionalTextDialog.h"
#include "settings/HelpTopics.h"

#include "fields/ui/FieldDialogButtons.h"
#include "fields/ui/SelectFieldDialog.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

ConditionalTextDialog::ConditionalTextDialog(const QStringList &extraNames, QWidget *parent)
    : DialogBase(parent), m_extraNames(extraNames)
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
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    dtpValue = new QDateEdit(this);
    dtpValue->setObjectName(QStringLiteral("dtpValue"));
    dtpValue->setCalendarPopup(true);
    dtpValue->setDate(DateTimeToQDate(Now()));
    spnValue = new QSpinBox(this);
    spnValue->setObjectName(QStringLiteral("spnValue"));
    spnValue->setRange(-2147483647, 2147483647);
    cmbValue = new QComboBox(this);
    cmbValue->setObjectName(QStringLiteral("cmbValue"));
    cmbValue->addItems({QStringLiteral("True"), QStringLiteral("False")});
    cmbValue->setCurrentIndex(-1);
    row->addWidget(lblIfField);
    row->addWidget(cmbField, 3);
    row->addWidget(cmbEvaluator, 2);
    // The four share one place; one of them is shown.
    for (QWidget *value : std::initializer_list<QWidget *>{edtValue, dtpValue, spnValue, cmbValue}) {
        row->addWidget(value, 2);
        value->hide();
    }
    edtValue->show();
    layout->addLayout(row);

    lblThen = new QLabel(QStringLiteral("Then display the text:"), this);
    lblThen->setObjectName(QStringLiteral("lblThen"));
    memThen = new QPlainTextEdit(this);
    memThen->setObjectName(QStringLiteral("memThen"));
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

    layout->addLayout(MakeOkCancelHelpRow(this, HelpTopics::ConditionalText, btnOK, btnCancel, btnHelp));

    connect(cmbField, &QComboBox::activated, this, &ConditionalTextDialog::FieldChosen);
    connect(cmbField, &QComboBox::editTextChanged, this, &ConditionalTextDialog::ShowValueControl);
    connect(cmbEvaluator, &QComboBox::currentIndexChanged, this, &ConditionalTextDialog::EvaluatorChosen);
    ShowValueControl();
}

void ConditionalTextDialog::FieldChosen(int index)
{
    if (cmbField->itemText(index) != OtherFieldItem)
        return;
    // Any field, chosen in the field picker; without a choice the field
    // stays as it was.
    const QString before = m_lastFieldText;
    const PersonalizationField field = SelectField(m_extraNames, false, this);
    cmbField->setEditText(FieldAssigned(field) ? field.Name : before);
}

void ConditionalTextDialog::ShowValueControl()
{
    if (cmbField->currentText() != OtherFieldItem)
        m_lastFieldText = cmbField->currentText();
    const ConditionValueKind kind = ContactFieldEditorKind(cmbField->currentText());
    if (kind != m_valueKind || cmbEvaluator->count() == 0) {
        m_valueKind = kind;
        // The text tests are offered only while the value is typed text.
        const int evaluator = cmbEvaluator->currentIndex();
        const QSignalBlocker block(cmbEvaluator);
        cmbEvaluator->clear();
        cmbEvaluator->addItems(ConditionalEvaluatorItems(kind == ConditionValueKind::Text));
        cmbEvaluator->setCurrentIndex(evaluator >= 0 && evaluator < cmbEvaluator->count() ? evaluator : 0);
        if (kind == ConditionValueKind::Boolean && cmbValue->currentIndex() < 0)
            cmbValue->setCurrentIndex(1);
    }
    EvaluatorChosen();
}

void ConditionalTextDialog::EvaluatorChosen()
{
    const QString item = cmbEvaluator->currentText();
    const bool textTest = item == HasTextItem || item == HasNoTextItem;
    edtValue->setVisible(!textTest && m_valueKind == ConditionValueKind::Text);
    dtpValue->setVisible(!textTest && m_valueKind == ConditionValueKind::Date);
    spnValue->setVisible(!textTest && m_valueKind == ConditionValueKind::Number);
    cmbValue->setVisible(!textTest && m_valueKind == ConditionValueKind::Boolean);
}

QString ConditionalTextDialog::ValueText() const
{
    switch (m_valueKind) {
    case ConditionValueKind::Date:
        return FormatDateTime(GlobalFormatSettings().ShortDateFormat, QDateToDateTime(dtpValue->date()));
    case ConditionValueKind::Number:
        return QString::number(spnValue->value());
    case ConditionValueKind::Boolean:
        return cmbValue->currentText();
    default:
        return edtValue->text();
    }
}

QString ConditionalTextDialog::ConditionalText() const
{
    return BuildConditionalText(cmbField->currentText().trimmed(), cmbEvaluator->currentText(), ValueText(),
                                memThen->toPlainText(), memElse->toPlainText());
}

bool ConditionalTextDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    const QString field = cmbField->currentText().trimmed();
    if (field.isEmpty() || field == OtherFieldItem) {
        Services().prompter->Message(QStringLiteral("You have not selected a field"), MsgKind::Error, mbOK);
        return false;
    }
    const QString error = CheckConditionalText(m_valueKind, cmbEvaluator->currentText(), ValueText(),
                                               memThen->toPlainText(), memElse->toPlainText());
    if (!error.isEmpty()) {
        Services().prompter->Message(error, MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

bool ConditionalTextDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblDescription && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        Services().prompter->Message(ConditionalText(), MsgKind::Information, mbOK);
        return true;
    }
    return DialogBase::eventFilter(watched, event);
}

QString ExecuteConditionalTextDialog(const QStringList &extraNames, QWidget *parent)
{
    ConditionalTextDialog dlg(extraNames, parent);
    return dlg.exec() == mrOK ? dlg.ConditionalText() : QString();
}
