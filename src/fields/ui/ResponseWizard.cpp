/*
 * Runs a ten-page wizard that creates a stored reply, copies one or changes one, and saves it with
 * a single SaveResponse call at the end. The answers live in the widgets themselves: BuildPages
 * makes them, LoadCurrentResponse or PrefillText fills them, CheckPage tests them page by page and
 * FinishWizard reads them back. PageSequence works out from the current answers which pages are
 * walked, so training or a change of type can alter the steps ahead. The web form field list feeds
 * the reply combos, the field popups, the body editor and the preview, and RefreshReplyCombos has
 * to run after that list changes. Handlers that alter an answer call UpdateStep so that the
 * wizard's buttons follow.
 */
#include "fields/ui/ResponseWizard.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "fields/FieldCatalogue.h"
#include "fields/FieldLocations.h"
#include "fields/ShortcutKeys.h"
#include "fields/StoredItemNames.h"
#include "fields/ui/InsertFieldMenu.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "fields/ui/BodyEditorDialog.h"
#include "fields/ui/PreviewDialog.h"
#include "fields/ui/WizardPageParts.h"
#include "htmledit/ui/HtmlEditor.h"
#include "mail/RuleRecords.h"
#include "mail/ui/RuleDialog.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/GeneralRoutines.h"
#include "shared/HtmlText.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/EditEntriesDialog.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

namespace FN = FieldNames::Responses;

// Written as CR LF pairs because StandardText is built with it and the HTML reset splits that text
// on exactly "\r\n". It also puts a blank line between the sentences of a message.
const QString LineBreaks = QStringLiteral("\r\n\r\n");
const QString SureToContinue = QStringLiteral("Are you sure you want to continue?");
// Shared by Train and by the check of page 2, so that a missing separator is reported in the same
// words in both places.
const QString NoDelimiter =
    QStringLiteral("You have not specified the character that separates your web form field names and their values.");
// Both numbers are positions in the Grid image list. This one marks a web form field, in the field
// list as well as in the reply combos.
const int FieldImage = 157;
// Marks the first entry of a reply combo while it stands for the sender of the message instead of
// a form field.
const int SendingAddressImage = 73;

// Returns the button pressed and leaves the meaning to the caller: the page checks pass on mrYes,
// while the field list editor stops on mrNo.
ModalResult Ask(const QString &text, MsgKind kind = MsgKind::Confirmation)
{
    return Services().prompter->Message(text, kind, mbYesNo);
}

void Error(const QString &text) { Services().prompter->Message(text, MsgKind::Error, mbOK); }

} // namespace

ResponseWizard::ResponseWizard(QWidget *parent)
    : TextItemWizard(parent, HtmlForm::Document, 3,
                     QStringLiteral("Are you sure you want to cancel the creation of your Response?"))
{
    setObjectName(QStringLiteral("dlgResponseCreate"));
    resize(640, 520);
    // Has to come first, as nearly everything below uses widgets that BuildPages creates.
    BuildPages();
    ConnectBodyChoices();
    // Both subjects start with the default reply subject.
    edtPlainSubject->setText(GetDefaultReplySubject());
    // The subjects are set before their textChanged signals are connected, so these two calls do
    // not reach UpdateStep.
    edtHTMLSubject->setText(GetDefaultReplySubject());
    // The field list is still empty here, but the call is needed: it gives both reply combos their
    // first entry, which stands for "no form field", and sets that entry's wording.
    RefreshReplyCombos();
    // Email Reply is the type checked by BuildPages, so this hides the reply address controls and
    // ticks the box that appends the original message.
    TypeChanged();
    // What Finish may do follows the typing.
    for (QLineEdit *e : {edtName, edtPlainSubject, edtHTMLSubject})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateStep(); });
    for (QPlainTextEdit *e : {memDescription, memPlainText})
        connect(e, &QPlainTextEdit::textChanged, this, [this] { UpdateStep(); });
    connect(hkyShortcut, &QKeySequenceEdit::keySequenceChanged, this, [this] { UpdateStep(); });
    // The starting choices are made once the pages are complete because checking a rules button
    // emits toggled, which BuildPages has connected to UpdateStep.
    rdbPlainText->setChecked(true);
    rdbHTMLUseDefault->setChecked(true);
    rdbRulesBayesian->setChecked(true);
    rdbAllProfiles->setChecked(true);
    rdbNotProduct->setChecked(true);
    // Brings the enabled state of subjects, buttons and links into line with the choices just
    // made, before the wizard is started.
    UpdateBodyControls();
    StartWizard();
}

