/*
 * Asks which contact field to set, to what value and under which optional condition, and hands the
 * answers over as a ContactFieldSetRequest. The value and the condition each have four editors,
 * for text, date, integer and boolean, of which only the one fitting the chosen field's type is
 * visible. Each showing refills the field lists and restores the last choice; choosing a field
 * switches the editor. Values travel as text, written by EditorValue and read back by
 * SetEditorValue. FormCloseQuery holds the checks made before an OK, while Request just collects
 * the input.
 */
#include "records/ui/ContactFieldSetDialog.h"
#include "data/FieldNames.h"
#include "fields/FieldDialogRules.h"
#include "fields/CustomFields.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"
#include "shared/ui/ControlRoutines.h"

namespace {
// The field and value chosen last, for the rest of the run.
int RememberedFieldIndex = -1;
// Kept as the text EditorValue returns, so that one variable serves all four editor types. It only
// makes sense together with the field index above.
QString RememberedValue;

// The images the field lists show beside some captions.
void AddCaptions(QComboBox *combo, const QStringList &captions)
{
    namespace N = FieldNames::Contacts;
    // Pairs a field name with its image number. The names are held by pointer and compared with
    // the field name behind each caption, not with the caption itself; a field not listed gets an
    // empty icon.
    const struct {
        const QString *Field;
        int Image;
    } images[] = {{&N::Email, 22}, {&N::FullName, 34}, {&N::Company, 40},
                  {&N::Phone, 53}, {&N::Fax, 55},      {&N::Comments, 16}};
    combo->clear();
    for (const QString &caption : captions) {
        QIcon icon;
        const QString field = ContactCaptionToFieldName(caption);
        for (const auto &i : images)
            if (field == *i.Field)
                icon = ImageRegistry::Icon(ImageList::Grid, i.Image);
        combo->addItem(icon, caption);
    }
}
} // namespace

ContactFieldSetDialog::ContactFieldSetDialog(int SelectedCount, QWidget *parent)
    : DialogBase(parent), m_selectedCount(SelectedCount)
{
    setObjectName(QStringLiteral("dlgContactFieldSet"));
    setWindowTitle(QStringLiteral("Set Database Field"));
    auto *layout = new QVBoxLayout(this);
    lblHeading = Named(new QLabel(this), "lblHeading");
    layout->addWidget(lblHeading);

    // Builds one set of four editors and stores them through the reference parameters, so that the
    // value row and the condition row get identical sets. The boolean combo starts without a
    // selection, which ShowEditorFor takes as its cue to preselect True.
    auto makeEditors = [this](const char *text, const char *date, const char *integer, const char *boolean,
                              QLineEdit *&e, QDateEdit *&d, SpinEdit *&s, QComboBox *&b) {
        e = Named(new QLineEdit(this), text);
        d = Named(new QDateEdit(this), date);
        d->setCalendarPopup(true);
        s = Named(new SpinEdit(this), integer);
        b = Named(new QComboBox(this), boolean);
        b->addItems({QStringLiteral("False"), QStringLiteral("True")});
        b->setCurrentIndex(-1);
    };
    auto *valueRow = new QHBoxLayout;
    cmbField = Named(new QComboBox(this), "cmbField");
    cmbField->setMinimumContentsLength(18);
    makeEditors("edtValueString", "dtValueDate", "spnValueInteger", "cmbValueBoolean", edtValueString, dtValueDate,
                spnValueInteger, cmbValueBoolean);
    valueRow->addWidget(cmbField);
    // All four editors share the row with equal stretch; since three are hidden, the visible one
    // takes the remaining width.
    for (QWidget *w : ValueEditorsList())
        valueRow->addWidget(w, 1);
    layout->addLayout(valueRow);

    auto *optionsRow = new QHBoxLayout;
    chkAppendData = Named(new QCheckBox(QStringLiteral("Append to existing field data"), this), "chkAppendData");
    btnNewField = Named(new QPushButton(QStringLiteral("New Custom Field..."), this), "btnNewField");
    optionsRow->addWidget(chkAppendData, 1);
    optionsRow->addWidget(btnNewField);
    layout->addLayout(optionsRow);

    chkOnlyIf = Named(new QCheckBox(QStringLiteral("Only set if the field:"), this), "chkOnlyIf");
    layout->addWidget(chkOnlyIf);
    auto *conditionRow = new QHBoxLayout;
    cmbOnlyIfField = Named(new QComboBox(this), "cmbOnlyIfField");
    cmbOnlyIfField->setMinimumContentsLength(18);
    cmbOnlyIfEvaluator = Named(new QComboBox(this), "cmbOnlyIfEvaluator");
    cmbOnlyIfEvaluator->addItems(ConditionalEvaluatorItems(false));
    makeEditors("edtOnlyIfValueString", "dtOnlyIfValueDate", "spnOnlyIfValueInteger", "cmbOnlyIfValueBoolean",
                edtOnlyIfValueString, dtOnlyIfValueDate, spnOnlyIfValueInteger, cmbOnlyIfValueBoolean);
    conditionRow->addWidget(cmbOnlyIfField);
    conditionRow->addWidget(cmbOnlyIfEvaluator);
    for (QWidget *w : {static_cast<QWidget *>(edtOnlyIfValueString), static_cast<QWidget *>(dtOnlyIfValueDate),
                       static_cast<QWidget *>(spnOnlyIfValueInteger), static_cast<QWidget *>(cmbOnlyIfValueBoolean)})
        conditionRow->addWidget(w, 1);
    layout->addLayout(conditionRow);
    layout->addStretch(1);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));

    // These handlers also run while FormShow fills the lists, because adding the first item to an
    // empty combo selects it. They must therefore cope with being called repeatedly and with
    // half-filled lists.
    connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { FieldChosen(); });
    connect(cmbOnlyIfField, &QComboBox::currentIndexChanged, this, [this] { OnlyIfFieldChosen(); });
    connect(chkOnlyIf, &QCheckBox::toggled, this, [this] { OnlyIfToggled(); });
    connect(btnNewField, &QPushButton::clicked, this, [this] { NewFieldClick(); });
    resize(560, sizeHint().height());
}

