#include "respond/ui/BodyEditorDialog.h"
#include "fields/FieldCatalogue.h"
#include "fields/Personalization.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "fields/ui/PreviewDialog.h"
#include "fields/ui/SelectFieldDialog.h"
#include "htmledit/HtmlEditRoutines.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/CharsetMenu.h"
#include "respond/ui/EditorFileAdapter.h"
#include "respond/ui/EditorToolbarDock.h"
#include "respond/ui/MessageEditorFrame.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/SettingsFile.h"
#include "shared/GeneralRoutines.h"
#include "shared/HtmlText.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/PriorityToolBar.h"
#include "shared/ui/UrlTextEdit.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The value under the registry's toolbar key that keeps this window's toolbars.
const QString ToolbarPositionsName = QStringLiteral("Editing");
} // namespace

BodyEditorDialog::BodyEditorDialog(QWidget *parent) : DialogBase(parent)
{
    Log(Routine("FormCreate"), QStringLiteral("Create dlgEditBody"));
    setObjectName(QStringLiteral("dlgEditBody"));
    setWindowTitle(QStringLiteral("Edit Text"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(630, 541);
    UsePlacement(QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos"), QStringLiteral("Editing"));

    // The editor sits in a dock window: the toolbars start at the top and may
    // be dragged to any of its four sides.
    dckTop = NewToolbarDock(this);
    Editor = new MessageEditorFrame(dckTop);
    Editor->setObjectName(QStringLiteral("Editor"));
    dckTop->setCentralWidget(Editor);
    BuildToolbar();
    DockEditingToolbar(dckTop, Editor, ToolbarPositionsName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dckTop);

    Editor->Attachments->Setup(Options().GetBlockedAttachmentExtensions(), false, false, {});
    Editor->Attachments->hide();
    Editor->InitializeForEditing(tbiCut, tbiCopy, tbiPaste, tbiUndo, tbiRedo, tbiInsertImage, tbiLink, false, {});
    Editor->SetOptionItems(0);
    // The caller fixes the format.
    Editor->SetFormatSelectorVisible(false);
    connect(Editor, &MessageEditorFrame::OnFormatChange, this, [this] {
        UpdateHeading();
        UpdateCommands();
    });
    Editor->TextEditor->viewport()->installEventFilter(this);
    connect(Editor->HTMLEditor, &HtmlEditor::OnDisplayChanged, this, [this] { UpdateCommands(); });
    connect(Editor->TextEditor, &QTextEdit::selectionChanged, this, [this] { UpdateCommands(); });
    AcceptFileDrops(
        this, [this] { return m_acceptDrops; }, [this](const QStringList &files) { DropFiles(files); });
}

BodyEditorDialog::~BodyEditorDialog()
{
    Log(Routine("FormDestroy"), QStringLiteral("Destroy dlgEditBody"));
    SaveDockedToolbars(dckTop, ToolbarPositionsName);
}

void BodyEditorDialog::BuildToolbar()
{
    tbrSending = NewSendingToolbar(dckTop, Qt::ToolButtonIconOnly);

    auto add = [this](const QString &caption, const char *name, const QString &hint = QString(),
                      const QIcon &icon = QIcon()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        a->setIcon(icon);
        return a;
    };
    auto themed = [](const char *name) { return QIcon::fromTheme(QString::fromLatin1(name)); };
    auto menu = [this](const QString &caption, const char *name) {
        auto *m = new QMenu(caption, this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Items that show their caption beside the image.
    auto withText = [this](QAction *a) {
        if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    };

    tbitSaveChanges = add(QStringLiteral("Save Changes "), "tbitSaveChanges", QStringLiteral("Save your editing changes"),
                          ImageRegistry::Icon(ImageList::Buttons, 0));
    tbitSaveChanges->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(tbitSaveChanges, &QAction::triggered, this, [this] { SaveChangesClick(); });
    tbitCancel = add(QStringLiteral("Cancel "), "tbitCancel", QStringLiteral("Reset your editing changes"),
                     ImageRegistry::Icon(ImageList::Buttons, 1));
    connect(tbitCancel, &QAction::triggered, this, [this] { CancelClick(); });
    tbrSending->addAction(tbitSaveChanges);
    tbrSending->addAction(tbitCancel);
    tbrSending->addSeparator();
    tbitPreview = add(QStringLiteral("Preview"), "tbitPreview", QStringLiteral("Display a preview of your text"),
                      ImageRegistry::Icon(ImageList::Toolbar, 4));
    tbitPreview->setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
    connect(tbitPreview, &QAction::triggered, this, [this] { PreviewClick(); });
    tbrSending->addAction(tbitPreview);
    tbrSending->addSeparator();

    // File.
    tbiEdit = menu(QStringLiteral("File"), "tbiEdit");
    tbiEdit->menuAction()->setToolTip(QStringLiteral("Advanced message editing functions"));
    tbiOpen = add(QStringLiteral("Load from File..."), "tbiOpen", QStringLiteral("Open an HTML, text or message file"));
    tbiOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(tbiOpen, &QAction::triggered, this, [this] { LoadFromFileClick(); });
    tbiSave = add(QStringLiteral("Save to File..."), "tbiSave");
    tbiSave->setShortcut(QKeySequence(Qt::Key_F12));
    connect(tbiSave, &QAction::triggered, this, [this] { SaveToFileClick(); });
    tbiPrint = add(QStringLiteral("Print..."), "tbiPrint", QStringLiteral("Print the message"));
    tbiPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(tbiPrint, &QAction::triggered, this, [this] { Editor->PrintMessage(); });
    tbiEncoding = menu(QStringLiteral("Encoding"), "tbiEncoding");
    connect(tbiEncoding, &QMenu::aboutToShow, this, [this] {
        tbiEncoding->clear();
        BuildCharsetMenu(
            tbiEncoding, Editor->HTMLEditor->GetCharset(),
            [this](QAction *item) {
                ApplyCharSetItem(Editor, item);
                UpdateHeading();
            },
            tbiEncoding);
    });
    tbiEdit->addAction(tbiOpen);
    tbiEdit->addAction(tbiSave);
    tbiEdit->addAction(tbiPrint);
    tbiEdit->addSeparator();
    tbiEdit->addMenu(tbiEncoding);
    tbrSending->addAction(tbiEdit->menuAction());
    tbrSending->addSeparator();

    // Editing.
    tbiCut = add(QStringLiteral("Cut"), "tbiCut", QStringLiteral("Cuts the selected text"), themed("edit-cut"));
    tbiCopy = add(QStringLiteral("Copy"), "tbiCopy", QStringLiteral("Copy the selected text to the clipboard"),
                 themed("edit-copy"));
    tbiPaste = add(QStringLiteral("Paste"), "tbiPaste", QStringLiteral("Pastes the content of the clipboard"),
                  themed("edit-paste"));
    tbiUndo = add(QStringLiteral("Undo"), "tbiUndo", QStringLiteral("Undo the last action"), themed("edit-undo"));
    tbiRedo = add(QStringLiteral("Redo"), "tbiRedo", QStringLiteral("Redo the last action"), themed("edit-redo"));
    tbrSending->addAction(tbiCut);
    tbrSending->addAction(tbiCopy);
    tbrSending->addAction(tbiPaste);
    tbrSending->addSeparator();
    tbrSending->addAction(tbiUndo);
    tbrSending->addAction(tbiRedo);
    tbrSending->addSeparator();

    // Fields: the field items go above "Web Form Fields" when the menu first opens.
    tbiInsertFields = menu(QStringLiteral("Fields"), "tbiInsertFields");
    QAction *fields = tbiInsertFields->menuAction();
    fields->setObjectName(QStringLiteral("tbiInsertFieldsItem"));
    fields->setToolTip(QStringLiteral("Insert a custom field.  For example, add the recipients name or e-mail "
                                      "address to the message"));
    fields->setIcon(themed("insert-text"));
    tbiWebFormFields = menu(QStringLiteral("Web Form Fields"), "tbiWebFormFields");
    tbiInsertFields->addMenu(tbiWebFormFields);
    tbiInsertFields->addSeparator();
    tbiOtherFields = add(QStringLiteral("Other Fields..."), "tbiOtherFields");
    tbiConditionalText = add(QStringLiteral("Insert Conditional Text..."), "tbiConditionalText");
    tbiEditDefaultFields = add(QStringLiteral("Edit Default Field Values..."), "tbiEditDefaultFields");
    tbiPersHelp = add(QStringLiteral("Help with personalization of messages..."), "tbiPersHelp");
    tbiInsertFields->addAction(tbiOtherFields);
    tbiInsertFields->addAction(tbiConditionalText);
    tbiInsertFields->addSeparator();
    tbiInsertFields->addAction(tbiEditDefaultFields);
    tbiInsertFields->addSeparator();
    tbiInsertFields->addAction(tbiPersHelp);
    connect(tbiInsertFields, &QMenu::aboutToShow, this, [this] { BuildFieldsMenu(); });
    connect(fields, &QAction::triggered, this, [this] { OtherFieldsClick(); });
    connect(tbiOtherFields, &QAction::triggered, this, [this] { OtherFieldsClick(); });
    connect(tbiConditionalText, &QAction::triggered, this, [this] { ConditionalTextClick(); });
    connect(tbiEditDefaultFields, &QAction::triggered, this, [this] { DefaultFieldValuesClick(); });
    connect(tbiPersHelp, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopics::Fields); });
    tbrSending->addAction(fields);

    // Images and links.
    mnuImage = menu(QString(), "mnuImage");
    tbiImage = add(QStringLiteral("Insert Image"), "tbiImage",
                   QStringLiteral("Insert an image into the message (Requires the message be sent in HTML format)"),
                   themed("insert-image"));
    tbiImage->setMenu(mnuImage);
    tbiInsertImage = add(QStringLiteral("Insert Image from File"), "tbiInsertImage");
    tbiLinkToImage = add(QStringLiteral("Link to Image on Web"), "tbiLinkToImage");
    tbiImageProps = add(QStringLiteral("Image Properties..."), "tbiImageProps");
    mnuImage->addAction(tbiInsertImage);
    mnuImage->addAction(tbiLinkToImage);
    mnuImage->addSeparator();
    mnuImage->addAction(tbiImageProps);
    ConnectImageItems(Editor, mnuImage, tbiImage, tbiImageProps, [this] {
        if (Editor->HTMLMode() && Editor->HTMLEditor->IsImageSelected())
            Editor->HTMLEditor->ShowImageDialog();
    });
    connect(tbiLinkToImage, &QAction::triggered, this, [this] { LinkToImageClick(); });
    FollowImageFromFile(tbiInsertImage, tbiLinkToImage);
    tbrSending->addAction(tbiImage);
    tbiLink = add(QStringLiteral("Insert Link"), "tbiLink",
                  QStringLiteral("Insert a web or email link into the message (Requires the message be sent in HTML "
                                 "format)"),
                  themed("insert-link"));
    tbrSending->addAction(tbiLink);
    tbrSending->addSeparator();

    // Spelling.
    tbiSpell = add(QStringLiteral("Spelling"), "tbiSpell", QStringLiteral("Check for spelling mistakes"),
                   themed("tools-check-spelling"));
    mnuSpell = BuildSpellingMenu(this, tbiSpell, tbiLiveSpellCheck, tbiAutoCorrect, tbiSpelling, tbiSpellingOptions);
    connect(mnuSpell, &QMenu::aboutToShow, this, [this] {
        tbiLiveSpellCheck->setChecked(Editor->GetLiveSpelling());
        tbiAutoCorrect->setChecked(Editor->GetAutoCorrect());
    });
    auto spellNow = [this] { Editor->CheckSpelling(nullptr, 0, true); };
    connect(tbiSpell, &QAction::triggered, this, spellNow);
    connect(tbiSpelling, &QAction::triggered, this, spellNow);
    connect(tbiLiveSpellCheck, &QAction::triggered, this, [this] {
        const bool on = !Editor->GetLiveSpelling();
        Editor->SetLiveSpelling(on);
        Options().UseLiveSpellChecking = on;
    });
    connect(tbiAutoCorrect, &QAction::triggered, this, [this] {
        const bool on = !Editor->GetAutoCorrect();
        Editor->SetAutoCorrect(on);
        Options().UseLiveAutoCorrect = on;
    });
    connect(tbiSpellingOptions, &QAction::triggered, this, [this] { ShowSpellingOptions(Editor, this); });
    tbrSending->addAction(tbiSpell);
    tbrSending->addSeparator();

    tbiHelp = add(QStringLiteral("Help"), "tbiHelp", QStringLiteral("Help"), ImageRegistry::Icon(ImageList::Toolbar, 16));
    connect(tbiHelp, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopics::Contents); });
    tbrSending->addAction(tbiHelp);

    for (QAction *a : {tbitSaveChanges, tbitCancel, tbitPreview, fields})
        withText(a);
    for (QAction *a : {tbiEdit->menuAction(), fields})
        if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(a)))
            button->setPopupMode(a == fields ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    for (QAction *a : {tbiImage, tbiSpell})
        if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
}