// Adds the pages in the order 0 to 9. PageSequence, PageHeading, CheckPage, PageShown and
// FirstFinishingPage refer to them by these numbers, so a page put in between means renumbering
// there too. Pages that the sequence leaves out are still built, which is why other methods can
// read a widget without asking whether its page was shown.
void ResponseWizard::BuildPages()
{
    // ---- 0: type
    tab_0_Response_Type = NewWizardPage("tab_0_Response_Type", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_0_Response_Type);
        l->addWidget(new QLabel(QStringLiteral("What type of response are you creating?"), tab_0_Response_Type));
        rdbStandardEmail = Named(new QRadioButton(QStringLiteral("Email Reply"), tab_0_Response_Type), "rdbStandardEmail");
        rdbWebFormReply = Named(new QRadioButton(QStringLiteral("Web Form Message Reply (Advanced Users)"),
                                                 tab_0_Response_Type),
                                "rdbWebFormReply");
        rdbStandardEmail->setChecked(true);
        l->addWidget(rdbStandardEmail);
        l->addWidget(rdbWebFormReply);
        auto *example = WrapLabel(
            QStringLiteral("A web form message is sent by a form on a web site. Its body lists the form's fields "
                           "and their values, one a line, for example:\n\nEmail: jane@example.com\nFullname: Jane "
                           "Smith\nComments: Please send me your price list.\n\nA web form reply is sent to the "
                           "address given in the form instead of the message's sender."),
            tab_0_Response_Type);
        example->setFrameShape(QFrame::StyledPanel);
        l->addSpacing(12);
        l->addWidget(example);
        l->addStretch(1);
        // The signal is clicked, which Qt emits for the user's action but not for setChecked. Code
        // that sets the type itself, as LoadCurrentResponse and PrefillText do, therefore has to
        // call TypeChanged afterwards.
        for (QRadioButton *r : {rdbStandardEmail, rdbWebFormReply})
            connect(r, &QRadioButton::clicked, this, [this] {
                TypeChanged();
                UpdateStep();
            });
    }
    AddPage(tab_0_Response_Type);

    // ---- 1: training
    tab_1_Web_Form_Training = NewWizardPage("tab_1_Web_Form_Training", pgcWiz);
    {
        auto *g = new QGridLayout(tab_1_Web_Form_Training);
        g->addWidget(WrapLabel(QStringLiteral("Paste the body of an example web form message into the box below, then "
                                              "press Train so that Vandor Relay learns its fields:"),
                               tab_1_Web_Form_Training),
                     0, 0, 1, 3);
        memWebFormExample = Named(new QPlainTextEdit(tab_1_Web_Form_Training), "memWebFormExample");
        g->addWidget(memWebFormExample, 1, 0, 1, 3);
        btnPaste = NamedButton(QStringLiteral("Paste"), "btnPaste", tab_1_Web_Form_Training);
        g->addWidget(btnPaste, 2, 0);
        auto *delimiter = new QHBoxLayout;
        delimiter->addWidget(new QLabel(QStringLiteral("Field separator:"), tab_1_Web_Form_Training));
        cmbTrainingDelimiter = Named(new QComboBox(tab_1_Web_Form_Training), "cmbTrainingDelimiter");
        delimiter->addWidget(cmbTrainingDelimiter);
        g->addLayout(delimiter, 2, 1);
        btnTrain = NamedButton(QStringLiteral("Train"), "btnTrain", tab_1_Web_Form_Training);
        g->addWidget(btnTrain, 2, 2);
        g->setRowStretch(1, 1);
        // The clipboard text replaces whatever was in the box, and the change of text makes Train
        // available again through the connection below.
        connect(btnPaste, &QPushButton::clicked, this,
                [this] { memWebFormExample->setPlainText(QApplication::clipboard()->text()); });
        connect(btnTrain, &QPushButton::clicked, this, &ResponseWizard::Train);
        // The enabled state of this button doubles as a mark that training is still due: Train
        // switches it off once fields are found, new example text switches it on, and the check of
        // page 1 reads it.
        connect(memWebFormExample, &QPlainTextEdit::textChanged, this, [this] { btnTrain->setEnabled(true); });
    }
    AddPage(tab_1_Web_Form_Training);

    // ---- 2: fields
    tab_2_Web_Form_Format = NewWizardPage("tab_2_Web_Form_Format", pgcWiz);
    {
        auto *g = new QGridLayout(tab_2_Web_Form_Format);
        g->addWidget(new QLabel(QStringLiteral("Web form fields:"), tab_2_Web_Form_Format), 0, 0);
        lbxWebFormFields = Named(new QListWidget(tab_2_Web_Form_Format), "lbxWebFormFields");
        lbxWebFormFields->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
        g->addWidget(lbxWebFormFields, 1, 0, 4, 1);
        btnEditFieldList = NamedButton(QStringLiteral("Edit Field List..."), "btnEditFieldList", tab_2_Web_Form_Format);
        btnRetrain = NamedButton(QStringLiteral("Retrain "), "btnRetrain", tab_2_Web_Form_Format);
        g->addWidget(btnEditFieldList, 1, 1);
        g->addWidget(btnRetrain, 2, 1);
        auto *delimiter = new QHBoxLayout;
        delimiter->addWidget(new QLabel(QStringLiteral("Field separator:"), tab_2_Web_Form_Format));
        cmbDelimiter = Named(new QComboBox(tab_2_Web_Form_Format), "cmbDelimiter");
        delimiter->addWidget(cmbDelimiter);
        delimiter->addStretch(1);
        g->addLayout(delimiter, 5, 0, 1, 2);
        lblReplyEmail = Named(new QLabel(QStringLiteral("Reply to the address in:"), tab_2_Web_Form_Format), "lblReplyEmail");
        cmbReplyEmail = Named(new QComboBox(tab_2_Web_Form_Format), "cmbReplyEmail");
        lblReplyFullName = Named(new QLabel(QStringLiteral("Recipient name from:"), tab_2_Web_Form_Format), "lblReplyFullName");
        cmbReplyFullName = Named(new QComboBox(tab_2_Web_Form_Format), "cmbReplyFullName");
        for (QComboBox *c : {cmbReplyEmail, cmbReplyFullName})
            c->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
        g->addWidget(lblReplyEmail, 6, 0, 1, 2);
        g->addWidget(cmbReplyEmail, 7, 0, 1, 2);
        g->addWidget(lblReplyFullName, 8, 0, 1, 2);
        g->addWidget(cmbReplyFullName, 9, 0, 1, 2);
        chkWebFormSubject = Named(new QCheckBox(QStringLiteral("The subject of this web form message always contains the text:"),
                                                tab_2_Web_Form_Format),
                                  "chkWebFormSubject");
        edtWebFormSubject = Named(new QLineEdit(QStringLiteral("Web Form Submission"), tab_2_Web_Form_Format),
                                  "edtWebFormSubject");
        g->addWidget(chkWebFormSubject, 10, 0, 1, 2);
        g->addWidget(edtWebFormSubject, 11, 0, 1, 2);
        g->setColumnStretch(0, 1);
        g->setRowStretch(4, 1);
        // Editing by hand is allowed after a warning. The dialog works on a copy of the field
        // names, so the list is rebuilt when the dialog reports success and is left as it was
        // otherwise.
        connect(btnEditFieldList, &QPushButton::clicked, this, [this] {
            if (Ask(QStringLiteral("Editing the web form message fields directly is not recommended.  You should use "
                                   "the Training function to automatically read the fields of the message.")
                    + LineBreaks + SureToContinue) == mrNo)
                return;
            QStringList fields = Fields();
            if (EditListItems(QStringLiteral("Edit Web Form Message Fields"),
                              QStringLiteral("Edit the fields that Vandor Relay can use from the web form message:\r\n"
                                             "(Specify each field on a separate line)"),
                              fields, 0, this)) {
                lbxWebFormFields->clear();
                for (const QString &f : fields)
                    AddFieldItem(lbxWebFormFields, f, FieldImage);
            }
            // Runs after a cancelled edit as well. That changes nothing for the user, because the
            // method puts the earlier selections back.
            RefreshReplyCombos();
        });
        // Goes straight to the training page, which PageSequence leaves out once more than one
        // field is known. Train is enabled first, since the last successful training has switched
        // it off and the same example may be used again.
        connect(btnRetrain, &QPushButton::clicked, this, [this] {
            btnTrain->setEnabled(true);
            SetActivePage(1);
            UpdateStep();
            FocusFirstControl();
        });
        // textEdited reports typing but not setText, so filling the box from a stored response
        // does not tick the option by itself. Typing ticks it and emptying the box clears it.
        connect(edtWebFormSubject, &QLineEdit::textEdited, this,
                [this](const QString &text) { chkWebFormSubject->setChecked(!text.isEmpty()); });
        // The first entry of the name combo changes its meaning with the address. While the reply
        // goes to the sender (index 0) it offers the sender's own name; once the address comes
        // from a form field it means no name at all, and loses its icon.
        connect(cmbReplyEmail, &QComboBox::currentIndexChanged, this, [this] {
            const QString none = cmbReplyEmail->currentIndex() > 0 ? QStringLiteral("None")
                                                                   : QStringLiteral("Use Sending Full Name");
            cmbReplyFullName->setItemText(0, none);
            cmbReplyFullName->setItemIcon(0, cmbReplyEmail->currentIndex() > 0
                                                 ? QIcon()
                                                 : ImageRegistry::Icon(ImageList::Grid, SendingAddressImage));
        });
    }
    AddPage(tab_2_Web_Form_Format);
    // Both separator boxes are filled and set to ":" before they are connected, so the handlers
    // below do not run during construction. They are editable, so a separator outside the three
    // choices can be typed.
    for (QComboBox *c : {cmbTrainingDelimiter, cmbDelimiter}) {
        c->setEditable(true);
        c->addItems({QStringLiteral(":"), QStringLiteral("="), QStringLiteral("Tab")});
        c->setCurrentText(QStringLiteral(":"));
    }
    // The two separators follow each other; a change asks for training again.
    connect(cmbTrainingDelimiter, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        btnTrain->setEnabled(true);
        // The comparison ends the exchange between the two boxes. Choosing "=" here sets the other
        // box, whose handler then finds "=" already in this one and stops.
        if (cmbDelimiter->currentText() != text)
            cmbDelimiter->setCurrentText(text);
    });
    // Needs no call to enable Train: a change made here is passed to the training box, and that
    // box's handler enables it.
    connect(cmbDelimiter, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (cmbTrainingDelimiter->currentText() != text)
            cmbTrainingDelimiter->setCurrentText(text);
    });

    // ---- 3: plain text
    tab_3_Plain_Text = NewWizardPage("tab_3_Plain_Text", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_3_Plain_Text);
        rdbPlainText = Named(new QRadioButton(QStringLiteral("Use the following text when replying to a plain text "
                                                             "message with this response"),
                                              tab_3_Plain_Text),
                             "rdbPlainText");
        rdbPlainTextDisabled = Named(new QRadioButton(QStringLiteral("This response does not support plain text.  "
                                                                     "Always change the message format to Rich Text "
                                                                     "(HTML)"),
                                                      tab_3_Plain_Text),
                                     "rdbPlainTextDisabled");
        l->addWidget(rdbPlainText);
        auto *subject = new QHBoxLayout;
        subject->addWidget(new QLabel(QStringLiteral("Subject:"), tab_3_Plain_Text));
        edtPlainSubject = Named(new QLineEdit(tab_3_Plain_Text), "edtPlainSubject");
        btnPlainField = NamedButton(QStringLiteral("Field..."), "btnPlainField", tab_3_Plain_Text);
        subject->addWidget(edtPlainSubject, 1);
        subject->addWidget(btnPlainField);
        l->addLayout(subject);
        memPlainText = Named(new QPlainTextEdit(tab_3_Plain_Text), "memPlainText");
        l->addWidget(memPlainText, 1);
        auto *links = new QHBoxLayout;
        lnkPlainPreview = WizardLink(QStringLiteral("Preview"), "lnkPlainPreview", tab_3_Plain_Text);
        lnkPlainEdit = WizardLink(QStringLiteral("Edit Text"), "lnkPlainEdit", tab_3_Plain_Text);
        lnkPlainReset = WizardLink(QStringLiteral("Reset to Default"), "lnkPlainReset", tab_3_Plain_Text);
        for (QLabel *k : {lnkPlainPreview, lnkPlainEdit, lnkPlainReset})
            links->addWidget(k);
        links->addStretch(1);
        l->addLayout(links);
        l->addWidget(rdbPlainTextDisabled);
        // Fields() is read at the moment of the click, so the popup offers the field names known
        // by then and not those from when the page was built.
        connect(btnPlainField, &QPushButton::clicked, this,
                [this] { ShowInsertFieldPopup(btnPlainField, edtPlainSubject, Fields()); });
        // Puts back the subject as well as the body, replacing what has been typed in both.
        connect(lnkPlainReset, &QLabel::linkActivated, this, [this] {
            edtPlainSubject->setText(GetDefaultReplySubject());
            memPlainText->setPlainText(StandardText());
        });
        connect(lnkPlainEdit, &QLabel::linkActivated, this, [this] { EditBody(false); });
        connect(lnkPlainPreview, &QLabel::linkActivated, this, [this] { PreviewBody(false); });
        AcceptTextDropsAtMouse(memPlainText);
    }
    AddPage(tab_3_Plain_Text);

    // ---- 4: HTML
    tab_4_HTML = NewWizardPage("tab_4_HTML", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_4_HTML);
        rdbHTMLUseDefault = Named(new QRadioButton(QStringLiteral("Use the default (plain) text when replying to a rich "
                                                                  "text (HTML) message with this response"),
                                                   tab_4_HTML),
                                  "rdbHTMLUseDefault");
        rdbHTML = Named(new QRadioButton(QStringLiteral("Use the following text when replying to a rich text (HTML) "
                                                        "message with this response"),
                                         tab_4_HTML),
                        "rdbHTML");
        rdbHTMLDisabled = Named(new QRadioButton(QStringLiteral("This response does not support rich text (HTML).  "
                                                                "Always change the message format to Plain Text"),
                                                 tab_4_HTML),
                                "rdbHTMLDisabled");
        l->addWidget(rdbHTMLUseDefault);
        l->addWidget(rdbHTML);
        auto *subject = new QHBoxLayout;
        subject->addWidget(new QLabel(QStringLiteral("Subject:"), tab_4_HTML));
        edtHTMLSubject = Named(new QLineEdit(tab_4_HTML), "edtHTMLSubject");
        btnHTMLField = NamedButton(QStringLiteral("Field..."), "btnHTMLField", tab_4_HTML);
        subject->addWidget(edtHTMLSubject, 1);
        subject->addWidget(btnHTMLField);
        l->addLayout(subject);
        l->addWidget(NewHtmlEditorPanel(tab_4_HTML), 1);
        auto *links = new QHBoxLayout;
        lnkHTMLPreview = WizardLink(QStringLiteral("Preview"), "lnkHTMLPreview", tab_4_HTML);
        lnkHTMLEdit = WizardLink(QStringLiteral("Edit Text"), "lnkHTMLEdit", tab_4_HTML);
        lnkHTMLReset = WizardLink(QStringLiteral("Reset to Default"), "lnkHTMLReset", tab_4_HTML);
        for (QLabel *k : {lnkHTMLPreview, lnkHTMLEdit, lnkHTMLReset})
            links->addWidget(k);
        links->addStretch(1);
        l->addLayout(links);
        l->addWidget(rdbHTMLDisabled);
        connect(btnHTMLField, &QPushButton::clicked, this,
                [this] { ShowInsertFieldPopup(btnHTMLField, edtHTMLSubject, Fields()); });
        connect(lnkHTMLReset, &QLabel::linkActivated, this, [this] {
            edtHTMLSubject->setText(GetDefaultReplySubject());
            // The HTML editor needs <BR> where the standard text has line ends. The result is
            // "%SALUTATION%<BR><BR>%START%<BR><BR>%PROFILE_SIGNATURE%", each doubled break being
            // one blank line.
            SetHtmlBody(StandardText().split(QStringLiteral("\r\n")).join(QStringLiteral("<BR>")));
        });
        connect(lnkHTMLEdit, &QLabel::linkActivated, this, [this] { EditBody(true); });
        connect(lnkHTMLPreview, &QLabel::linkActivated, this, [this] { PreviewBody(true); });
    }
    AddPage(tab_4_HTML);

    // ---- 5: attachments
    tab_5_Files = NewWizardPage("tab_5_Files", pgcWiz);
    BuildFilesPage(tab_5_Files);
    AddPage(tab_5_Files);

    // ---- 6: options
    tab_6_Options = NewWizardPage("tab_6_Options", pgcWiz);
    {
        auto *g = new QGridLayout(tab_6_Options);
        g->addWidget(new QLabel(QStringLiteral("Name:"), tab_6_Options), 0, 0);
        edtName = Named(new QLineEdit(tab_6_Options), "edtName");
        // QLineEdit applies this limit to text set from code too, so a name loaded from the table
        // is also held to 120 characters.
        edtName->setMaxLength(120);
        g->addWidget(edtName, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Description:"), tab_6_Options), 1, 0, Qt::AlignTop);
        memDescription = Named(new QPlainTextEdit(tab_6_Options), "memDescription");
        g->addWidget(memDescription, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Keyboard shortcut:"), tab_6_Options), 2, 0);
        hkyShortcut = NewShortcutEdit("hkyShortcut", tab_6_Options);
        g->addWidget(hkyShortcut, 2, 1);
        chkAppendOriginalMsg = Named(new QCheckBox(QStringLiteral("Append the original message when using this response"),
                                                   tab_6_Options),
                                     "chkAppendOriginalMsg");
        g->addWidget(chkAppendOriginalMsg, 3, 1);
        g->setRowStretch(1, 1);
    }
    AddPage(tab_6_Options);

    // ---- 7: rules
    tab_7_Rules = NewWizardPage("tab_7_Rules", pgcWiz);
    {
        auto *g = new QGridLayout(tab_7_Rules);
        rdbRulesBayesian = Named(new QRadioButton(QStringLiteral("Vandor Relay should determine when this response is the "
                                                                 "most relevant"),
                                                  tab_7_Rules),
                                 "rdbRulesBayesian");
        // The caption stops at the colon for now. ArriveOnRulesPage completes it with the web form
        // subject, or hides the button when there is none.
        rdbRulesWebFormSubject = Named(new QRadioButton(QStringLiteral("Always use this response for messages with a "
                                                                       "subject containing:"),
                                                        tab_7_Rules),
                                       "rdbRulesWebFormSubject");
        rdbRulesAlways = Named(new QRadioButton(QStringLiteral("Always use this response for messages matching the "
                                                               "specified rules"),
                                                tab_7_Rules),
                               "rdbRulesAlways");
        g->addWidget(rdbRulesBayesian, 0, 0, 1, 2);
        g->addWidget(rdbRulesWebFormSubject, 1, 0, 1, 2);
        g->addWidget(rdbRulesAlways, 2, 0, 1, 2);
        lbxRules = Named(new QListWidget(tab_7_Rules), "lbxRules");
        lbxRules->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
        g->addWidget(lbxRules, 3, 0, 4, 1);
        btnAddRule = NamedButton(QStringLiteral("Add Rule..."), "btnAddRule", tab_7_Rules);
        btnEditRule = NamedButton(QStringLiteral("Edit Rule..."), "btnEditRule", tab_7_Rules);
        btnRemoveRule = NamedButton(QStringLiteral("Remove Rule"), "btnRemoveRule", tab_7_Rules);
        g->addWidget(btnAddRule, 3, 1);
        g->addWidget(btnEditRule, 4, 1);
        g->addWidget(btnRemoveRule, 5, 1);
        g->setRowStretch(6, 1);
        g->setColumnStretch(0, 1);
        connect(btnAddRule, &QPushButton::clicked, this, &ResponseWizard::AddRule);
        connect(btnEditRule, &QPushButton::clicked, this, &ResponseWizard::EditSelectedRule);
        // takeItem removes the row but hands the item over to the caller, hence the delete.
        // Without a current row there is nothing to take, and the user is told instead.
        connect(btnRemoveRule, &QPushButton::clicked, this, [this] {
            if (!lbxRules->currentItem())
                Error(QStringLiteral("You have not selected a rule to delete"));
            else
                delete lbxRules->takeItem(lbxRules->currentRow());
        });
        connect(lbxRules, &QListWidget::itemDoubleClicked, this, &ResponseWizard::EditSelectedRule);
        // toggled is emitted for setChecked as well as for clicks, so the step is also brought up
        // to date when the code itself moves the choice, for example on arrival at the rules page.
        for (QRadioButton *r : {rdbRulesBayesian, rdbRulesWebFormSubject, rdbRulesAlways})
            connect(r, &QRadioButton::toggled, this, [this] { UpdateStep(); });
    }
    AddPage(tab_7_Rules);

    // ---- 8, 9: profiles and products
    tab_8_Profiles = NewWizardPage("tab_8_Profiles", pgcWiz);
    BuildProfilesPage(tab_8_Profiles, QStringLiteral("This Response is relevant to all Profiles"),
                      QStringLiteral("This Response is only relevant to the following Profiles:"));
    AddPage(tab_8_Profiles);
    tab_9_Products = NewWizardPage("tab_9_Products", pgcWiz);
    BuildProductsPage(tab_9_Products, QStringLiteral("Not Relevant to Products: This response is always shown"));
    AddPage(tab_9_Products);
}

// ---- Sequence and captions ------------------------------------------------------------------

QVector<int> ResponseWizard::PageSequence() const
{
    // Built anew from the current answers at each call. An email reply leaves out pages 1 and 2; a
    // web form reply leaves out training once two or more fields are known, but keeps it for one
    // or none. The last two pages depend on the settings and are added independently. A web form
    // reply with three fields, several profiles and no product guessing gives 0, 2, 3, 4, 5, 6, 7,
    // 8: eight steps.
    QVector<int> pages;
    if (!rdbWebFormReply->isChecked())
        pages = {0, 3, 4, 5, 6, 7};
    else if (lbxWebFormFields->count() > 1)
        pages = {0, 2, 3, 4, 5, 6, 7};
    else
        pages = {0, 1, 2, 3, 4, 5, 6, 7};
    if (Options().HasMultipleProfiles())
        pages << 8;
    if (Options().GuessProductsEnabled())
        pages << 9;
    return pages;
}

// The pattern goes back with both places still open; the step number and the number of steps are
// not known here.
QString ResponseWizard::StepCaption() const { return QStringLiteral("Create Response Wizard (Step %1 of %2)"); }

QString ResponseWizard::PageHeading(int page) const
{
    // Indexed by page number, so the order has to match that of the AddPage calls, including the
    // pages that a given sequence skips.
    static const char *const headings[] = {"Create Response Wizard",
                                           "Web Form Message Training",
                                           "Web Form Message Fields",
                                           "Edit Response Message (Plain Text)",
                                           "Edit Response Message (HTML)",
                                           "Select Attachments",
                                           "Options",
                                           "Rules",
                                           "Relevant Profiles",
                                           "Relevant Products"};
    // The 10 is the length of the table above and has to grow with it. A page number outside the
    // table gives an empty heading instead of a read past its end.
    return page >= 0 && page < 10 ? QString::fromLatin1(headings[page]) : QString();
}

void ResponseWizard::ShowHelp() { ShowHelpTopic(HelpTopics::ResponseList); }

// The web form test comes first, so such a reply gives 2 whatever is chosen for HTML. An email
// reply gives 4 when it has its own HTML text and 3 when it does not.
int ResponseWizard::FirstFinishingPage() const { return rdbWebFormReply->isChecked() ? 2 : rdbHTML->isChecked() ? 4 : 3; }

void ResponseWizard::PageShown(int page)
{
    // These two pages depend on answers given on earlier ones, so they are prepared at each
    // arrival and not once when they are built.
    if (page == 4)
        ArriveOnHtmlPage();
    else if (page == 7)
        ArriveOnRulesPage();
    // Comes after ArriveOnRulesPage, which may hide the subject choice and move the check mark;
    // asking earlier could give the focus to a button that has just disappeared. The visibility
    // test avoids focusing a control that is not on screen.
    if (page == 7 && rdbRulesBayesian->isVisible())
        SafeSetFocus(rdbRulesBayesian->isChecked() ? rdbRulesBayesian
                  : rdbRulesAlways->isChecked() ? rdbRulesAlways
                                                : rdbRulesWebFormSubject);
    // Left until last so that it sees the choices as the arrival code has settled them.
    UpdateStep();
}

// ---- Checks -------------------------------------------------------------------------------

bool ResponseWizard::CheckPage(int Page, bool Messages)
{
    // Messages decides between a silent test and one that talks to the user. Silently, a doubtful
    // page counts as failed; with messages, a doubtful page is put to the user as a question and
    // passes on Yes, while a plain error blocks in both cases. Pages without a case of their own
    // pass.
    const bool web = rdbWebFormReply->isChecked();
    switch (Page) {
    case 1:
        // Fields that were loaded or typed in by hand count as well as trained ones, so the
        // question comes up only while the list is empty and Train is still waiting to be used.
        if (web && btnTrain->isEnabled() && lbxWebFormFields->count() == 0) {
            if (!Messages)
                return false;
            return Ask(QStringLiteral("You have not trained Vandor Relay so that it understands the content of your web "
                                      "form messages.")
                       + LineBreaks + SureToContinue) == mrYes;
        }
        return true;
    case 2:
        if (!web)
            return true;
        // A missing separator cannot be waved through, unlike the empty field list below, which
        // the user may accept after a question.
        if (cmbDelimiter->currentText().isEmpty()) {
            if (Messages)
                Error(NoDelimiter);
            return false;
        }
        if (lbxWebFormFields->count() == 0) {
            if (!Messages)
                return false;
            return Ask(QStringLiteral("You have not specified any web form fields that exist in your messages.")
                       + LineBreaks + SureToContinue) == mrYes;
        }
        return true;
    case 3:
        // Subject and text matter only when this response has a plain text of its own; if plain
        // text is not supported, whatever stands in the boxes is ignored and not saved.
        if (!rdbPlainText->isChecked())
            return true;
        if (edtPlainSubject->text().isEmpty()) {
            if (Messages)
                Error(QStringLiteral("You have not specified a subject for your message"));
            return false;
        }
        if (memPlainText->toPlainText().isEmpty()) {
            if (Messages)
                Error(QStringLiteral("You have not specified any text"));
            return false;
        }
        return true;
    case 4:
        if (!rdbHTML->isChecked())
            return true;
        if (edtHTMLSubject->text().isEmpty()) {
            if (Messages)
                Error(QStringLiteral("You have not specified a subject for your message"));
            return false;
        }
        // Judged by the visible text, so a body made up of nothing but markup such as "<BR>"
        // counts as empty. Unlike an empty plain text, which is refused, the user can go on with
        // it.
        if (HtmlVisibleText(HtmlBody()).isEmpty()) {
            if (!Messages)
                return false;
            return Ask(QStringLiteral("You have not specified any text.  Are you sure you want to continue?"),
                       MsgKind::Error) == mrYes;
        }
        return true;
    case 6: {
        // The checks run in a fixed order and the first failure ends them, so one message is shown
        // at a time: name given, description given, name not in use, shortcut not in use. The
        // table is consulted only once both texts are filled in.
        const QString name = TrimmedName(Messages);
        if (!CheckNameGiven(Messages, name, QStringLiteral("this response"), ValidateResponseName))
            return false;
        // Trimmed before the test, so a description of blanks or empty lines is refused like a
        // missing one.
        if (Trim(memDescription->toPlainText()).isEmpty()) {
            if (Messages)
                Error(QStringLiteral("You have not specified a description of this response"));
            return false;
        }
        Table &responses = *theDataModule->tblResponses;
        if (!CheckNameFree(Messages, name, responses, FN::Name, QStringLiteral("a response")))
            return false;
        return CheckShortcutFree(Messages, ItemKind::Response);
    }
    case 7:
        // A web form subject is itself a condition, so it stands in for a rule. With no rules
        // listed, "always use" is accepted for a web form reply whose subject option is ticked
        // with "Web Form Submission" in the box, but refused once that option is cleared.
        if (rdbRulesAlways->isChecked() && lbxRules->count() == 0 &&
            !(web && chkWebFormSubject->isChecked() && !edtWebFormSubject->text().isEmpty())) {
            if (Messages)
                Error(QStringLiteral("You have specified the option to always use this response when your rules are "
                                     "met.  However you have not specified any rules"));
            return false;
        }
        return true;
    case 8:
        return CheckProfilesPage(Messages, QStringLiteral("this response"));
    case 9:
        return CheckProductsPage(Messages, QStringLiteral("this response"));
    default:
        return true;
    }
}

// ---- Loading and pre-filling ---------------------------------------------------------------

bool ResponseWizard::LoadCurrentResponse()
{
    // Reads the record on which the responses table currently stands, so the caller has to
    // position the table and settle m_asNew first. If reading fails with a standard exception the
    // result is false, and the controls may by then be partly filled.
    try {
        Table &t = *theDataModule->tblResponses;
        // A copy has no record of its own yet and gets -1; the same flag leaves the name and
        // description blank further down.
        m_editedIndex = m_asNew ? -1 : t.FieldByName(FN::Index).AsInteger();
        // An existing response keeps its stored reply fields, so nothing is guessed for it. For a
        // copy with fields, the guess is used up by RefreshReplyCombos below and then overwritten
        // with the stored choices; for a copy without fields it stays due until training supplies
        // some.
        m_guessReplyFields = m_asNew;
        const bool web = t.FieldByName(FN::Type).AsInteger() == 1;
        rdbWebFormReply->setChecked(web);
        rdbStandardEmail->setChecked(!web);
        const bool append = t.FieldByName(FN::AppendOriginalMessage).AsBoolean();
        // Resets the append option to the usual value for the type, so the stored value has to be
        // put in after this call, as happens near the end.
        TypeChanged();
        const QString delimiter = WebFormDelimiterChoice(t.FieldByName(FN::WebFormDelimiter).AsString());
        cmbTrainingDelimiter->setCurrentText(delimiter);
        cmbDelimiter->setCurrentText(delimiter);
        const QString webSubject = t.FieldByName(FN::WebFormSubject).AsString();
        // With nothing stored, the box keeps its suggested text and the option is merely left
        // unticked, so the suggestion is there if the user turns it on.
        if (!webSubject.isEmpty())
            edtWebFormSubject->setText(webSubject);
        chkWebFormSubject->setChecked(!webSubject.isEmpty());
        lbxWebFormFields->clear();
        for (const QString &f : SplitLines(t.FieldByName(FN::WebFormFields).AsString()))
            AddFieldItem(lbxWebFormFields, f, FieldImage);
        // Has to follow the filling of the field list, from which the combos take their entries,
        // and come before the stored address and name fields are selected, as they could not be
        // found in the combos otherwise.
        RefreshReplyCombos();
        btnTrain->setEnabled(true);

        // The codes match those FinishWizard writes: 0 for a format that is not supported, 1 for
        // HTML made from the plain text, 2 for a text of its own. The plain side is written as 0
        // or 2.
        const int plainType = t.FieldByName(FN::PlainBodyType).AsInteger();
        const int htmlType = t.FieldByName(FN::HTMLBodyType).AsInteger();
        if (plainType != 0) {
            rdbPlainText->setChecked(true);
            edtPlainSubject->setText(t.FieldByName(FN::PlainBodySubject).AsString());
            memPlainText->setPlainText(t.FieldByName(FN::PlainBody).AsString());
        } else {
            // The boxes are filled even though plain text is off, which gives the user something
            // to start from when turning it on. A response with its own HTML supplies its subject
            // and visible text; otherwise the default subject and the standard text are used.
            rdbPlainTextDisabled->setChecked(true);
            if (htmlType == 2) {
                edtPlainSubject->setText(t.FieldByName(FN::HTMLBodySubject).AsString());
                memPlainText->setPlainText(HtmlVisibleText(t.FieldByName(FN::HTMLBody).AsString()));
            } else {
                edtPlainSubject->setText(GetDefaultReplySubject());
                memPlainText->setPlainText(StandardText());
            }
        }
        // Comes after the plain boxes are filled, because without an HTML text of its own the HTML
        // page takes its subject and body from them.
        if (htmlType == 1) {
            rdbHTMLUseDefault->setChecked(true);
            TakePlainTextAsHtml();
        } else if (htmlType == 0) {
            rdbHTMLDisabled->setChecked(true);
            TakePlainTextAsHtml();
        } else {
            rdbHTML->setChecked(true);
            edtHTMLSubject->setText(t.FieldByName(FN::HTMLBodySubject).AsString());
            SetHtmlBody(t.FieldByName(FN::HTMLBody).AsString());
        }

        LoadFiles(t.FieldByName(FN::Attachments).AsString());
        // A copy starts without a name, so the check of page 6 makes the user choose one before it
        // can pass.
        edtName->setText(m_asNew ? QString() : t.FieldByName(FN::Name).AsString());
        memDescription->setPlainText(m_asNew ? QString() : t.FieldByName(FN::Description).AsString());
        hkyShortcut->setKeySequence(ShortcutToKeySequence(t.FieldByName(FN::Shortcut).AsInteger()));
        // Set here and not where it was read, since TypeChanged has overwritten the box in
        // between.
        chkAppendOriginalMsg->setChecked(append);
        // The stored values are field names and not positions, so they have to be looked up among
        // the entries that RefreshReplyCombos has made.
        SelectComboValue(cmbReplyEmail, t.FieldByName(FN::WebFormEmail).AsString());
        SelectComboValue(cmbReplyFullName, t.FieldByName(FN::WebFormFullName).AsString());
        // The stored number is cast without a range check. A value matching neither of the two
        // named cases falls through to the choice that leaves the decision to the program.
        const auto usage = ResponseRulesUsage(t.FieldByName(FN::RulesUsage).AsInteger());
        (usage == ResponseRulesUsage::AlwaysWhenRulesMatch   ? rdbRulesAlways
         : usage == ResponseRulesUsage::BestOnWebFormSubject ? rdbRulesWebFormSubject
                                                             : rdbRulesBayesian)
            ->setChecked(true);
        lbxRules->clear();
        // Rules are stored one to a line. Blank lines are passed over because AddRuleItem would
        // try to decode and describe them.
        for (const QString &rule : SplitLines(t.FieldByName(FN::Rules).AsString()))
            if (!rule.isEmpty())
                AddRuleItem(rule);
        LoadRelevance(t.FieldByName(FN::RelevantProfiles).AsString(), t.FieldByName(FN::RelevantProducts).AsString());
        UpdateBodyControls();
        UpdateStep();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void ResponseWizard::PrefillText(const QString &Subject, const QString &Body)
{
    // A text handed in from outside becomes an email reply, whatever type was set before. The
    // given subject replaces the default one even when it is empty, which the check of page 3
    // would then report.
    rdbStandardEmail->setChecked(true);
    TypeChanged();
    edtPlainSubject->setText(Subject);
    StartOnPlainText(3, Body);
}

// The saving is done in FinishWizard while the dialog runs; this only tells the caller whether it
// ended with OK.
bool ResponseWizard::Execute() { return exec() == mrOK; }

// ---- Controls -------------------------------------------------------------------------------

void ResponseWizard::TypeChanged()
{
    const bool web = rdbWebFormReply->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblReplyEmail), static_cast<QWidget *>(cmbReplyEmail),
                       static_cast<QWidget *>(lblReplyFullName), static_cast<QWidget *>(cmbReplyFullName)})
        w->setVisible(web);
    // Replaces whatever was ticked: on for an email reply, off for a web form reply. Code that
    // wants another value has to set it after this call.
    chkAppendOriginalMsg->setChecked(!web);
}