QList<QWidget *> ContactFieldSetDialog::ValueEditorsList() const
{
    return {edtValueString, dtValueDate, spnValueInteger, cmbValueBoolean};
}

ContactFieldSetDialog::Editors ContactFieldSetDialog::ValueEditors() const
{
    return {edtValueString, dtValueDate, spnValueInteger, cmbValueBoolean};
}

ContactFieldSetDialog::Editors ContactFieldSetDialog::OnlyIfEditors() const
{
    return {edtOnlyIfValueString, dtOnlyIfValueDate, spnOnlyIfValueInteger, cmbOnlyIfValueBoolean};
}

void ContactFieldSetDialog::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Running FormShow then would throw away what the user has entered.
    if (!event->spontaneous())
        FormShow();
    DialogBase::showEvent(event);
}

void ContactFieldSetDialog::FormShow()
{
    namespace N = FieldNames::Contacts;
    lblHeading->setText(QStringLiteral("Set a database field for the %1 selected contacts:").arg(m_selectedCount));
    AddCaptions(cmbField, GetContactFieldCaptions({N::Index, N::Email, N::CustomFields}, true, true));
    AddCaptions(cmbOnlyIfField, GetContactFieldCaptions({}, true, true));
    // The index is -1 until a dialog has been closed, and the list may have become shorter since;
    // in both cases the first field is chosen.
    const bool remembered = RememberedFieldIndex >= 0 && RememberedFieldIndex < cmbField->count();
    cmbField->setCurrentIndex(remembered ? RememberedFieldIndex : 0);
    // Called directly because setCurrentIndex emits nothing when the index is already current, as
    // it is for the first field after filling.
    FieldChosen();
    // The editor must match the field before the value goes in. The result is ignored: a value
    // that cannot be read leaves the editor as it is.
    if (remembered)
        SetEditorValue(GetFieldName(), ValueEditors(), RememberedValue);
    cmbOnlyIfField->setCurrentIndex(0);
    OnlyIfFieldChosen();
    cmbOnlyIfEvaluator->setCurrentIndex(0);
    // Brings the condition's controls in line with the check box, which emits no signal by itself
    // on showing.
    OnlyIfToggled();
    edtValueString->selectAll();
    edtValueString->setFocus();
}

