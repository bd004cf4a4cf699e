#include "fields/ui/QuickTextWizard.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "fields/FieldCatalogue.h"
#include "fields/ShortcutKeys.h"
#include "fields/StoredItemNames.h"
#include "fields/ui/BodyEditorDialog.h"
#include "fields/ui/PreviewDialog.h"
#include "fields/ui/WizardPageParts.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/Desktop.h"
#include "shared/HtmlText.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/EditEntriesDialog.h"
#include "shared/ui/GlyphButton.h"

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

namespace FN = FieldNames::QuickText;

void Error(const QString &text) { Services().prompter->Message(text, MsgKind::Error, mbOK); }

} // namespace

QuickTextWizard::QuickTextWizard(QWidget *parent)
    : TextItemWizard(parent, HtmlForm::BodyFragment, 1,
                     QStringLiteral("Are you sure you want to cancel the creation of your Quick Text item?"))
{
    setObjectName(QStringLiteral("dlgQuickTextCreate"));
    resize(600, 480);
    BuildPages();
    ConnectBodyChoices();
    rdbText->setChecked(true);
    rdbPlainText->setChecked(true);
    rdbHTMLUseDefault->setChecked(true);
    UpdateBodyControls();
    StartWizard();
}

void QuickTextWizard::BuildPages()
{
    // ---- 0: type
    tab_0_QT_Type = NewWizardPage("tab_0_QT_Type", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_0_QT_Type);
        l->addWidget(new QLabel(QStringLiteral("What type of Quick Text item are you creating?"), tab_0_QT_Type));
        rdbText = Named(new QRadioButton(QStringLiteral("Text"), tab_0_QT_Type), "rdbText");
        rdbFiles = Named(new QRadioButton(QStringLiteral("File(s)"), tab_0_QT_Type), "rdbFiles");
        l->addWidget(rdbText);
        l->addWidget(rdbFiles);
        l->addStretch(1);
        for (QRadioButton *r : {rdbText, rdbFiles})
            connect(r, &QRadioButton::toggled, this, [this] { UpdateStep(); });
    }
    AddPage(tab_0_QT_Type);

    // ---- 1: plain text
    tab_1_Plain_Text = NewWizardPage("tab_1_Plain_Text", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_1_Plain_Text);
        rdbPlainText = Named(new QRadioButton(QStringLiteral("Add the following text when dropping this item on a plain "
                                                             "text message"),
                                              tab_1_Plain_Text),
                             "rdbPlainText");
        rdbPlainTextDisabled = Named(new QRadioButton(QStringLiteral("This item does not support plain text.  Always "
                                                                     "change the message format to Rich Text (HTML)"),
                                                      tab_1_Plain_Text),
                                     "rdbPlainTextDisabled");
        memPlainText = Named(new QPlainTextEdit(tab_1_Plain_Text), "memPlainText");
        l->addWidget(rdbPlainText);
        l->addWidget(memPlainText, 1);
        auto *links = new QHBoxLayout;
        lnkPlainPreview = WizardLink(QStringLiteral("Preview"), "lnkPlainPreview", tab_1_Plain_Text);
        lnkPlainEdit = WizardLink(QStringLiteral("Edit Text"), "lnkPlainEdit", tab_1_Plain_Text);
        links->addWidget(lnkPlainPreview);
        links->addWidget(lnkPlainEdit);
        links->addStretch(1);
        l->addLayout(links);
        l->addWidget(rdbPlainTextDisabled);
        connect(lnkPlainEdit, &QLabel::linkActivated, this, [this] {
            QString text = memPlainText->toPlainText();
            QStringList files = Files();
            if (EditQuickTextBody(false, QStringLiteral("Edit Quick Text"), text, files))
                memPlainText->setPlainText(text);
        });
        connect(lnkPlainPreview, &QLabel::linkActivated, this,
                [this] { PreviewQuickText(false, memPlainText->toPlainText(), Files()); });
        connect(memPlainText, &QPlainTextEdit::textChanged, this, [this] { UpdateStep(); });
        AcceptTextDropsAtMouse(memPlainText);
    }
    AddPage(tab_1_Plain_Text);

    // ---- 2: HTML
    tab_2_HTML = NewWizardPage("tab_2_HTML", pgcWiz);
    {
        auto *l = new QVBoxLayout(tab_2_HTML);
        rdbHTMLUseDefault = Named(new QRadioButton(QStringLiteral("Use the default (plain) text when dropping this item "
                                                                  "on a rich text (HTML) message"),
                                                   tab_2_HTML),
                                  "rdbHTMLUseDefault");
        rdbHTML = Named(new QRadioButton(QStringLiteral("Add the following text when dropping this item on a rich text "
                                                        "(HTML) message"),
                                         tab_2_HTML),
                        "rdbHTML");
        rdbHTMLDisabled = Named(new QRadioButton(QStringLiteral("This item does not support rich text (HTML).  Always "
                                                                "change the message format to Plain Text"),
                                                 tab_2_HTML),
                                "rdbHTMLDisabled");
        l->addWidget(rdbHTMLUseDefault);
        l->addWidget(rdbHTML);
        l->addWidget(NewHtmlEditorPanel(tab_2_HTML), 1);
        auto *links = new QHBoxLayout;
        lnkHTMLPreview = WizardLink(QStringLiteral("Preview"), "lnkHTMLPreview", tab_2_HTML);
        lnkHTMLEdit = WizardLink(QStringLiteral("Edit Text"), "lnkHTMLEdit", tab_2_HTML);
        links->addWidget(lnkHTMLPreview);
        links->addWidget(lnkHTMLEdit);
        links->addStretch(1);
        l->addLayout(links);
        l->addWidget(rdbHTMLDisabled);
        connect(lnkHTMLEdit, &QLabel::linkActivated, this, [this] {
            QString text = HtmlFragment();
            QStringList files = Files();
            if (EditQuickTextBody(true, QStringLiteral("Edit Quick Text"), text, files))
                SetHtmlFragment(text);
        });
        connect(lnkHTMLPreview, &QLabel::linkActivated, this,
                [this] { PreviewQuickText(true, HtmlFragment(), Files()); });
    }
    AddPage(tab_2_HTML);

    // ---- 3: files
    tab_3_Files = NewWizardPage("tab_3_Files", pgcWiz);
    {
        BuildFilesPage(tab_3_Files);
        for (GlyphButton *b : {btnAddFiles, btnAddCustomFile, btnRemoveFile})
            connect(b, &QPushButton::clicked, this, [this] { UpdateStep(); });
    }
    AddPage(tab_3_Files);

    // ---- 4: options
    tab_5_Options = NewWizardPage("tab_5_Options", pgcWiz);
    {
        auto *g = new QGridLayout(tab_5_Options);
        int row = 0;
        const auto label = [&](const QString &text) {
            g->addWidget(new QLabel(text, tab_5_Options), row, 0);
        };
        label(QStringLiteral("Name:"));
        edtName = Named(new QLineEdit(tab_5_Options), "edtName");
        edtName->setMaxLength(120);
        g->addWidget(edtName, row++, 1, 1, 2);
        label(QStringLiteral("Folder:"));
        edtFolder = Named(new QLineEdit(tab_5_Options), "edtFolder");
        btnSelectFolder = NamedButton(QStringLiteral("Select..."), "btnSelectFolder", tab_5_Options);
        g->addWidget(edtFolder, row, 1);
        g->addWidget(btnSelectFolder, row++, 2);
        label(QStringLiteral("Field:"));
        edtField = Named(new QLineEdit(tab_5_Options), "edtField");
        edtField->setReadOnly(true);
        edtField->setFocusPolicy(Qt::NoFocus);
        QPalette grey = edtField->palette();
        grey.setColor(QPalette::Text, Qt::gray);
        edtField->setPalette(grey);
        g->addWidget(edtField, row++, 1, 1, 2);
        label(QStringLiteral("Keywords:"));
        edtKeywords = Named(new QLineEdit(tab_5_Options), "edtKeywords");
        btnEditKeywords = NamedButton(QStringLiteral("Edit..."), "btnEditKeywords", tab_5_Options);
        g->addWidget(edtKeywords, row, 1);
        g->addWidget(btnEditKeywords, row++, 2);
        label(QStringLiteral("AutoText:"));
        edtAutoText = Named(new QLineEdit(tab_5_Options), "edtAutoText");
        edtAutoText->setMaxLength(40);
        g->addWidget(edtAutoText, row++, 1, 1, 2);
        label(QStringLiteral("Keyboard shortcut:"));
        hkyShortcut = NewShortcutEdit("hkyShortcut", tab_5_Options);
        g->addWidget(hkyShortcut, row++, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Description:"), tab_5_Options), row, 0, Qt::AlignTop);
        memDescription = Named(new QPlainTextEdit(tab_5_Options), "memDescription");
        g->addWidget(memDescription, row, 1, 1, 2);
        g->setRowStretch(row, 1);
        connect(edtName, &QLineEdit::textChanged, this, [this](const QString &name) {
            edtField->setText(FieldToToken(MakeQuickTextField(name)));
            UpdateStep();
        });
        connect(edtFolder, &QLineEdit::textChanged, this, [this] { UpdateStep(); });
        connect(hkyShortcut, &QKeySequenceEdit::keySequenceChanged, this, [this] { UpdateStep(); });
        connect(edtAutoText, &QLineEdit::textChanged, this, &QuickTextWizard::FilterAutoText);
        connect(btnSelectFolder, &QPushButton::clicked, this,
                [this] { SetFolder(SelectQuickTextFolder(QuickTextFolderTyped(edtFolder->text()))); });
        connect(btnEditKeywords, &QPushButton::clicked, this, [this] {
            EditCommaListItems(QStringLiteral("Edit Quick Text Keywords"),
                               QStringLiteral("Specify any relevant terms for this Quick Text item (the item will be "
                                              "highlighted if any are found in a message):\r\n(Specify each keyword or "
                                              "phrase on a separate line)"),
                               edtKeywords, eifLowerCase, this);
        });
    }
    AddPage(tab_5_Options);

    // ---- 5, 6: profiles and products
    tab_6_Profiles = NewWizardPage("tab_6_Profiles", pgcWiz);
    BuildProfilesPage(tab_6_Profiles, QStringLiteral("This Quick Text is relevant to all Profiles"),
                      QStringLiteral("This Quick Text is only relevant to the following Profiles:"));
    AddPage(tab_6_Profiles);
    tab_6_Products = NewWizardPage("tab_6_Products", pgcWiz);
    BuildProductsPage(tab_6_Products, QStringLiteral("Not Relevant to Products: This Quick Text is always shown"));
    AddPage(tab_6_Products);
}