QStringList ResponseWizard::Fields() const { return ListItemValues(lbxWebFormFields); }
QStringList ResponseWizard::Rules() const { return ListItemValues(lbxRules); }

void ResponseWizard::EditBody(bool Html)
{
    // Works on a copy of the body, so leaving the editor without success keeps the wizard's text
    // untouched. The current subject, separator and reply fields are passed along so that the
    // editor works with the answers as they stand now.
    QString text = Html ? HtmlBody() : memPlainText->toPlainText();
    QStringList files = Files();
    const bool web = rdbWebFormReply->isChecked();
    if (!EditResponseBody(Html,
                          Html ? QStringLiteral("Edit Response HTML Body") : QStringLiteral("Edit Response Plain Text Body"),
                          text, (Html ? edtHTMLSubject : edtPlainSubject)->text(), files, web,
                          web ? Fields() : QStringList(), cmbDelimiter->currentText(),
                          cmbReplyEmail->currentData().toString(), cmbReplyFullName->currentData().toString(),
                          edtWebFormSubject->text()))
        return;
    if (Html)
        SetHtmlBody(text);
    else
        memPlainText->setPlainText(text);
}

void ResponseWizard::PreviewBody(bool Html)
{
    // Takes its input from the controls and not from the table, so it shows the response as it
    // would look now, before anything has been saved.
    PreviewResponse(Html, Html ? HtmlBody() : memPlainText->toPlainText(),
                    (Html ? edtHTMLSubject : edtPlainSubject)->text(), Files(), rdbWebFormReply->isChecked(), Fields(),
                    cmbDelimiter->currentText(), cmbReplyEmail->currentData().toString(),
                    cmbReplyFullName->currentData().toString(), edtWebFormSubject->text());
}