void ContactFieldSetDialog::ShowEditorFor(const QString &FieldName, const Editors &E)
{
    // Hiding all four first means the previous field's type need not be known.
    for (QWidget *w : {static_cast<QWidget *>(E.Text), static_cast<QWidget *>(E.Date),
                       static_cast<QWidget *>(E.Integer), static_cast<QWidget *>(E.Boolean)})
        w->hide();
    switch (ContactFieldKind(FieldName)) {
    case ContactFieldType::Date:
        // Only an invalid or minimum date is replaced by today; any other date stays when the user
        // switches between date fields.
        if (!E.Date->date().isValid() || E.Date->date() == E.Date->minimumDate())
            E.Date->setDate(DateTimeToQDate(Date()));
        E.Date->show();
        break;
    case ContactFieldType::Integer: E.Integer->show(); break;
    case ContactFieldType::Boolean:
        // Index 1 is "True". An earlier choice is kept.
        if (E.Boolean->currentIndex() < 0)
            E.Boolean->setCurrentIndex(1);
        E.Boolean->show();
        break;
    case ContactFieldType::Text: E.Text->show(); break;
    }
}

QString ContactFieldSetDialog::EditorValue(const QString &FieldName, const Editors &E)
{
    // The field's type decides which editor is read, so FieldName must be the field these editors
    // were last shown for. Otherwise the text would come from a hidden editor.
    switch (ContactFieldKind(FieldName)) {
    case ContactFieldType::Date:
        return FormatDateTime(GlobalFormatSettings().ShortDateFormat, QDateToDateTime(E.Date->date()));
    case ContactFieldType::Integer: return IntToStr(E.Integer->Value());
    case ContactFieldType::Boolean: return E.Boolean->currentText();
    case ContactFieldType::Text: break;
    }
    return E.Text->text();
}

// The counterpart of EditorValue: reads the text according to the field's type. Returns false and
// leaves the editor unchanged when the text is no valid date, integer or boolean; text fields
// accept everything.
bool ContactFieldSetDialog::SetEditorValue(const QString &FieldName, const Editors &E, const QString &Value)
{
    switch (ContactFieldKind(FieldName)) {
    case ContactFieldType::Date: {
        SerialDateTime d = 0;
        if (!TryStrToDate(Value, d))
            return false;
        E.Date->setDate(DateTimeToQDate(d));
        return true;
    }
    case ContactFieldType::Integer: {
        int n = 0;
        if (!TryStrToInt(Value, n))
            return false;
        E.Integer->SetValue(n);
        return true;
    }
    case ContactFieldType::Boolean: {
        // MatchFixedString ignores case, so "true" finds the item "True".
        const int i = E.Boolean->findText(Value, Qt::MatchFixedString);
        if (i < 0)
            return false;
        E.Boolean->setCurrentIndex(i);
        return true;
    }
    case ContactFieldType::Text: break;
    }
    E.Text->setText(Value);
    return true;
}

void ContactFieldSetDialog::FieldChosen()
{
    const QString field = GetFieldName();
    ShowEditorFor(field, ValueEditors());
    // Appending is offered for the Comments field alone and is switched on whenever that field is
    // chosen. Any other field clears the check mark, so it cannot carry over.
    const bool comments = field == FieldNames::Contacts::Comments;
    chkAppendData->setEnabled(comments);
    chkAppendData->setChecked(comments);
}

void ContactFieldSetDialog::OnlyIfFieldChosen() { ShowEditorFor(GetOnlyIfFieldName(), OnlyIfEditors()); }

void ContactFieldSetDialog::OnlyIfToggled()
{
    const bool on = chkOnlyIf->isChecked();
    // Disables all four condition editors, including the hidden ones, so that a later change of
    // field cannot reveal an enabled editor while the condition is off.
    for (QWidget *w : {static_cast<QWidget *>(cmbOnlyIfField), static_cast<QWidget *>(cmbOnlyIfEvaluator),
                       static_cast<QWidget *>(edtOnlyIfValueString), static_cast<QWidget *>(dtOnlyIfValueDate),
                       static_cast<QWidget *>(spnOnlyIfValueInteger), static_cast<QWidget *>(cmbOnlyIfValueBoolean)})
        w->setEnabled(on);
}