// ---- loading and the result ---------------------------------------------------------------------------

void BodyEditorDialog::Load(const BodyEditorContext &context, const QString &text)
{
    m_context = context;
    Editor->Attachments->Clear();
    if (!m_context.Attachments.isEmpty())
        Editor->Attachments->AddFiles(m_context.Attachments);
    UpdateHeading();
    switch (m_context.Type) {
    case BodyType::PlainText:
        Editor->SetPlainTextBody(text);
        break;
    case BodyType::HtmlDocument:
        Editor->SetHTMLBody(text);
        break;
    case BodyType::HtmlFragment:
        Editor->SetHTMLBody(CompleteHtmlDocument(text, false, QString(), false, true));
        break;
    case BodyType::None:
        break;
    }
}

QString BodyEditorDialog::GetResultText()
{
    switch (m_context.Type) {
    case BodyType::PlainText:
        return Editor->GetPlainTextBody();
    case BodyType::HtmlDocument:
        return Editor->HTMLMode() ? Editor->GetDocumentBody(true) : QString();
    case BodyType::HtmlFragment: {
        if (!Editor->HTMLMode())
            return QString();
        if (!Editor->IsHTMLEditorReady())
            throw EVandorError(QStringLiteral("HTML Editor is still loading document"));
        Editor->HTMLEditor->SelectAll();
        const QString fragment = Editor->HTMLEditor->GetSelectionSource();
        if (IsEmptyEditorText(fragment))
            throw EVandorError(QStringLiteral("HTML Editor is still loading document"));
        return fragment;
    }
    case BodyType::None:
        break;
    }
    return QString();
}

