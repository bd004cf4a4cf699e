/*
 * Lets the user build or change one rule, which callers hold as an encoded string. SetRule decodes
 * the string into the widgets and GetRule encodes the widgets back, an empty string standing for
 * an invalid rule. OK closes the dialog only when GetRule gives a non-empty string, so EditRule
 * and CreateRule take the result without checking it again. The alternatives for the search text
 * sit in a hidden panel that replaces the "More" link when opened, and the window's fixed height
 * is recomputed at that switch.
 */
#include "mail/ui/RuleDialog.h"
#include "settings/HelpTopics.h"

#include "mail/RuleRecords.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "settings/MainServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

const int kFieldImage = 100;

QLineEdit *MakeEdit(QWidget *parent, const char *name, const QString &hint)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(hint);
    return edit;
}

} // namespace

RuleDialog::RuleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgRuleCreate"));
    setWindowTitle(QStringLiteral("Create Rule"));

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    cmbField = new QComboBox(pnlTop);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setToolTip(QStringLiteral("Select a message field"));
    const QIcon fieldIcon = ImageRegistry::Icon(ImageList::Grid, kFieldImage);
    // The field ID travels as the item's data, so SetRule and GetRule do not depend on the order
    // of RuleFieldIDs.
    for (int id : RuleFieldIDs)
        cmbField->addItem(fieldIcon, GetRuleFieldCaption(id), id);
    cmbField->setCurrentIndex(0);

    cmbModifier = new QComboBox(pnlTop);
    cmbModifier->setObjectName(QStringLiteral("cmbModifier"));
    cmbModifier->setToolTip(QStringLiteral("Select an evaluator"));
    // SetRule and GetRule use the combo's index as the operator itself, so the operators must
    // start at 0 and be added in unbroken order.
    for (int op = roIs; op <= roDoesNotContain; ++op)
        cmbModifier->addItem(GetRuleOperatorText(op));
    cmbModifier->setCurrentIndex(roContains);

    edtValue1 = MakeEdit(pnlTop, "edtValue1", QStringLiteral("Specify the text to search for"));
    auto *top = new QHBoxLayout(pnlTop);
    top->addWidget(cmbField);
    top->addWidget(cmbModifier);
    top->addWidget(edtValue1, 1);

    pnlMoreLink = new QWidget(this);
    pnlMoreLink->setObjectName(QStringLiteral("pnlMoreLink"));
    lblMore = new QLabel(QStringLiteral("<a href=\"more\">More</a>"), pnlMoreLink);
    lblMore->setObjectName(QStringLiteral("lblMore"));
    connect(lblMore, &QLabel::linkActivated, this, [this](const QString &) { ShowMoreValues(); });
    auto *linkLayout = new QHBoxLayout(pnlMoreLink);
    linkLayout->addStretch(1);
    linkLayout->addWidget(lblMore);

    pnlMoreValues = new QWidget(this);
    pnlMoreValues->setObjectName(QStringLiteral("pnlMoreValues"));
    const QString altHint =
        QStringLiteral("Specify an alternative for the search text (e.g. a synonym or common misspelling)");
    edtValue2 = MakeEdit(pnlMoreValues, "edtValue2", altHint);
    edtValue3 = MakeEdit(pnlMoreValues, "edtValue3", altHint);
    edtValue4 = MakeEdit(pnlMoreValues, "edtValue4", altHint);
    auto *grid = new QGridLayout(pnlMoreValues);
    int row = 0;
    for (QLineEdit *edit : {edtValue2, edtValue3, edtValue4}) {
        grid->addWidget(new QLabel(QStringLiteral("or"), pnlMoreValues), row, 0, Qt::AlignRight);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    pnlMoreValues->setVisible(false);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), pnlBottom);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &RuleDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &RuleDialog::btnHelpClick);
    // F1 wherever the focus is, as in the program's other dialogs.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, btnHelp, &QPushButton::click);

    auto *layout = new QVBoxLayout(this);
    // Without margins and spacing, the height hints of the three panels in use add up to the
    // window height that UpdateClientHeight sets.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(pnlMoreLink);
    layout->addWidget(pnlMoreValues);
    layout->addWidget(pnlBottom);
    UpdateClientHeight();
}

void RuleDialog::SetRule(const QString &Text)
{
    // An empty text leaves the constructor's defaults in place: the first field and roContains.
    if (Text.isEmpty())
        return;
    RuleRecord rule;
    DecodeRule(Text, rule);
    // findData() gives -1 for an ID that is not in the list, which clears the selection; GetRule
    // then passes -1 as the field.
    cmbField->setCurrentIndex(cmbField->findData(rule.FieldID));
    cmbModifier->setCurrentIndex(rule.Operator);
    edtValue1->setText(rule.Value1);
    edtValue2->setText(rule.Value2);
    edtValue3->setText(rule.Value3);
    edtValue4->setText(rule.Value4);
    // ShowMoreValues toggles, so it is called only while the panel is hidden; otherwise a second
    // SetRule would close the panel again.
    if (!rule.Value2.isEmpty() && !MoreValuesShown())
        ShowMoreValues();
}

QString RuleDialog::GetRule() const
{
    const QVariant id = cmbField->currentData();
    RuleRecord rule;
    SetRuleRecord(id.isValid() ? id.toInt() : -1, cmbModifier->currentIndex(), edtValue1->text(), edtValue2->text(),
                  edtValue3->text(), edtValue4->text(), rule);
    return EncodeRule(rule);
}

void RuleDialog::ShowMoreValues()
{
    // isVisibleTo(this) tells whether the panel would show if the dialog did. isVisible() would be
    // false before exec(), when SetRule may already get here.
    const bool more = !pnlMoreValues->isVisibleTo(this);
    pnlMoreValues->setVisible(more);
    pnlMoreLink->setVisible(!more);
    UpdateClientHeight();
}

bool RuleDialog::MoreValuesShown() const { return pnlMoreValues->isVisibleTo(this); }

void RuleDialog::UpdateClientHeight()
{
    QWidget *middle = MoreValuesShown() ? pnlMoreValues : pnlMoreLink;
    const int height =
        pnlTop->sizeHint().height() + middle->sizeHint().height() + pnlBottom->sizeHint().height();
    // Only the height is fixed; the width can still be changed. With hints of 40, 30 and 50, for
    // example, the window becomes 120 high.
    setFixedHeight(height);
}

void RuleDialog::btnOKClick()
{
    // Tests the same encoding the callers read after exec(). On an invalid rule the dialog stays
    // open with the entries kept.
    if (GetRule().isEmpty()) {
        Services().prompter->Message(QStringLiteral("You have not specified a valid rule"), MsgKind::Error, mbOK);
        return;
    }
    accept();
}

void RuleDialog::btnHelpClick() { ShowHelpTopic(HelpTopics::CreateRule); }

bool EditRule(QString &Text)
{
    RuleDialog dlg;
    dlg.SetRule(Text);
    // Text is written only after OK, so cancelling leaves the caller's rule as it was.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Text = dlg.GetRule();
    return true;
}

QString CreateRule()
{
    RuleDialog dlg;
    // An empty result means the dialog was cancelled, since OK does not close it on an empty rule.
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.GetRule();
}
