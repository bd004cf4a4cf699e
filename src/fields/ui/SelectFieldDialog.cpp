/*
 * Lets the user pick a personalization field and turns the choice into a token. The category
 * decides the rows: FillFieldList() rebuilds m_items from it, and each list row carries its index
 * into m_items. ComposeSelection() combines the selected row with the values of the parameter
 * controls and writes the token to edtSelectedField. SelectedField() parses that shown token back
 * into a field, so the result is what the user last saw. OK passes only when
 * CheckPickerSelection() returns no error, and the category position outlives the dialog in
 * RememberedFieldPickerCategory.
 */
#include "fields/ui/SelectFieldDialog.h"
#include "settings/HelpTopics.h"

#include "fields/ui/FieldDialogButtons.h"

#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/ListBoxRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

const int FieldRowHeight = 18;
// Taller than a field row because a category is drawn in two lines, its name above its
// description.
const int CategoryRowHeight = 38;
// Where the description column of the field list starts.
const int DescriptionColumn = 260;

// The panel starts hidden; ComposeSelection() shows it when a field of its kind is selected. Its
// layout has to stay a QHBoxLayout, since AddEdit() and the constructor cast to that type without
// a check.
QWidget *MakePanel(QWidget *parent, const char *name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    panel->hide();
    return panel;
}

QLabel *AddLabel(QWidget *panel, const QString &text)
{
    auto *label = new QLabel(text, panel);
    panel->layout()->addWidget(label);
    return label;
}

QLineEdit *AddEdit(QWidget *panel, const char *name, int stretch = 1)
{
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    // The cast is needed because QLayout::addWidget() takes no stretch; that overload belongs to
    // the box layouts. A stretch of 2 beside one of 1 gives an edit about twice the share of the
    // spare width.
    static_cast<QHBoxLayout *>(panel->layout())->addWidget(edit, stretch);
    return edit;
}

GlyphButton *AddSelectButton(QWidget *panel, const char *name)
{
    auto *button = new GlyphButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("Select..."));
    panel->layout()->addWidget(button);
    return button;
}

} // namespace