QStringList BodyEditorDialog::Attachments() const { return Editor->Attachments->GetAttachments(); }

QString BodyEditorDialog::CompletedBody()
{
    Log(Routine("GetMessageBody"), QStringLiteral("Commence"));
    QString body = Editor->GetDocumentBody(false);
    if (Editor->HTMLMode())
        body = CompleteHtmlDocument(body, false, QString(), Options().StripPRETags, Options().AddDoctypeToHTMLSource);
    Log(Routine("GetMessageBody"), QStringLiteral("End, result=") + body);
    return body;
}

// ---- showing and closing ------------------------------------------------------------------------------

void BodyEditorDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_acceptDrops = true;
    setAcceptDrops(true);
    const bool empty = !Editor->HasBody();
    if (empty)
        Editor->AfterHostShow();
    UpdateHeading();
    UpdateCommands();
    Editor->ResetModified();
    if (empty && Editor->HTMLMode())
        Editor->ApplyDefaultStationery();
    // When the toolbar is too narrow these stay longest, Save Changes the longest.
    tbrSending->SetPriorityItems({tbitSaveChanges, tbitCancel, tbitPreview, tbiImage, tbiSpell, tbiLink});
    Editor->FocusEditor();
}

bool BodyEditorDialog::FormCloseQuery(int result)
{
    const auto cancelled = qScopeGuard([] { Services().appServices->SetProcessingCancelled(AppServices::Cancelled); });
    if (m_byCommand) {
        m_byCommand = false;
        return true;
    }
    Q_UNUSED(result)
    if (!Editor->Modified)
        return true;
    const auto answer = Services().prompter->Message(QStringLiteral("Do you want to save changes?"),
                                                            MsgKind::Confirmation, mbYesNoCancel);
    if (answer == mrYes)
        m_saved = true;
    return answer == mrYes || answer == mrNo;
}