// ---- Sequence and captions ------------------------------------------------------------------

QVector<int> QuickTextWizard::PageSequence() const
{
    QVector<int> pages = rdbFiles->isChecked() ? QVector<int>{0, 3, 4} : QVector<int>{0, 1, 2, 3, 4};
    if (Options().HasMultipleProfiles())
        pages << 5;
    if (Options().GuessProductsEnabled())
        pages << 6;
    return pages;
}

QString QuickTextWizard::StepCaption() const { return QStringLiteral("Create Quick Text Wizard (Step %1 of %2)"); }

QString QuickTextWizard::PageHeading(int page) const
{
    static const char *const headings[] = {"Create Quick Text Wizard", "Edit Text (Plain Text)", "Edit Text (HTML)",
                                           "Select Files",             "Options",                "Relevant Profiles",
                                           "Relevant Products"};
    return page >= 0 && page < 7 ? QString::fromLatin1(headings[page]) : QString();
}

void QuickTextWizard::ShowHelp() { ShowHelpTopic(HelpTopics::QuickTextList); }

int QuickTextWizard::FirstFinishingPage() const { return rdbHTML->isChecked() ? 2 : 1; }

void QuickTextWizard::PageShown(int page)
{
    if (page == 2)
        ArriveOnHtmlPage();
    UpdateStep();
}