void ContactFieldSetDialog::NewFieldClick()
{
    const QString name = AskNewCustomFieldName(cftContact);
    // An empty name means there is no new field to add, and both lists stay as they are.
    if (name.isEmpty())
        return;
    cmbField->addItem(name);
    cmbOnlyIfField->addItem(name);
    // The new field was added at the end, so the last index selects it, and the change signal
    // brings up its editor through FieldChosen. The condition's list gets the name too but keeps
    // its selection.
    cmbField->setCurrentIndex(cmbField->count() - 1);
}

QString ContactFieldSetDialog::GetFieldName() const { return ContactCaptionToFieldName(cmbField->currentText()); }

QString ContactFieldSetDialog::GetValue() const { return EditorValue(GetFieldName(), ValueEditors()); }

QString ContactFieldSetDialog::GetOnlyIfFieldName() const
{
    return ContactCaptionToFieldName(cmbOnlyIfField->currentText());
}

QString ContactFieldSetDialog::GetOnlyIfValue() const { return EditorValue(GetOnlyIfFieldName(), OnlyIfEditors()); }

// Not a plain getter: when the operator does not suit the type of the condition field, it shows
// the error and returns an empty string. FormCloseQuery relies on that empty result to keep the
// dialog open.
QString ContactFieldSetDialog::GetEvaluator() const
{
    const QString op = ConditionEvaluatorText(cmbOnlyIfEvaluator->currentText());
    const QString error = CheckContactEvaluator(ContactFieldKind(GetOnlyIfFieldName()), op);
    if (!error.isEmpty()) {
        Services().prompter->Message(error, MsgKind::Error, mbOK);
        return QString();
    }
    return op;
}

ContactFieldSetRequest ContactFieldSetDialog::Request() const
{
    ContactFieldSetRequest r;
    r.FieldName = GetFieldName();
    r.Value = GetValue();
    // The enabled test limits appending to the field that FieldChosen allows it for.
    r.Append = chkAppendData->isEnabled() && chkAppendData->isChecked();
    // Without the condition its three members keep their defaults, whatever the disabled controls
    // contain.
    if (chkOnlyIf->isChecked()) {
        r.ConditionField = GetOnlyIfFieldName();
        // Converted directly instead of through GetEvaluator, so that building the request cannot
        // open a message box.
        r.ConditionOperator = ConditionEvaluatorText(cmbOnlyIfEvaluator->currentText());
        r.ConditionValue = GetOnlyIfValue();
    }
    return r;
}

bool ContactFieldSetDialog::FormCloseQuery(int result)
{
    // Only OK is checked; every other result may close the dialog with incomplete input.
    if (result != mrOK)
        return true;
    const QString value = GetValue();
    const bool append = chkAppendData->isEnabled() && chkAppendData->isChecked();
    // Appending nothing is refused outright. This comes first, so the question about clearing the
    // field below is asked only when the value would replace the old one.
    if (append && value.isEmpty()) {
        Services().prompter->Message(NoAppendTextMessage, MsgKind::Information, mbOK);
        return false;
    }
    // GetEvaluator has already shown the reason, so no second message is needed.
    if (chkOnlyIf->isChecked() && GetEvaluator().isEmpty())
        return false;
    // An empty value erases the field's content in the contacts, hence the question. It comes
    // last, so the user is not asked to confirm input that another check would reject.
    if (value.isEmpty() &&
        Services().prompter->Message(ClearFieldQuestion, MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    return true;
}

void ContactFieldSetDialog::done(int result)
{
    DialogBase::done(result);
    if (isVisible())
        return;   // still open: the close was refused
    // Reached for Cancel as well as OK, so a cancelled choice is also offered again next time. The
    // combo and editors still hold their contents after the dialog is hidden.
    RememberedFieldIndex = cmbField->currentIndex();
    RememberedValue = GetValue();
}
