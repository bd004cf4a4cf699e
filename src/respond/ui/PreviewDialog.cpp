#include "respond/ui/PreviewDialog.h"
#include "fields/Personalization.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/ProgramServices.h"
#include "platform/Text.h"
#include "platform/Prompter.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "respond/PreviewMessage.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/CheckedComboBox.h"
#include "respond/ui/EditorFileAdapter.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/ProfileCombo.h"
#include "respond/ui/RecipientsFrame.h"
#include "settings/LiveSettings.h"
#include "settings/ReplyFont.h"
#include "shared/HtmlStripTags.h"
#include "shared/HtmlText.h"
#include "shared/ui/GlyphButton.h"
#include "shared/ui/UrlTextEdit.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel *BoldLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A small picture that acts as a button.
QLabel *ImageButton(QStyle::StandardPixmap image, const char *name, const QString &hint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(parent->style()->standardIcon(image).pixmap(16, 16));
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}
} // namespace

PreviewDialog::PreviewDialog(QWidget *parent) : DialogBase(parent)
{
    Log(Routine("FormCreate"), QStringLiteral("Create dlgSendMessage"));
    setObjectName(QStringLiteral("dlgPreview"));
    setWindowTitle(QStringLiteral("Message"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(883, 541);
    UsePlacement(QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos"), QStringLiteral("Preview"));

    // ---- top: heading, profile and product ----
    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont = lblHeading->font();
    headingFont.setPixelSize(24);
    headingFont.setBold(true);
    lblHeading->setFont(headingFont);

    auto row = [this](const char *name, const QString &caption, QWidget *combo, QToolButton *&button,
                      const char *buttonName, const QString &hint, int image) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 1, 0, 1);
        auto *label = new QLabel(caption, panel);
        label->setFixedWidth(50);
        layout->addWidget(label);
        layout->addWidget(combo, 1);
        button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setToolTip(hint);
        button->setIcon(ImageRegistry::Icon(ImageList::Grid, image));
        layout->addWidget(button);
        return panel;
    };
    cmbProfile = new ProfileCombo(this);
    cmbProfile->setObjectName(QStringLiteral("cmbProfile"));
    cmbProfile->setToolTip(QStringLiteral("Choose a profile"));
    cmbProfile->setMinimumWidth(220);
    pnlProfile = row("pnlProfile", QStringLiteral("Profile:"), cmbProfile, btnProfile, "btnProfile",
                     QStringLiteral("Edit your profiles"), 155);
    cmbProduct = new CheckedComboBox(this);
    cmbProduct->setObjectName(QStringLiteral("cmbProduct"));
    cmbProduct->setToolTip(QStringLiteral("Specify a product"));
    cmbProduct->setMinimumWidth(220);
    pnlProduct = row("pnlProduct", QStringLiteral("Product:"), cmbProduct, btnProduct, "btnProduct",
                     QStringLiteral("Edit your products"), 156);
    auto *choices = new QVBoxLayout;
    choices->setSpacing(0);
    choices->addWidget(pnlProfile);
    choices->addWidget(pnlProduct);
    auto *top = new QHBoxLayout;
    top->addWidget(lblHeading, 1);
    top->addLayout(choices);

    // ---- left: the example message ----
    pnlExampleMessage = new QWidget(this);
    pnlExampleMessage->setObjectName(QStringLiteral("pnlExampleMessage"));
    lblExampleMessage =
        BoldLabel(QStringLiteral(" Paste or type an example message from a customer:"), "lblExampleMessage", this);
    imgCollapse = ImageButton(QStyle::SP_ArrowLeft, "imgCollapse", QStringLiteral("Hide the Example Message editor"), this);
    imgExpand = ImageButton(QStyle::SP_ArrowRight, "imgExpand", QStringLiteral("Edit the message that is being previewed"), this);
    ExampleMsgRecipients = new RecipientsFrame(pnlExampleMessage);
    ExampleMsgRecipients->setObjectName(QStringLiteral("ExampleMsgRecipients"));
    ExampleMsgEditor = new MessageEditorFrame(pnlExampleMessage);
    ExampleMsgEditor->setObjectName(QStringLiteral("ExampleMsgEditor"));
    auto *exampleHead = new QHBoxLayout;
    exampleHead->addWidget(lblExampleMessage, 1);
    exampleHead->addWidget(imgCollapse);
    auto *example = new QVBoxLayout(pnlExampleMessage);
    example->setContentsMargins(2, 2, 2, 2);
    example->addLayout(exampleHead);
    example->addWidget(imgExpand, 0, Qt::AlignTop | Qt::AlignHCenter);
    example->addWidget(ExampleMsgRecipients);
    example->addWidget(ExampleMsgEditor, 1);

    // ---- right: the preview ----
    pnlPreviewMessage = new QWidget(this);
    pnlPreviewMessage->setObjectName(QStringLiteral("pnlPreviewMessage"));
    lblPreviewMessage = BoldLabel(QStringLiteral(" Preview of the text that Vandor Relay will use:"),
                                  "lblPreviewMessage", pnlPreviewMessage);
    PreviewMsgRecipients = new RecipientsFrame(pnlPreviewMessage);
    PreviewMsgRecipients->setObjectName(QStringLiteral("PreviewMsgRecipients"));
    PreviewMsgEditor = new MessageEditorFrame(pnlPreviewMessage);
    PreviewMsgEditor->setObjectName(QStringLiteral("PreviewMsgEditor"));
    auto *preview = new QVBoxLayout(pnlPreviewMessage);
    preview->setContentsMargins(2, 2, 2, 2);
    preview->addWidget(lblPreviewMessage);
    preview->addWidget(PreviewMsgRecipients);
    preview->addWidget(PreviewMsgEditor, 1);

    splPreview = new QSplitter(Qt::Horizontal, this);
    splPreview->setObjectName(QStringLiteral("splPreview"));
    splPreview->addWidget(pnlExampleMessage);
    splPreview->addWidget(pnlPreviewMessage);
    splPreview->setChildrenCollapsible(false);
    splPreview->setStretchFactor(1, 1);

    btnClose = new GlyphButton(GlyphButton::bkClose, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splPreview, 1);
    layout->addLayout(bottom);

    // ---- timer and menus ----
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(333);
    tmrUpdate->setSingleShot(true);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { UpdatePreview(); });

    popEdit = new QMenu(this);
    popEdit->setObjectName(QStringLiteral("popEdit"));
    auto item = [this](QMenu *menu, const QString &caption, const char *name, const QString &hint = QString()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    tbiEditProfile = item(popEdit, QStringLiteral("Edit Profile..."), "tbiEditProfile");
    tbiNewProfile = item(popEdit, QStringLiteral("New Profile..."), "tbiNewProfile");
    popEdit->addSeparator()->setObjectName(QStringLiteral("tbiEditSep"));
    tbiEditProduct = item(popEdit, QStringLiteral("Edit Product..."), "tbiEditProduct");
    tbiNewProduct = item(popEdit, QStringLiteral("New Product..."), "tbiNewProduct");
    connect(tbiNewProfile, &QAction::triggered, this, [this] {
        if (CreateProfile() >= 0)
            FillProfileList();
    });
    connect(tbiEditProfile, &QAction::triggered, this, [this] {
        const int index = SelectedProfile();
        if (index > 0 && EditProfile(index))
            FillProfileList();
    });
    connect(tbiNewProduct, &QAction::triggered, this, [this] {
        if (CreateProduct() >= 0)
            FillProductList();
    });
    connect(tbiEditProduct, &QAction::triggered, this, [this] {
        const int index = GetProductIndex(cmbProduct->Text().section(QLatin1Char(','), 0, 0));
        if (index > 0 && EditProduct(index))
            FillProductList();
    });
    connect(btnProfile, &QToolButton::clicked, this, [this] { ShowEditMenu(true, btnProfile); });
    connect(btnProduct, &QToolButton::clicked, this, [this] { ShowEditMenu(false, btnProduct); });

    popOriginalMessage = new QMenu(this);
    popOriginalMessage->setObjectName(QStringLiteral("popOriginalMessage"));
    tbiOpenMessage = item(popOriginalMessage, QStringLiteral("Open Message..."), "tbiOpenMessage",
                          QStringLiteral("Open an HTML, text or message file"));
    tbiSaveMessage = item(popOriginalMessage, QStringLiteral("Save Message..."), "tbiSaveMessage");
    popOriginalMessage->addSeparator();
    tbiPaste = item(popOriginalMessage, QStringLiteral("Paste"), "tbiPaste",
                    QStringLiteral("Pastes the contents of the clipboard"));
    popOriginalMessage->addSeparator();
    tbiAttach = item(popOriginalMessage, QStringLiteral("Attach..."), "tbiAttach",
                     QStringLiteral("Attach a file to this message"));
    connect(tbiOpenMessage, &QAction::triggered, this, [this] { OpenMessage(); });
    connect(tbiSaveMessage, &QAction::triggered, this, [this] { SaveMessage(); });
    connect(tbiPaste, &QAction::triggered, this, [this] { ExampleMsgEditor->Paste(true); });
    connect(tbiAttach, &QAction::triggered, this, [this] { ExampleMsgEditor->Attachments->BrowseForAttachments(); });

    // ---- the example editor: editable, every change counts ----
    const QString blocked = Options().GetBlockedAttachmentExtensions();
    ExampleMsgEditor->Attachments->Setup(blocked, false, true, [this] { MarkChange(); });
    ExampleMsgEditor->Attachments->SetAttachmentsEnabled(true);
    ExampleMsgEditor->InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true,
                                           [this](MessageEditorFrame *, QString &plain, QStringList &files,
                                                  QString &html) { PersonalizeQuickText(plain, files, html); });
    ExampleMsgEditor->SetEditingToolbarVisible(false);
    ExampleMsgEditor->SetOptionItems(0);
    ExampleMsgEditor->SetFileButton(true, [this] {
        popOriginalMessage->popup(
            ExampleMsgEditor->btnFile->mapToGlobal(QPoint(0, ExampleMsgEditor->btnFile->height())));
    });
    connect(ExampleMsgRecipients->edtFrom, &QComboBox::editTextChanged, this, [this] { MarkChange(); });
    for (QLineEdit *edit : {ExampleMsgRecipients->edtTo, ExampleMsgRecipients->edtCC, ExampleMsgRecipients->edtBCC,
                            ExampleMsgRecipients->edtSubject})
        connect(edit, &QLineEdit::textChanged, this, [this] { MarkChange(); });
    connect(ExampleMsgEditor->HTMLEditor, &HtmlEditor::OnChange, this, [this] { MarkChange(); });
    connect(ExampleMsgEditor->TextEditor, &QTextEdit::textChanged, this, [this] { MarkChange(); });
    connect(ExampleMsgEditor, &MessageEditorFrame::OnFormatChange, this, [this] { MarkChange(); });

    // ---- the preview: read-only ----
    // Each list shows while it holds files.
    PreviewMsgEditor->Attachments->Setup(blocked, true, true, {});
    PreviewMsgEditor->Attachments->SetAttachmentsEnabled(true);
    PreviewMsgEditor->InitializeReadOnly({});
    PreviewMsgEditor->SetDetectURLs(true);
    // The reply shows in the font it is written and sent in.
    const ReplyFont font = ReplyDefaultFont();
    PreviewMsgEditor->HTMLEditor->SetDefaultFont(font.family, font.points);

    connect(cmbProfile, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!pnlProfile->isHidden())
            RestartTimer();
    });
    connect(cmbProduct, &CheckedComboBox::CheckedChanged, this, [this] {
        if (!pnlProduct->isHidden())
            RestartTimer();
    });
    imgCollapse->installEventFilter(this);
    imgExpand->installEventFilter(this);
    ExpandExample(false);
}