void BodyEditorDialog::SaveChangesClick()
{
    if (Options().CheckSpellingBeforeSending && !Editor->CheckSpelling(nullptr, 0, false) &&
        Services().prompter->Message(
            QStringLiteral("The spelling check was stopped before it finished.  Do you want to save anyway?"),
            MsgKind::Confirmation, mbYesNo) != mrYes)
        return;
    // Errors of the conditional text are shown; the text is saved anyway.
    QStringList fields;
    GetPersonalizationFieldsUsedInMessage(fields, CRLF + CompletedBody(), true);
    Editor->ResetModified();
    m_saved = true;
    m_byCommand = true;
    done(mrOK);
}

void BodyEditorDialog::CancelClick()
{
    m_byCommand = true;
    done(mrCancel);
}

// ---- commands --------------------------------------------------------------------------------------------

void BodyEditorDialog::InsertString(const QString &text)
{
    if (Editor->HTMLMode())
        Editor->HTMLEditor->SetSelectedText(text);
    else
        Editor->TextEditor->insertPlainText(text);
}

void BodyEditorDialog::BuildFieldsMenu()
{
    if (FieldsMenuBuilt)
        return;
    FieldsMenuBuilt = true;
    const bool products = Options().GuessProductsEnabled();
    auto addItem = [this](QMenu *menu, QAction *before, const QString &caption, const QString &token, int image) {
        auto *a = new QAction(QStringLiteral("%1 (%2)").arg(caption, token), menu);
        a->setToolTip(token);
        a->setStatusTip(token);
        a->setIcon(ImageRegistry::Icon(ImageList::Grid, image));
        connect(a, &QAction::triggered, this, [this, token] { InsertString(token); });
        menu->insertAction(before, a);
    };
    QAction *webForm = tbiWebFormFields->menuAction();
    for (int i = 0; i < SourceFieldCount; ++i) {
        const SourceFieldRecord &f = SourceFields[i];
        if (f.Name == QLatin1String("START") && m_context.Mode != BodyEditMode::Response)
            continue;
        const QString caption = f.Category == sfcProduct && !products ? QString() : f.Caption;
        if (caption.isEmpty())
            continue;
        addItem(tbiInsertFields, webForm, caption, FieldNameToToken(f.Name), f.ImageIndex);
    }
    for (const QString &name : std::as_const(m_context.WebFormFields))
        addItem(tbiWebFormFields, nullptr, name, FormatFieldToken(QStringLiteral("MESSAGE_WEB_FORM_FIELD:"), name, true),
                157);
    webForm->setVisible(!m_context.WebFormFields.isEmpty());
}