SelectFieldDialog::SelectFieldDialog(const QStringList &ExtraNames, bool AllowStart, QWidget *parent)
    : DialogBase(parent), m_extraNames(ExtraNames), m_allowStart(AllowStart)
{
    setObjectName(QStringLiteral("dlgFieldsSelect"));
    setWindowTitle(QStringLiteral("Select Field"));
    resize(625, 403);
    auto *layout = new QVBoxLayout(this);

    lblDescription = new QLabel(
        QStringLiteral("Dynamic fields allow you to automatically insert text into your message based on the current "
                       "profile or message, for example, inserting the name of the sender, the current date or email "
                       "of the active profile"),
        this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    layout->addWidget(lblDescription);

    auto *categoryRow = new QHBoxLayout;
    lblCategory = new QLabel(QStringLiteral("Category:"), this);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    cmbCategory = new QComboBox(this);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    // The category number goes in as item data (Qt::UserRole). The painter below and
    // FillFieldList() read the category from there, because its position in the combo box is not
    // its number: the list depends on GuessProductsEnabled().
    for (int category : FieldPickerCategories(Options().GuessProductsEnabled()))
        cmbCategory->addItem(ImageRegistry::Icon(ImageList::Grid, GetFieldCategoryImageIndex(category)),
                             GetFieldCategoryName(category), category);
    SetOwnerDraw(
        cmbCategory,
        [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            const int category = index.data(Qt::UserRole).toInt();
            DrawListItemTwoLines(cmbCategory, p, option, GetFieldCategoryName(category), true, true, true,
                                 GetFieldCategoryImageIndex(category), ImageList::Grid,
                                 GetFieldCategoryDescription(category));
        },
        CategoryRowHeight);
    lblCategory->setBuddy(cmbCategory);
    categoryRow->addWidget(lblCategory);
    categoryRow->addWidget(cmbCategory, 1);
    layout->addLayout(categoryRow);

    lstFields = new QListWidget(this);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    lstFields->setUniformItemSizes(true);
    SetOwnerDraw(
        lstFields,
        [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            // The row holds only an index, so m_items must match the rows whenever the list
            // paints; FillFieldList() replaces both before control returns to the event loop. In a
            // row 600 pixels wide the description gets 600 - 260 - 4 = 336 pixels.
            const FieldPickerItem &item = m_items.at(index.data(Qt::UserRole).toInt());
            // A description longer than its column ends in "...".
            const QString description =
                ShortenTextToWidth(p->fontMetrics(), item.Description, option.rect.width() - DescriptionColumn - 4);
            DrawListItem(lstFields, p, option,
                         {.Text = item.Display,
                          .Enabled = true,
                          .SecondTextX = DescriptionColumn,
                          .SecondText = description,
                          .ImageIndex = item.ImageIndex,
                          .Images = ImageList::Grid,
                          .Shorten = true});
        },
        FieldRowHeight);
    layout->addWidget(lstFields, 1);

    // Parameter panels.
    pnlDate = MakePanel(this, "pnlDate");
    AddLabel(pnlDate, QStringLiteral("Date:"));
    cmbDateDirection = new QComboBox(pnlDate);
    cmbDateDirection->setObjectName(QStringLiteral("cmbDateDirection"));
    cmbDateDirection->addItems({QStringLiteral("Plus"), QStringLiteral("Minus")});
    spnDateAmount = new QSpinBox(pnlDate);
    spnDateAmount->setObjectName(QStringLiteral("spnDateAmount"));
    // Zero is allowed and is also the starting value, so a date field can be taken without an
    // offset.
    spnDateAmount->setRange(0, 1000000);
    cmbDateUnit = new QComboBox(pnlDate);
    cmbDateUnit->setObjectName(QStringLiteral("cmbDateUnit"));
    cmbDateUnit->addItems(FieldPickerDateUnits());
    cmbDateUnit->setCurrentIndex(0);
    pnlDate->layout()->addWidget(cmbDateDirection);
    pnlDate->layout()->addWidget(spnDateAmount);
    pnlDate->layout()->addWidget(cmbDateUnit);
    static_cast<QHBoxLayout *>(pnlDate->layout())->addStretch();

    pnlAttachment = MakePanel(this, "pnlAttachment");
    AddLabel(pnlAttachment, QStringLiteral("Attachment Number:"));
    spnAttachment = new QSpinBox(pnlAttachment);
    spnAttachment->setObjectName(QStringLiteral("spnAttachment"));
    // Attachment numbers count from 1, so the range keeps 0 out of the token.
    spnAttachment->setRange(1, 1000);
    spnAttachment->setValue(1);
    pnlAttachment->layout()->addWidget(spnAttachment);
    static_cast<QHBoxLayout *>(pnlAttachment->layout())->addStretch();

    pnlWebForm = MakePanel(this, "pnlWebForm");
    AddLabel(pnlWebForm, QStringLiteral("Web Form Field:"));
    edtWebFormField = AddEdit(pnlWebForm, "edtWebFormField");

    pnlFile = MakePanel(this, "pnlFile");
    AddLabel(pnlFile, QStringLiteral("File Name:"));
    edtFileName = AddEdit(pnlFile, "edtFileName");
    btnSelectFile = AddSelectButton(pnlFile, "btnSelectFile");

    pnlRegistry = MakePanel(this, "pnlRegistry");
    cmbRegistryRoot = new QComboBox(pnlRegistry);
    cmbRegistryRoot->setObjectName(QStringLiteral("cmbRegistryRoot"));
    cmbRegistryRoot->addItems(FieldPickerRegistryRoots());
    // On a combo box that is not editable this selects the entry with that text. If
    // FieldPickerRegistryRoots() had no such entry, the current one would simply stay.
    cmbRegistryRoot->setCurrentText(QStringLiteral("HKEY_LOCAL_MACHINE"));
    pnlRegistry->layout()->addWidget(cmbRegistryRoot);
    AddLabel(pnlRegistry, QStringLiteral("Registry Folder:"));
    edtRegistryFolder = AddEdit(pnlRegistry, "edtRegistryFolder", 2);
    AddLabel(pnlRegistry, QStringLiteral("Value Name:"));
    edtRegistryValue = AddEdit(pnlRegistry, "edtRegistryValue");

    pnlIniFile = MakePanel(this, "pnlIniFile");
    AddLabel(pnlIniFile, QStringLiteral("Ini File:"));
    edtIniFile = AddEdit(pnlIniFile, "edtIniFile", 2);
    btnSelectIniFile = AddSelectButton(pnlIniFile, "btnSelectIniFile");
    AddLabel(pnlIniFile, QStringLiteral("Section:"));
    edtIniSection = AddEdit(pnlIniFile, "edtIniSection");
    AddLabel(pnlIniFile, QStringLiteral("Identity:"));
    edtIniIdentity = AddEdit(pnlIniFile, "edtIniIdentity");

    for (QWidget *panel : {pnlDate, pnlAttachment, pnlWebForm, pnlFile, pnlRegistry, pnlIniFile})
        layout->addWidget(panel);

    auto *bottom = new QHBoxLayout;
    lblSelectedField = new QLabel(QStringLiteral("Selected Field:"), this);
    lblSelectedField->setObjectName(QStringLiteral("lblSelectedField"));
    edtSelectedField = new QLineEdit(this);
    edtSelectedField->setObjectName(QStringLiteral("edtSelectedField"));
    // Read-only because SelectedField() parses this text: typing here could make the result differ
    // from the row and parameters that FormCloseQuery() checks.
    edtSelectedField->setReadOnly(true);
    bottom->addWidget(lblSelectedField);
    bottom->addWidget(edtSelectedField, 1);
    bottom->addLayout(MakeOkCancelHelpRow(this, HelpTopics::Fields, btnOK, btnCancel, btnHelp));
    layout->addLayout(bottom);

    // Every change of the selection or of a parameter composes the token anew.
    const auto compose = [this] { ComposeSelection(); };
    // A click makes the row current before it selects it: the token follows
    // the selection, so that the row the user sees chosen is the one shown.
    connect(lstFields, &QListWidget::itemSelectionChanged, this, compose);
    connect(lstFields, &QListWidget::itemDoubleClicked, this, [this] { FieldDoubleClicked(); });
    // The parameter signals are connected after the controls have their starting values, so the
    // setup above triggers no composing. ComposeSelection() also touches all six panels and
    // edtSelectedField, which must exist by the time it first runs.
    for (QComboBox *combo : {cmbDateDirection, cmbDateUnit, cmbRegistryRoot})
        connect(combo, &QComboBox::currentIndexChanged, this, compose);
    for (QSpinBox *spin : {spnDateAmount, spnAttachment})
        connect(spin, &QSpinBox::valueChanged, this, compose);
    for (QLineEdit *edit : {edtWebFormField, edtFileName, edtRegistryFolder, edtRegistryValue, edtIniFile,
                            edtIniSection, edtIniIdentity})
        connect(edit, &QLineEdit::textChanged, this, compose);
    connect(btnSelectFile, &QPushButton::clicked, this,
            [this] { SelectFile(edtFileName, QStringLiteral("All Files|*.*")); });
    connect(btnSelectIniFile, &QPushButton::clicked, this,
            [this] { SelectFile(edtIniFile, QStringLiteral("Ini Files|*.ini")); });

    // Read once per dialog and before the loop below, since both the width measurement and
    // FillFieldList() pass these names to FieldPickerItems().
    m_quickTexts = ReadQuickTextPickerNames();
    // Wide enough for the longest description of every category.
    int descriptions = 0;
    for (int i = 0; i < cmbCategory->count(); ++i)
        for (const FieldPickerItem &item : FieldPickerItems(cmbCategory->itemData(i).toInt(), m_allowStart,
                                                            m_extraNames, Options().GuessProductsEnabled(), m_quickTexts))
            descriptions = qMax(descriptions, lstFields->fontMetrics().horizontalAdvance(item.Description));
    // Mirrors the painter's arithmetic: column start, text and the same 4 pixels, plus room for a
    // vertical scroll bar and the frame on both sides. A longest description of 400 pixels needs
    // 260 + 400 + 4 = 664 before scroll bar and frame. Change the 4 here and in the painter
    // together, or the longest text gets shortened.
    const int listRoom = DescriptionColumn + descriptions + 4 +
                         lstFields->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstFields) +
                         2 * lstFields->frameWidth();
    const QMargins margins = layout->contentsMargins();
    // Only ever widens the dialog. With margins of 9, a listRoom of 700 gives 718, while 500 gives
    // 518 and leaves the 625 set above.
    resize(qMax(width(), listRoom + margins.left() + margins.right()), height());
    // The remembered value is a position in the combo box, and the list may be shorter this time
    // because it depends on an option. With 8 categories, a remembered 9 becomes 7.
    cmbCategory->setCurrentIndex(qBound(0, RememberedFieldPickerCategory, cmbCategory->count() - 1));
    // Connected after the index is set, so restoring the category does not fill the list as well;
    // the direct call below does it once, also when the index did not change and no signal would
    // have come.
    connect(cmbCategory, &QComboBox::currentIndexChanged, this, [this] { FillFieldList(); });
    FillFieldList();
}