PreviewDialog::~PreviewDialog()
{
    Log(Routine("FormDestroy"), QStringLiteral("Destroy dlgSendMessage"));
}

void PreviewDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    for (RecipientsFrame *frame : {ExampleMsgRecipients, PreviewMsgRecipients}) {
        frame->SetFromVisible(true);
        frame->SetBccVisible(false);
    }
}

bool PreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == imgCollapse) {
            ExpandExample(false);
            return true;
        }
        if (watched == imgExpand) {
            ExpandExample(true);
            return true;
        }
    }
    return DialogBase::eventFilter(watched, event);
}

void PreviewDialog::ExpandExample(bool expand)
{
    if (expand == m_expanded)
        return;
    m_expanded = expand;
    ExampleMsgEditor->setVisible(expand);
    ExampleMsgRecipients->setVisible(expand);
    lblExampleMessage->setVisible(expand);
    imgCollapse->setVisible(expand);
    imgExpand->setVisible(!expand);
    if (expand) {
        pnlExampleMessage->setMinimumWidth(0);
        pnlExampleMessage->setMaximumWidth(QWIDGETSIZE_MAX);
        splPreview->setSizes({width() / 2, width() - width() / 2});
    } else {
        const int narrow = imgCollapse->sizeHint().width() + 2 * 4;
        pnlExampleMessage->setFixedWidth(narrow);
        const int total = qMax(splPreview->width(), width());
        splPreview->setSizes({narrow, total - narrow});
    }
}