// ---- Checks -------------------------------------------------------------------------------

bool QuickTextWizard::CheckPage(int Page, bool Messages)
{
    const bool text = !rdbFiles->isChecked();
    switch (Page) {
    case 1:
        if (text && rdbPlainText->isChecked() && memPlainText->toPlainText().isEmpty()) {
            if (Messages)
                Error(QStringLiteral("You have not specified any text"));
            return false;
        }
        return true;
    case 2:
        if (text && rdbHTML->isChecked() && HtmlVisibleText(HtmlFragment()).isEmpty()) {
            if (!Messages)
                return false;
            return Services().prompter->Message(QStringLiteral("You have not specified any text.  Are you sure you want "
                                                               "to continue?"),
                                                MsgKind::Error, mbYesNo) == mrYes;
        }
        return true;
    case 3:
        if (!text && lbxFiles->count() == 0) {
            if (Messages)
                Error(QStringLiteral("You have not specified any files"));
            return false;
        }
        return true;
    case 4: {
        const QString name = TrimmedName(Messages);
        if (!CheckNameGiven(Messages, name, QStringLiteral("this quick text item"), ValidateQuickTextName))
            return false;
        Table &items = *theDataModule->tblQuickText;
        if (!CheckNameFree(Messages, name, items, FN::Name, QStringLiteral("a quick text item")))
            return false;
        if (!CheckShortcutFree(Messages, ItemKind::QuickText))
            return false;
        const QString autoText = edtAutoText->text();
        if (!autoText.isEmpty() && autoText.size() < 3) {
            if (Messages)
                Services().prompter->Message(QStringLiteral("The AutoText you have specified is too short."),
                                             MsgKind::Information, mbOK);
            return false;
        }
        if (!autoText.isEmpty()) {
            const int other = OtherItemWithValue(items, FN::AutoText, autoText, m_editedIndex);
            if (other >= 0) {
                if (Messages && theDataModule->LocateQuickTextByIndex(other))
                    Error(QStringLiteral("The autotext, ") + autoText +
                          QStringLiteral(", is already used by the Quick Text item, ") +
                          items.FieldByName(FN::Name).AsString() +
                          QStringLiteral(".  Please specify a new autotext shortcut."));
                return false;
            }
        }
        return true;
    }
    case 5:
        return CheckProfilesPage(Messages, QStringLiteral("this Quick Text item"));
    case 6:
        return CheckProductsPage(Messages, QStringLiteral("this Quick Text item"));
    default:
        return true;
    }
}