QString ResponseWizard::StandardText() const
{
    // Three placeholders with a blank line between them. The plain page uses the text as it is;
    // the HTML reset turns its line ends into <BR>, so a change here reaches both.
    return QStringLiteral("%SALUTATION%") + LineBreaks + QStringLiteral("%START%") + LineBreaks +
           QStringLiteral("%PROFILE_SIGNATURE%");
}

// Learns the field names by cutting the lines of the example at the separator. "Comments: Please
// send a list" has its ":" at position 8, so the first eight characters give the field "Comments";
// the value is not kept.
void ResponseWizard::Train()
{
    const QString example = memWebFormExample->toPlainText();
    // The box holds the user's wording, which includes the word "Tab", so it is converted before
    // being searched for in the lines.
    const QString delimiter = WebFormDelimiterText(cmbTrainingDelimiter->currentText());
    if (example.isEmpty()) {
        Error(QStringLiteral("You have not pasted the body of an example web form message into the text box."));
        return;
    }
    if (cmbTrainingDelimiter->currentText().isEmpty()) {
        Error(NoDelimiter);
        return;
    }
    // Both input checks come before this line, so an empty example or separator leaves the earlier
    // fields alone. From here on they are gone, even if the new example yields none.
    lbxWebFormFields->clear();
    for (const QString &line : SplitLines(example)) {
        // The first separator in the line counts, so "Time: 10:30" gives "Time" and the second
        // colon stays in the value. Case is ignored, which matters when the separator contains
        // letters.
        const int at = int(line.indexOf(delimiter, 0, Qt::CaseInsensitive));
        // Lines without a separator, such as the further lines of a long comment, contribute no
        // field.
        if (at < 0)
            continue;
        // A line that begins with the separator leaves an empty name here and is skipped.
        const QString name = Trim(line.left(at));
        if (!name.isEmpty())
            AddFieldItem(lbxWebFormFields, name, FieldImage);
    }
    const bool found = lbxWebFormFields->count() > 0;
    // Success switches the button off until the example or the separator changes; after a failure
    // it stays on for another try.
    btnTrain->setEnabled(!found);
    // Needed on failure as well: the list has been cleared, and the combos would otherwise still
    // offer fields that no longer exist.
    RefreshReplyCombos();
    if (!found) {
        Error(QStringLiteral("There were no fields located in the message text that you specified.") + LineBreaks +
              QStringLiteral("Check that the field separation character that you specified (") +
              cmbTrainingDelimiter->currentText() + QStringLiteral(") is correct"));
        return;
    }
    // Reached only with at least one field found, so the check for missing training has nothing
    // left to ask.
    GoNext();
}