// Refilling leaves no row selected, so the closing ComposeSelection() hides the parameter panels
// and empties the token of the previous category. Pointers obtained from SelectedItem() before
// this call are invalid afterwards, as m_items is replaced.
void SelectFieldDialog::FillFieldList()
{
    const int category = cmbCategory->currentData().toInt();
    m_items = FieldPickerItems(category, m_allowStart, m_extraNames, Options().GuessProductsEnabled(), m_quickTexts);
    lstFields->clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *row = new QListWidgetItem(m_items.at(i).Display, lstFields);
        // The index is what the painter and SelectedItem() use to get from a row to its entry in
        // m_items.
        row->setData(Qt::UserRole, i);
        row->setToolTip(m_items.at(i).Description);
    }
    ComposeSelection();
}

// Points into m_items, so it holds only until the next FillFieldList(); use it at once and do not
// store it.
const FieldPickerItem *SelectFieldDialog::SelectedItem() const
{
    const QListWidgetItem *row = lstFields->currentItem();
    // A list can have a current row that is not selected, for instance after its selection was
    // cleared. Such a row counts as no choice, in line with the token, which follows the
    // selection.
    if (!row || !row->isSelected())
        return nullptr;
    const int i = row->data(Qt::UserRole).toInt();
    return i >= 0 && i < m_items.size() ? &m_items.at(i) : nullptr;
}