void BodyEditorDialog::OtherFieldsClick()
{
    const PersonalizationField field =
        SelectField(m_context.WebFormFields, m_context.Mode == BodyEditMode::Response, this);
    if (FieldAssigned(field))
        InsertString(FieldToToken(field));
}

void BodyEditorDialog::ConditionalTextClick()
{
    const QString text = ExecuteConditionalTextDialog(m_context.WebFormFields, this);
    if (!text.isEmpty())
        InsertString(text);
}

void BodyEditorDialog::DefaultFieldValuesClick()
{
    QStringList fields;
    GetPersonalizationFieldsUsedInMessage(fields, CompletedBody(), false);
    EditDefaultFieldValues(fields, this);
}

void BodyEditorDialog::PreviewClick()
{
    PreviewContext preview;
    preview.Kind = PreviewKind(int(m_context.Mode));
    preview.HTML = m_context.Type != BodyType::PlainText;
    preview.Text = GetResultText();
    preview.Subject = m_context.Subject;
    preview.Attachments = Attachments();
    preview.IsWebForm = m_context.WebFormReply;
    preview.WebFormFields = m_context.WebFormFields;
    preview.Delimiter = m_context.WebFormDelimiter;
    preview.EmailField = m_context.ReplyAddressSource;
    preview.FullNameField = m_context.ReplyNameSource;
    preview.WebFormSubject = m_context.WebFormSubject;
    preview.Sender = m_context.Sender;
    preview.Company = m_context.Company;
    preview.WebSite = m_context.WebSite;
    ShowPreview(preview, this);
}