void ResponseWizard::RefreshReplyCombos()
{
    // Drops rows without a field name, which blank lines in a stored or edited list can leave
    // behind. It counts down because removing a row moves the later ones up, and counting up would
    // skip the row after each removal.
    for (int i = lbxWebFormFields->count() - 1; i >= 0; --i)
        if (lbxWebFormFields->item(i)->data(Qt::UserRole).toString().isEmpty())
            delete lbxWebFormFields->takeItem(i);
    const QStringList fields = Fields();
    // The selections are remembered by field name before the combos are cleared. Position would
    // not do, since the new list can have the same field in another place.
    const QString email = cmbReplyEmail->currentData().toString();
    const QString fullName = cmbReplyFullName->currentData().toString();
    for (QComboBox *c : {cmbReplyEmail, cmbReplyFullName}) {
        // Clearing and refilling would otherwise emit currentIndexChanged and run the handler that
        // rewrites the name combo while the combos are half built. The block ends with each pass
        // of the loop.
        const QSignalBlocker block(c);
        c->clear();
        // The first entry carries no field name. That is what FinishWizard saves when the reply
        // goes to the sender, and its visible text is set afterwards because it differs between
        // the two combos.
        c->addItem(QString(), QString());
        for (const QString &f : fields)
            c->addItem(ImageRegistry::Icon(ImageList::Grid, FieldImage), QStringLiteral("Field: ") + f, f);
    }
    cmbReplyEmail->setItemText(0, QStringLiteral("Use Sending Email"));
    cmbReplyEmail->setItemIcon(0, ImageRegistry::Icon(ImageList::Grid, SendingAddressImage));
    SelectComboValue(cmbReplyEmail, email);
    SelectComboValue(cmbReplyFullName, fullName);
    // The guess is made once, on the first refresh that has fields, so that later edits of the
    // list do not overwrite the user's own selection.
    if (m_guessReplyFields && !fields.isEmpty()) {
        m_guessReplyFields = false;
        QString address, name;
        // The loop runs to the end, so a later match replaces an earlier one: "Email" followed by
        // "Confirm Email" selects "Confirm Email". The address test comes first, so "Full email"
        // is taken as an address. A name needs "full" somewhere in it or has to be just "name", so
        // "Company name" is not taken. Without a match the variable stays empty.
        for (const QString &f : fields) {
            if (f.contains(QLatin1String("email"), Qt::CaseInsensitive) ||
                f.contains(QLatin1String("e-mail"), Qt::CaseInsensitive))
                address = f;
            else if (f.contains(QLatin1String("full"), Qt::CaseInsensitive) || SameText(f, QStringLiteral("name")))
                name = f;
        }
        SelectComboValue(cmbReplyEmail, address);
        SelectComboValue(cmbReplyFullName, name);
    }
    // Emitted by hand because the rebuild was done with signals blocked and the index may end
    // where it began. The handler is what gives the first entry of the name combo its text and
    // icon, and that entry has just been recreated blank.
    Q_EMIT cmbReplyEmail->currentIndexChanged(cmbReplyEmail->currentIndex());
}