// Reads the controls of hidden panels too. They keep their contents when hidden, so values typed
// for one field are still there when the user returns to a field of that kind.
FieldPickerParameters SelectFieldDialog::Parameters() const
{
    FieldPickerParameters p;
    p.DateAmount = spnDateAmount->value();
    // Index 1 is "Minus", by the order in which the constructor adds the two directions;
    // reordering them would flip the sign.
    p.DateMinus = cmbDateDirection->currentIndex() == 1;
    // Handed over as a position in FieldPickerDateUnits(), not as the unit's text.
    p.DateUnit = cmbDateUnit->currentIndex();
    p.AttachmentNumber = spnAttachment->value();
    p.WebFormName = edtWebFormField->text();
    p.FileName = edtFileName->text();
    p.RegistryRoot = cmbRegistryRoot->currentText();
    p.RegistryFolder = edtRegistryFolder->text();
    p.RegistryValueName = edtRegistryValue->text();
    p.IniFileName = edtIniFile->text();
    p.IniSection = edtIniSection->text();
    p.IniIdentity = edtIniIdentity->text();
    return p;
}

// Brings the panels, the token and its tooltip in line with the selected row. It derives them from
// the current state of the controls alone, so it may be called at any time and repeatedly.
void SelectFieldDialog::ComposeSelection()
{
    const FieldPickerItem *item = SelectedItem();
    // -1 stands for no selected row. Each panel is tested against its own kind, so changing rows
    // hides the old panel in the same pass that shows the new one.
    const int kind = item ? item->Kind : -1;
    pnlDate->setVisible(kind == sfkDate);
    pnlAttachment->setVisible(kind == sfkAttachmentNumber);
    pnlWebForm->setVisible(kind == sfkWebFormField);
    pnlFile->setVisible(kind == sfkFilePath);
    pnlRegistry->setVisible(kind == sfkRegistryLocation);
    pnlIniFile->setVisible(kind == sfkIniLocation);
    // The token must be emptied here, because FieldDoubleClicked() takes a non-empty text to mean
    // that there is something to accept.
    if (!item) {
        edtSelectedField->clear();
        edtSelectedField->setToolTip(QString());
        return;
    }
    const QString token = FieldNameToToken(ComposePickerFieldName(*item, Parameters()));
    edtSelectedField->setText(token);
    // The tooltip repeats the token because a long one, such as a registry path, may not fit in
    // the edit.
    edtSelectedField->setToolTip(token + QStringLiteral("\r\n") + item->Description);
}