// ---- Loading and pre-filling ---------------------------------------------------------------

bool QuickTextWizard::LoadCurrentQuickText()
{
    try {
        Table &t = *theDataModule->tblQuickText;
        m_editedIndex = m_asNew ? -1 : t.FieldByName(FN::Index).AsInteger();
        const int type = t.FieldByName(FN::Type).AsInteger();
        if (type == 0)
            rdbText->setChecked(true);
        else if (type == 1)
            rdbFiles->setChecked(true);
        const int plainType = t.FieldByName(FN::PlainBodyType).AsInteger();
        const int htmlType = t.FieldByName(FN::HTMLBodyType).AsInteger();
        if (plainType != 0) {
            rdbPlainText->setChecked(true);
            memPlainText->setPlainText(t.FieldByName(FN::PlainBody).AsString());
        } else {
            rdbPlainTextDisabled->setChecked(true);
            memPlainText->setPlainText(htmlType == 2 ? t.FieldByName(FN::HTMLBody).AsString() : QString());
        }
        if (htmlType == 1 || htmlType == 0) {
            (htmlType == 1 ? rdbHTMLUseDefault : rdbHTMLDisabled)->setChecked(true);
            SetHtmlFragment(PlainAsHtml());
        } else {
            rdbHTML->setChecked(true);
            SetHtmlFragment(t.FieldByName(FN::HTMLBody).AsString());
        }
        LoadFiles(t.FieldByName(FN::Attachments).AsString());
        edtName->setText(m_asNew ? QString() : t.FieldByName(FN::Name).AsString());
        memDescription->setPlainText(m_asNew ? QString() : t.FieldByName(FN::Description).AsString());
        SetFolder(t.FieldByName(FN::Path).AsString());
        QStringList keywords = SplitLines(t.FieldByName(FN::Keywords).AsString());
        while (!keywords.isEmpty() && keywords.last().isEmpty())
            keywords.removeLast();
        edtKeywords->setText(keywords.join(QLatin1Char(',')));
        edtAutoText->setText(t.FieldByName(FN::AutoText).AsString());
        hkyShortcut->setKeySequence(ShortcutToKeySequence(t.FieldByName(FN::Shortcut).AsInteger()));
        const QString field = t.FieldByName(FN::FieldName).AsString();
        if (!m_asNew && !field.isEmpty())
            edtField->setText(FieldToToken(SetFieldName(QStringLiteral("QUICK_TEXT:") + field)));
        else
            edtField->setText(FieldToToken(MakeQuickTextField(edtName->text())));
        LoadRelevance(t.FieldByName(FN::RelevantProfiles).AsString(), t.FieldByName(FN::RelevantProducts).AsString());
        UpdateBodyControls();
        UpdateStep();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void QuickTextWizard::SetPlainText(const QString &Text)
{
    rdbText->setChecked(true);
    StartOnPlainText(1, Text);
}

void QuickTextWizard::SetAutoText(const QString &Text)
{
    SetPlainText(Text);
    for (int page : {1, 2, 3})
        if (!CheckPage(page, true))
            return;
    SetActivePage(4);
    UpdateStep();
    // Before the wizard shows, the focus is only remembered for it.
    edtAutoText->setFocus();
}

void QuickTextWizard::SetFolder(const QString &Folder) { edtFolder->setText(QuickTextFolderShown(Folder)); }

bool QuickTextWizard::Execute() { return exec() == mrOK; }

// ---- Controls -------------------------------------------------------------------------------

void QuickTextWizard::FilterAutoText()
{
    const QString text = edtAutoText->text();
    QString kept;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            kept += c;
    if (kept == text) {
        UpdateStep();
        return;
    }
    Services().desktop->Beep(0);
    const QSignalBlocker block(edtAutoText);
    edtAutoText->setText(kept);
    edtAutoText->setCursorPosition(int(kept.size()));
    UpdateStep();
}

QString QuickTextWizard::PlainAsHtml() const
{
    return SplitLines(memPlainText->toPlainText()).join(QStringLiteral("<BR>"));
}

// ---- Finish and cancel ---------------------------------------------------------------------

bool QuickTextWizard::FinishWizard()
{
    const bool files = rdbFiles->isChecked();
    QuickTextMessage plain, html;
    if (rdbPlainTextDisabled->isChecked() || files) {
        // A text item without its own plain text keeps the HTML's text for
        // messages that cannot show HTML.
        ClearQuickTextMessage(plain, 0);
        if (!files && !rdbHTMLDisabled->isChecked())
            plain.Body = HtmlVisibleText(HtmlFragment());
    } else {
        SetQuickTextMessage(plain, memPlainText->toPlainText(), 2);
    }
    if (rdbHTMLDisabled->isChecked() || files)
        ClearQuickTextMessage(html, 0);
    else if (rdbHTMLUseDefault->isChecked())
        ClearQuickTextMessage(html, 1);
    else
        SetQuickTextMessage(html, HtmlFragment(), 2);
    const QStringList attachments = Files();
    const int saved = SaveQuickText({.IsNew = m_asNew,
                                     .Index = m_editedIndex,
                                     .Name = Trim(edtName->text()),
                                     .Description = memDescription->toPlainText(),
                                     .FolderPath = QuickTextFolderTyped(edtFolder->text()),
                                     .Field = TokenToField(edtField->text()),
                                     .Type = files ? 1 : 0,
                                     .Plain = plain,
                                     .HTML = html,
                                     .Attachments = &attachments,
                                     .RelevantProfiles = RelevantProfiles(),
                                     .RelevantProducts = RelevantProducts(),
                                     .KeywordsText = edtKeywords->text(),
                                     .Shortcut = quint16(KeySequenceToShortcut(hkyShortcut->keySequence())),
                                     .AutoText = edtAutoText->text(),
                                     .ShowErrors = true});
    return saved >= 0;
}