void ResponseWizard::UpdateBodyControls()
{
    // The inherited part runs first; what follows adds the controls that this wizard has for its
    // subjects and reset links.
    TextItemWizard::UpdateBodyControls();
    const bool plain = rdbPlainText->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtPlainSubject), static_cast<QWidget *>(btnPlainField),
                       static_cast<QWidget *>(lnkPlainReset)})
        w->setEnabled(plain);
    // True only for a response with its own HTML text. When the plain text is reused or HTML is
    // not supported, the HTML subject cannot be edited, as it would not be saved.
    const bool html = rdbHTML->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtHTMLSubject), static_cast<QWidget *>(btnHTMLField),
                       static_cast<QWidget *>(lnkHTMLReset)})
        w->setEnabled(html);
}

QString ResponseWizard::PlainAsHtml() const
{
    // The font comes from the options at the time of the call, so a later conversion of the same
    // text follows a changed default font.
    return TextToHtmlDocument(memPlainText->toPlainText(), Options().DefaultFontName, Options().DefaultFontSize);
}

void ResponseWizard::TakePlainTextAsHtml()
{
    // The subject is carried over together with the body, so that the HTML page starts from the
    // same message as the plain page.
    edtHTMLSubject->setText(edtPlainSubject->text());
    TextItemWizard::TakePlainTextAsHtml();
}