PersonalizationField SelectFieldDialog::SelectedField() const { return SetFieldFromToken(edtSelectedField->text()); }

// Serves both the file and the ini file panel. The edit's present text is passed along to the
// prompter.
void SelectFieldDialog::SelectFile(QLineEdit *edit, const QString &filter)
{
    const QString file = Services().prompter->OpenFile(QStringLiteral("Select File"), edit->text(), filter);
    // An empty answer means no file was chosen and leaves the edit as it was. Otherwise setText()
    // emits textChanged, which composes the token anew without a call here.
    if (!file.isEmpty())
        edit->setText(file);
}

// Works like choosing the row and then pressing OK. With no row selected the token is empty and
// the double click does nothing.
void SelectFieldDialog::FieldDoubleClicked()
{
    ComposeSelection();
    if (!edtSelectedField->text().isEmpty())
        done(mrOK);
}

// Any result but mrOK may close without a check. For OK, an error text from CheckPickerSelection()
// is shown and keeps the dialog open, so that the user can complete the parameter.
bool SelectFieldDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    // SelectedItem() may be nullptr here, when OK is pressed with no row selected, so
    // CheckPickerSelection() has to handle that case.
    const QString error = CheckPickerSelection(SelectedItem(), Parameters());
    if (error.isEmpty())
        return true;
    Services().prompter->Message(error, MsgKind::Error, mbOK);
    return false;
}

// The base runs first because ModalResult() is asked for its outcome. The test is against mrNone
// and not for mrOK, so the category is also remembered after a cancelled run.
void SelectFieldDialog::done(int result)
{
    DialogBase::done(result);
    if (ModalResult() != mrNone)
        RememberedFieldPickerCategory = cmbCategory->currentIndex();
}

PersonalizationField SelectField(const QStringList &ExtraNames, bool AllowStart, QWidget *parent)
{
    SelectFieldDialog dlg(ExtraNames, AllowStart, parent);
    if (dlg.exec() != mrOK)
        return PersonalizationField();
    // Read while dlg still exists, since the field comes from the text of one of its controls.
    return dlg.SelectedField();
}