void BodyEditorDialog::LinkToImageClick()
{
    const QString url = AskWebImageAddress(LastImageURL);
    if (!url.isEmpty())
        Editor->HTMLEditor->InsertImage(url);
}

void BodyEditorDialog::LoadFromFileClick()
{
    const QString file = AskMessageOpenFileName();
    if (file.isEmpty())
        return;
    EditorFileAdapter adapter(*Editor);
    // Only the body is taken: a message file's subject and attachments stay out.
    QStringList attachments, images;
    OpenMessageFromFile2(file, nullptr, adapter, true, attachments, images);
    UpdateHeading();
    UpdateCommands();
}

void BodyEditorDialog::SaveToFileClick()
{
    const QString file = AskMessageSaveFileNameConfirmed(Editor->HTMLMode());
    if (file.isEmpty())
        return;
    EditorFileAdapter adapter(*Editor);
    SaveMessageToFile(file, m_context.Subject, adapter, Attachments(), adapter.Images);
}

void BodyEditorDialog::UpdateCommands()
{
    const bool html = Editor->HTMLMode();
    const bool ready = !html || Editor->IsHTMLEditorReady();
    const bool selection = ready && Editor->HasSelection();
    tbiCut->setEnabled(selection && (!html || Editor->HTMLEditor->CanCut()));
    tbiCopy->setEnabled(selection && (!html || Editor->HTMLEditor->CanCopy()));
    tbiPaste->setEnabled(html || Editor->PasteImage(false) || Editor->TextEditor->canPaste());
    tbiUndo->setEnabled((!html && Editor->TextEditor->document()->isUndoAvailable()) ||
                        (html && ready && Editor->HTMLEditor->CanUndo()));
    tbiRedo->setVisible(html);
    tbiRedo->setEnabled(html && ready && Editor->HTMLEditor->CanRedo());
    tbiImage->setEnabled(html && ready && Editor->HTMLEditor->CanInsertImage());
    tbiInsertImage->setEnabled(tbiImage->isEnabled());
    tbiLink->setEnabled(html && ready && Editor->HTMLEditor->CanInsertLink());
    Editor->UpdateEditCommands();
}

void BodyEditorDialog::UpdateHeading()
{
    const QString set = Editor->CharSetOverride();
    setWindowTitle(set.isEmpty() ? m_context.Caption
                                 : m_context.Caption + QStringLiteral(" (Encoding: ") + set + QLatin1Char(')'));
}

// ---- drops and mouse ---------------------------------------------------------------------------------------

void BodyEditorDialog::DropFiles(const QStringList &files)
{
    if (!m_acceptDrops || files.isEmpty())
        return;
    m_acceptDrops = false;
    const auto restore = qScopeGuard([this] { m_acceptDrops = true; });
    DropFileIntoEditor(*Editor, files.first());
}

bool BodyEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Editor->TextEditor->viewport() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress))
        UpdateCommands();
    return DialogBase::eventFilter(watched, event);
}