void ResponseWizard::ArriveOnRulesPage()
{
    // Empty unless this is a web form reply with its subject option ticked. That one empty value
    // then covers the three cases in which the choice makes no sense: wrong type, option off and
    // no text.
    const QString subject = rdbWebFormReply->isChecked() && chkWebFormSubject->isChecked() ? edtWebFormSubject->text()
                                                                                           : QString();
    // Shortened to 35 characters for the caption alone; the full subject stays in its box and is
    // what gets saved.
    rdbRulesWebFormSubject->setText(QStringLiteral("Always use this response for messages with a subject containing: \"") +
                                    TruncateWithEllipsis(subject, 35) + QLatin1Char('"'));
    rdbRulesWebFormSubject->setVisible(!subject.isEmpty());
    // A hidden button can remain checked, and FinishWizard would then save a rule on the web form
    // subject without a subject. The choice moves to the first button instead.
    if (subject.isEmpty() && rdbRulesWebFormSubject->isChecked())
        rdbRulesBayesian->setChecked(true);
}

// ---- Files and rules ----------------------------------------------------------------------

void ResponseWizard::AddRuleItem(const QString &Rule, int Row)
{
    // The row shows a readable description while the rule itself is kept beside it in the item's
    // data. Rules() and the editor work with the stored rule, so nothing has to be read back from
    // the wording.
    auto *item = new QListWidgetItem(ImageRegistry::Icon(ImageList::Grid, 158), DescribeRule(DecodeRule(Rule)));
    item->setData(Qt::UserRole, Rule);
    // A negative row appends, as for new and loaded rules; EditSelectedRule passes the old row so
    // that an edited rule keeps its place.
    if (Row < 0)
        lbxRules->addItem(item);
    else
        lbxRules->insertItem(Row, item);
}