int PreviewDialog::SelectedProfile() const
{
    return cmbProfile->ChosenProfile(!pnlProfile->isHidden());
}

void PreviewDialog::FillProfileList()
{
    if (!pnlProfile->isHidden())
        cmbProfile->Fill();
}

void PreviewDialog::FillProductList()
{
    if (pnlProduct->isHidden())
        return;
    FillProductChooser(cmbProduct, Options().GuessProductsEnabled() ? cmbProduct->Text() : QString());
}

void PreviewDialog::ShowEditMenu(bool profiles, QToolButton *button)
{
    tbiEditProfile->setVisible(profiles);
    tbiNewProfile->setVisible(profiles);
    tbiEditProduct->setVisible(!profiles);
    tbiNewProduct->setVisible(!profiles);
    for (QAction *a : popEdit->actions())
        if (a->isSeparator())
            a->setVisible(false);
    popEdit->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void PreviewDialog::Open(const PreviewContext &context)
{
    const QString heading = PreviewHeading(context.Kind);
    lblHeading->setText(heading);
    setWindowTitle(heading);
    pnlProfile->setVisible(Options().HasMultipleProfiles() && context.Kind != PreviewKind::Signature);
    pnlProduct->setVisible(Options().GuessProductsEnabled());
    FillProfileList();
    if (!pnlProfile->isHidden()) {
        const QSignalBlocker block(cmbProfile);
        const int at = cmbProfile->findText(QString::number(Options().GetDefaultProfileIndex()));
        if (at >= 0)
            cmbProfile->setCurrentIndex(at);
    }
    FillProductList();
    m_context = context;
    if (m_context.Kind == PreviewKind::Response)
        m_context.Text = AddStandardFieldsIfEnabled(m_context.Text, m_context.HTML);
    BuildExampleMessage();
    m_ready = true;
    m_productsDirty = true;
    RestartTimer();
}

namespace {
// The profile the fields take: the signature's own values, or the chosen profile.
ProfileRecord PreviewProfile(const PreviewContext &context, int profileIndex, QStringList &customFields)
{
    ProfileRecord profile;
    customFields.clear();
    if (context.Kind == PreviewKind::Signature) {
        SetProfileRecord(context.Sender, context.Company, context.WebSite, QString(), QString(), false, profile);
    } else {
        QString name, description;
        LoadProfile(profileIndex, name, description, &customFields, profile);
    }
    return profile;
}
} // namespace

void PreviewDialog::BuildExampleMessage()
{
    QStringList customFields;
    const ProfileRecord profile = PreviewProfile(m_context, SelectedProfile(), customFields);
    QString product;
    const QStringList &products = Options().lbxProducts;
    if (!products.isEmpty())
        product = GetProductName(products.at(int(QRandomGenerator::global()->bounded(products.size()))).toInt());
    const QStringList &phrases = PreviewPhrases();
    const QString phrase = phrases.at(int(QRandomGenerator::global()->bounded(phrases.size())));
    const PreviewExample example = BuildPreviewExample(m_context, profile, product, phrase);

    ExampleMsgRecipients->SetSenderAddress(example.Sender);
    ExampleMsgRecipients->SetTo(example.To);
    ExampleMsgRecipients->SetCc(QString());
    ExampleMsgRecipients->SetSubject(example.Subject);
    if (example.WebForm) {
        ExampleMsgEditor->SetPlainTextBody(example.Body);
        return;
    }
    ExampleMsgEditor->SetLiveSpelling(false);
    if (m_context.HTML)
        ExampleMsgEditor->SetHTMLBody(TextToHtml(example.Body, false, QString(), 0));
    else
        ExampleMsgEditor->SetPlainTextBody(example.Body);
}

QString PreviewDialog::ExamplePlainBody()
{
    // While the example side is collapsed its HTML editor holds the body
    // without a document; the text is then taken from the body itself.
    if (ExampleMsgEditor->HTMLMode() && !ExampleMsgEditor->IsHTMLEditorReady())
        return HtmlToText(ExampleMsgEditor->GetMessageBody(false));
    return ExampleMsgEditor->GetPlainTextBody();
}

void PreviewDialog::MarkChange()
{
    m_productsDirty = true;
    RestartTimer();
}

void PreviewDialog::RestartTimer()
{
    tmrUpdate->stop();
    if (m_ready)
        tmrUpdate->start();
}

QString PreviewDialog::FillText(const QString &text, bool html, QStringList *files)
{
    QStringList customFields;
    PersonalizeInputs in;
    in.HTML = html;
    in.Profile = PreviewProfile(m_context, SelectedProfile(), customFields);
    in.ProfileCustomFields = &customFields;
    in.MessageDateText = DateTimeToStr(Now() - 1);
    const QStringList to = ExampleMsgRecipients->GetToList();
    const QStringList cc = ExampleMsgRecipients->GetCcList();
    in.ToList = &to;
    in.CCList = &cc;
    in.Sender = m_personalizationSender;
    Log(Routine("GetMessageBody"), QStringLiteral("Commence"));
    QString body = ExampleMsgEditor->GetMessageBody(true);
    Log(Routine("GetMessageBody"), QStringLiteral("End, result=") + body);
    const bool exampleHTML = ExampleMsgEditor->HTMLMode();
    if (exampleHTML)
        body = CompleteHtmlDocument(body, false, QString(), false, true);
    in.Message = MakeOutgoingMessage(ExampleMsgRecipients->GetSubject(), body, ExamplePlainBody(),
                              exampleHTML, ExampleMsgEditor->CharSetOverride(), false);
    const QStringList attachments = ExampleMsgEditor->Attachments->GetAttachments();
    in.AttachmentList = &attachments;
    in.WebFormDelimiter = m_context.Delimiter;
    QStringList products;
    if (Options().GuessProductsEnabled()) {
        QString joined;
        ProductNamesToIndexes(cmbProduct->Text(), QStringLiteral(","), QStringLiteral("/"), joined, &products);
        in.Products = &products;
    }
    in.ContactIndex = -1;
    in.ShowErrors = false;
    in.StartLeavesNothing = true;
    QString out;
    PersonalizeText(text, in, files, out);
    return out;
}

void PreviewDialog::PersonalizeQuickText(QString &plain, QStringList &files, QString &html)
{
    QStringList collected;
    if (!plain.isEmpty())
        plain = FillText(plain, false, &collected);
    if (!html.isEmpty())
        html = FillText(html, true, &collected);
    for (QString &file : files)
        file = FillText(file, false, &collected);
    files.append(collected);
}

void PreviewDialog::UpdatePreview()
{
    tmrUpdate->stop();
    if (!m_ready)
        return;
    // While the example's HTML editor loads a document it has no body to
    // give: the update waits for the next pause.
    if (ExampleMsgEditor->HTMLMode() && ExampleMsgEditor->isVisible() && !ExampleMsgEditor->IsHTMLEditorReady()) {
        RestartTimer();
        return;
    }
    const QString examplePlain = ExamplePlainBody();
    // 1. The products the example names, unless the user chose them since.
    if (m_productsDirty) {
        m_productsDirty = false;
        const QString detected =
            Options().GuessProductsEnabled()
                ? DetectProducts(ExampleMsgRecipients->GetSubject() + CRLF + examplePlain)
                : QString();
        const QSignalBlocker block(cmbProduct);
        cmbProduct->CheckNames(detected);
    }
    // 2.-6. Recipients: the reply goes where the text says, from the profile.
    PreviewMsgEditor->Attachments->Clear();
    PreviewMsgRecipients->setVisible(m_context.Kind == PreviewKind::Response);
    PreviewMsgRecipients->ClearRecipients();
    const PreviewRecipient recipient =
        PreviewReplyRecipient(m_context, examplePlain, ExampleMsgRecipients->GetSenderAddress());
    if (recipient.SetTo)
        PreviewMsgRecipients->SetTo(recipient.To);
    if (recipient.ToExampleSender && Options().chkIncludeToRecips)
        PreviewMsgRecipients->AddRecipients(RecipientsFrame::rkTo, ExampleMsgRecipients->GetToList(), true);
    m_personalizationSender = SmtpAddress{recipient.Name, recipient.Address};
    if (Options().chkIncludeCcRecips)
        PreviewMsgRecipients->AddRecipients(RecipientsFrame::rkCc, ExampleMsgRecipients->GetCcList(), true);
    QStringList customFields;
    PreviewMsgRecipients->SetSenderAddress(PreviewProfile(m_context, SelectedProfile(), customFields).Sender);

    // 7.-9. Subject, body and attachments, filled in.
    QStringList files;
    PreviewMsgRecipients->SetSubject(PreviewSubject(m_context, ExampleMsgRecipients->GetSubject(),
                                                    [&](const QString &text) { return FillText(text, false, &files); }));
    const QString body = FillText(m_context.Text, m_context.HTML, &files);
    if (m_context.HTML)
        PreviewMsgEditor->SetHTMLBody(body);
    else
        PreviewMsgEditor->SetPlainTextBody(body);
    for (const QString &name : std::as_const(m_context.Attachments))
        files.append(FillText(name, false, &files));
    QStringList shown;
    for (const QString &file : std::as_const(files))
        if (!file.trimmed().isEmpty())
            shown << file.trimmed();
    if (!shown.isEmpty())
        PreviewMsgEditor->Attachments->AddFiles(shown);
}

void PreviewDialog::OpenMessage()
{
    const QString file = AskMessageOpenFileName();
    if (file.isEmpty())
        return;
    EditorFileAdapter adapter(*ExampleMsgEditor);
    QString subject = ExampleMsgRecipients->GetSubject();
    QStringList attachments, images;
    if (!OpenMessageFromFile2(file, &subject, adapter, true, attachments, images))
        return;
    if (subject.trimmed().isEmpty() && ExampleMsgEditor->HTMLMode() && ExampleMsgEditor->IsHTMLEditorReady())
        subject = ExampleMsgEditor->HTMLEditor->GetTitle();
    ExampleMsgRecipients->SetSubject(subject);
    if (!attachments.isEmpty())
        ExampleMsgEditor->Attachments->AddFiles(attachments);
    MarkChange();
}

void PreviewDialog::SaveMessage()
{
    const QString file = AskMessageSaveFileNameConfirmed(ExampleMsgEditor->HTMLMode());
    if (file.isEmpty())
        return;
    EditorFileAdapter adapter(*ExampleMsgEditor);
    if (SaveMessageToFile(file, ExampleMsgRecipients->GetSubject(), adapter,
                          ExampleMsgEditor->Attachments->GetAttachments(), adapter.Images))
        ExampleMsgEditor->ResetModified();
}