void ResponseWizard::AddRule()
{
    // An empty result means that no rule was made, and the list stays as it is.
    const QString rule = CreateRule();
    if (!rule.isEmpty())
        AddRuleItem(rule);
    UpdateStep();
}

void ResponseWizard::EditSelectedRule()
{
    QListWidgetItem *item = lbxRules->currentItem();
    if (!item) {
        // One slot serves the button and a double-click in the list, told apart by sender().
        // Without a current rule, the list starts a new one, while the button leads to an error
        // message.
        if (sender() == lbxRules) {
            AddRule();
            return;
        }
        Error(QStringLiteral("You have not selected a rule to edit"));
        return;
    }
    // A copy is edited, so the row keeps its old rule unless EditRule reports success.
    QString rule = item->data(Qt::UserRole).toString();
    if (EditRule(rule)) {
        // The row number is taken before the item is deleted, as the pointer is of no use
        // afterwards. The item is replaced and not altered because its description has to be
        // worked out again from the new rule.
        const int row = lbxRules->row(item);
        delete lbxRules->takeItem(row);
        AddRuleItem(rule, row);
        // Selects the replacement, so that pressing Edit or Remove next acts on the same rule.
        lbxRules->setCurrentRow(row);
    }
}

// ---- Finish and cancel ---------------------------------------------------------------------

bool ResponseWizard::FinishWizard()
{
    ResponseMessage plain, html;
    // Only the formats in use are passed on with their text. A format that is switched off is
    // cleared to type 0, even if its editor still holds something.
    if (rdbPlainTextDisabled->isChecked())
        ClearResponseMessage(plain, 0);
    else
        SetResponseMessage(plain, memPlainText->toPlainText(), edtPlainSubject->text(), 2);
    // The same codes that LoadCurrentResponse reads: 0 for no HTML, 1 for HTML made from the plain
    // text, 2 for an HTML text of its own. With 1 no HTML body is handed over, although the editor
    // may show one.
    if (rdbHTMLDisabled->isChecked())
        ClearResponseMessage(html, 0);
    else if (rdbHTMLUseDefault->isChecked())
        ClearResponseMessage(html, 1);
    else
        SetResponseMessage(html, HtmlBody(), edtHTMLSubject->text(), 2);
    const bool web = rdbWebFormReply->isChecked();
    // SaveResponse takes these three lists by address, so they are held in named variables that
    // last for the whole call.
    const QStringList files = Files();
    const QStringList fields = Fields();
    const QStringList rules = Rules();
    // The exact reverse of the choice made when loading: the two special uses are tested, and what
    // remains is left to the program.
    const ResponseRulesUsage usage = rdbRulesAlways->isChecked()           ? ResponseRulesUsage::AlwaysWhenRulesMatch
                                     : rdbRulesWebFormSubject->isChecked() ? ResponseRulesUsage::BestOnWebFormSubject
                                                                           : ResponseRulesUsage::ProgramDecides;
    // The initialisers have to stay in the order in which the record declares its members, as C++
    // requires. The web form subject goes in only for a web form reply with the option ticked, so
    // the suggested text in an unused box is not stored. The address and name fields are passed by
    // field name.
    const int saved =
        SaveResponse({.IsNew = m_asNew,
                      .Index = m_editedIndex,
                      .Type = web ? 1 : 0,
                      .Name = Trim(edtName->text()),
                      .Description = memDescription->toPlainText(),
                      .Field = MakeResponseField(edtName->text()),
                      .Plain = plain,
                      .HTML = html,
                      .AppendOriginalMessage = chkAppendOriginalMsg->isChecked(),
                      .Attachments = &files,
                      .WebFormFields = &fields,
                      .WebFormDelimiter = cmbDelimiter->currentText(),
                      .WebFormEmail = cmbReplyEmail->currentData().toString(),
                      .WebFormFullName = cmbReplyFullName->currentData().toString(),
                      .WebFormSubject = web && chkWebFormSubject->isChecked() ? edtWebFormSubject->text() : QString(),
                      .RelevantProfiles = RelevantProfiles(),
                      .RelevantProducts = RelevantProducts(),
                      .Rules = &rules,
                      .RulesUsage = usage,
                      .Shortcut = quint16(KeySequenceToShortcut(hkyShortcut->keySequence())),
                      .ShowErrors = true});
    // A negative result means that nothing was saved and makes the method return false. No message
    // is shown here, since SaveResponse was called with ShowErrors set.
    return saved >= 0;
}
