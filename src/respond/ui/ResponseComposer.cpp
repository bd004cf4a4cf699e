/*
 * Runs the panel on which a reply is written, from its toolbars and combos to sending, saving and
 * moving on. The text is made by a ReplyComposer, which works on the panel through the View
 * adapter, while the RespondContext supplies the original message and the window around it.
 * UpdateSelection starts a message and leads through RefreshResponses to SetReplyToResponse, or to
 * LoadOutboxMessage for a stored reply; later changes in the combos reach the same steps through a
 * short timer. The chosen response, the last applied one and the editor's Modified flag decide
 * together which response is merged, so code that selects in a combo blocks its signals.
 */
#include "respond/ui/ResponseComposer.h"
#include "platform/ProgramServices.h"
#include "settings/HelpTopics.h"
#include "mail/PendingDelays.h"

#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "exchange/MessageFileEditor.h"
#include "fields/ResponseSuggestion.h"
#include "fields/FieldCatalogue.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "fields/ui/SelectFieldDialog.h"
#include "htmledit/ui/HtmlEditor.h"
#include "mail/ui/PendingMessageDialog.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "respond/ImageSources.h"
#include "respond/RecipientLists.h"
#include "respond/ReplyMerge.h"
#include "respond/ResponseComposerHost.h"
#include "respond/RespondHostRegister.h"
#include "respond/ui/CharsetMenu.h"
#include "respond/ui/EditorFileAdapter.h"
#include "respond/ui/EditorToolbarDock.h"
#include "respond/ui/CheckedComboBox.h"
#include "respond/ui/ProfileCombo.h"
#include "respond/ui/QuickForwardMenu.h"
#include "respond/ui/RespondContext.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/RecipientsFrame.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "shell/MessageCommands.h"
#include "shared/ui/UrlTextEdit.h"
#include "shared/ui/PriorityToolBar.h"
#include "settings/SettingsFile.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCoreApplication>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include "shared/ui/ControlRoutines.h"

namespace {
// Recognised by comparing the whole item text, in painting, in GetResponseIndex and when
// RefreshResponses makes the row unselectable. The separator item in the list therefore has to
// carry exactly this text.
const QString Separator = QStringLiteral("-----");
// The value under the registry's toolbar key that keeps this panel's toolbars.
const QString ToolbarPositionsName = QStringLiteral("Sending");

// The glyph of the shared image list.
QIcon Glyph(int index) { return ImageRegistry::Icon(ImageList::Grid, index); }

// Response items: two lines (caption, description) with the glyph; the
// separator shows a rule and "All Responses:".
class ResponseItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height is fixed to suit paint: of 52 pixels, 4 are margin above and 4 below, and of
        // the 44 left the caption line takes 18 and the wrapped description 26.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 52);
    }
    // An item's text is one encoded string that holds index, caption, description and glyph. It is
    // decoded on each paint, so a text replaced by ReselectEditedResponse shows up without further
    // work.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Pen and font are changed below and the painter is shared with the rows painted after
        // this one, so each way out of the method needs its restore, the early return for the
        // separator included.
        p->save();
        const QString item = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        // Tested before decoding, because the separator is no encoded response. The rule is drawn
        // 10 pixels below the top and the heading starts at 14, just beneath it.
        if (item == Separator) {
            p->fillRect(r, option.palette.base());
            p->setPen(option.palette.mid().color());
            p->drawLine(r.left() + 22, r.top() + 10, r.right() - 22, r.top() + 10);
            QFont bold = option.font;
            bold.setBold(true);
            p->setFont(bold);
            p->setPen(option.palette.text().color());
            p->drawText(r.adjusted(6, 14, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("All Responses:"));
            p->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        // These values hold for whatever the decoder leaves unset; an index of -1 means that the
        // row stands for no response.
        int responseIndex = -1, image = 30;
        QString caption, description;
        DecodeRecentResponseItem(item, responseIndex, caption, description, image);
        // RefreshResponses stores the index of the default response with each row it adds, under
        // Qt::UserRole + 1. A row whose own index is 7 is marked when that value is 7 too. The
        // test for >= 0 keeps a row without a response from matching the -1 that stands for "no
        // default".
        if (theDataModule && responseIndex >= 0 && responseIndex == index.data(Qt::UserRole + 1).toInt())
            caption += QStringLiteral(" (Default)");
        Glyph(image).paint(p, QRect(r.left() + 4, r.top() + 6, 16, 16));
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QRect text = r.adjusted(26, 4, -4, -4);
        p->drawText(QRect(text.left(), text.top(), text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(caption, Qt::ElideRight, text.width()));
        p->setFont(option.font);
        // The dimmed colour is meant for the normal background. On a selected row the highlighted
        // text colour set for the caption stays in force, so that the description can be read
        // there as well.
        if (!selected)
            p->setPen(option.palette.placeholderText().color());
        p->drawText(QRect(text.left(), text.top() + 18, text.width(), text.height() - 18),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description);
        p->restore();
    }
};

// The closed response combo shows the caption of the chosen item.
class ResponseCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The combo's current text is the encoded item, which the normal painting would show as it is.
    // It is decoded here, and the frame is drawn with the caption alone; with nothing chosen, or
    // on the separator, both caption and icon stay empty.
    void paintEvent(QPaintEvent *) override
    {
        int index = -1, image = 30;
        QString caption, description;
        DecodeRecentResponseItem(currentText(), index, caption, description, image);
        const bool item = currentIndex() >= 0 && currentText() != Separator;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        PaintClosedCombo(this, option, item ? caption : QString(), item ? Glyph(image) : QIcon());
    }
};

} // namespace

// ---- the composer's view of the panel ----------------------------------------------------------

class ResponseComposer::View : public ComposerView {
public:
    // The panel makes its view before its recipients and editor frames, so nothing may be called
    // through the view until the constructor has created both. The panel owns the view, which
    // keeps no state of its own beyond this reference.
    explicit View(ResponseComposer &panel) : p(panel) {}
    ResponseComposer &p;
    // The context comes from outside and is used without a test, so it must not be null and must
    // stay alive as long as the panel is in use.
    RespondContext &c() const { return *p.m_context; }

    // The panel itself tells two modes apart from the rest: 0, where there is no original to
    // forward, archive or make pending, and 3, where the current message is the one in the Outbox.
    int Mode() const override { return c().Mode(); }
    Table *SourceTable() const override { return c().SourceTable(); }
    qint64 MessageIndex() const override { return c().MessageIndex(); }
    qint64 OutboxIndex() const override { return c().OutboxIndex(); }
    bool HasOriginal() const override { return c().HasOriginalMessage(); }
    OutgoingMessage Original() const override { return c().GetOriginalMessage(); }
    SmtpAddress OriginalSender() const override { return c().GetOriginalSenderAddress(); }
    bool CheckSpelling() override
    {
        // Checks the same subject and the same range of the body as the Spelling command of the
        // toolbar; the two calls differ in the last argument.
        return p.Editor->CheckSpelling(p.RecipientsPanel->edtSubject, p.SpellCheckStart(), false);
    }
    QStringList OriginalTo() const override { return c().GetOriginalToList(); }
    QStringList OriginalCc() const override { return c().GetOriginalCcList(); }
    QStringList OriginalAttachments() const override { return c().GetOriginalAttachments(); }
    double OriginalDate() const override { return c().GetOriginalDate(); }
    qint64 OriginalInternalMessageID() const override { return c().GetOriginalInternalMessageID(); }
    int OriginalFlag() const override { return c().GetOriginalFlag(); }
    QString OriginalHeader() const override { return c().GetOriginalHeader(); }
    BayesTokenDocument &BayesDocument() override { return c().BayesDocument(); }
    void MessageProcessedMoveToNext(bool advance) override { c().MessageProcessedMoveToNext(advance); }

    int ProfileIndex() const override { return p.GetProfileIndex(); }
    QStringList ProductIndexes() const override { return p.GetProductIndexList(); }
    bool ProductsUsed() const override { return p.ProductsUsed(); }

    bool EditorHTML() const override { return p.Editor->HTMLMode(); }
    void SetEditorHTML(bool html) override { p.Editor->SetHTMLMode(html); }
    bool EditorModified() const override { return p.Editor->Modified; }
    void SetEditorModified(bool modified) override
    {
        if (modified)
            p.Editor->SetModified(true);
        else
            p.Editor->ResetModified();
    }
    // Reads the plain text widget directly, whatever format the editor is in. EditorPlainBody goes
    // through the editor frame instead, so the two need not agree in HTML mode.
    QString EditorPlainText() const override { return p.Editor->TextEditor->toPlainText(); }
    bool EditorHasBody() override { return p.Editor->HasBody(); }
    QString EditorBody() override { return p.Editor->GetMessageBody(false); }
    QString EditorPlainBody() override { return p.Editor->GetPlainTextBody(); }
    QString EditorCharSet() const override { return p.Editor->CharSetOverride(); }
    QString EditorBasePath() override { return p.Editor->GetHTMLBasePath(); }
    // The body is set first, so that the base path asked for next is the one in force with it. The
    // image sources are then listed against that path into the composer's EmbeddedImages, and last
    // the status text is worked out from the same HTML. LoadOutboxMessage uses this method too, to
    // get all three steps.
    void SetHTMLBody(const QString &html) override
    {
        p.Editor->SetHTMLBody(html);
        QString base = p.Editor->GetHTMLBasePath();
        ListImageSources(html, base, p.m_composer->EmbeddedImages, ImageBrowser(), false, true);
        p.UpdateAttachmentStatusText(html);
    }
    void SetPlainBody(const QString &text) override { p.Editor->SetPlainTextBody(text); }
    void PlaceCursorAtStartMarker() override { p.Editor->PlaceCursorAtStartMarker(); }

    QString Subject() const override { return p.RecipientsPanel->GetSubject(); }
    void SetSubject(const QString &text) override { p.RecipientsPanel->SetSubject(text); }
    QString ToText() const override { return p.RecipientsPanel->edtTo->text(); }
    void SetToText(const QString &text) override { p.RecipientsPanel->SetTo(text); }
    void AddRecipients(int kind, const QStringList &addresses, bool skipIgnored) override
    {
        p.RecipientsPanel->AddRecipients(kind, addresses, skipIgnored);
    }
    SmtpAddress SenderAddress() const override { return p.RecipientsPanel->GetSenderAddress(); }
    void SetSenderAddress(const SmtpAddress &address) override { p.RecipientsPanel->SetSenderAddress(address); }
    bool ValidateRecipients(QStringList &to, QStringList &cc, QStringList &bcc) override
    {
        return ValidateRecipientFields(p.RecipientsPanel->edtTo->text(), p.RecipientsPanel->edtCC->text(),
                                       p.RecipientsPanel->edtBCC->text(), to, cc, bcc);
    }
    bool Urgent() const override { return p.tbiUrgent->isChecked(); }

    QStringList Attachments() const override { return p.Editor->Attachments->GetAttachments(); }
    void ClearAttachments() override { p.Editor->Attachments->Clear(); }
    void AddAttachments(const QStringList &files) override
    {
        if (!files.isEmpty())
            p.Editor->Attachments->AddFiles(files);
    }
    void UpdateSendingItems() override { p.UpdateSendingItems(); }
};

// What the editor frame asks of the respond window, answered by the panel.
class ResponseComposer::Host : public ResponseComposerHost {
public:
    // While the panel shows, this object may stand in the application's respond host register as a
    // plain pointer. It therefore has to be withdrawn there, by hideEvent or the destructor,
    // before it goes.
    explicit Host(ResponseComposer &panel) : p(panel) {}
    ResponseComposer &p;
    QStringList &EmbeddedImages() override { return p.m_composer->EmbeddedImages; }
    void UpdateAttachmentStatusText(const QString &html) override { p.UpdateAttachmentStatusText(html); }
    void LoadHTMLFromFile(const QString &fileName) override { p.LoadHTMLFromFile(fileName); }
    void UpdateEditCommands() override { p.Editor->UpdateEditCommands(); }
};

// The folder receives the image files of an HTML reply loaded from the Outbox. It is reset when
// the panel is made, removed before each such load and removed again when the panel is destroyed.
struct ResponseComposer::TTempFolder {
    TempAttachmentFolder Folder;
};


// ---- construction ---------------------------------------------------------------------------------

ResponseComposer::ResponseComposer(RespondContext *context, QWidget *parent)
    : QWidget(parent), m_context(context), m_tempFolder(std::make_unique<TTempFolder>())
{
    Log(Routine("FormCreate"), QStringLiteral("Create dlgSendMessage"));
    setObjectName(QStringLiteral("rfmResponsePanel"));
    setWindowTitle(QStringLiteral("Message"));
    // The composer takes a reference to the view, so the view comes first. At this point the panel
    // has no frames yet, and the view's methods must wait until they exist.
    m_view = std::make_unique<View>(*this);
    m_host = std::make_unique<Host>(*this);
    m_composer = std::make_unique<ReplyComposer>(*m_view);
    ResetTempAttachmentFolder(m_tempFolder->Folder);

    RecipientsPanel = new RecipientsFrame(this);
    RecipientsPanel->setObjectName(QStringLiteral("RecipientsPanel"));
    Editor = new MessageEditorFrame(this);
    Editor->setObjectName(QStringLiteral("Editor"));

    // The order counts on both sides. BuildToolbar hands Editor to the image items, so the frames
    // must be there already; the layout needs the dock and the three rows, and
    // InitializeForEditing further down needs the cut, copy, undo and image actions made here.
    BuildToolbar();
    BuildRows();
    BuildEditMenu();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(dckTop);
    layout->addWidget(pnlProfile);
    layout->addWidget(pnlProduct);
    layout->addWidget(pnlResponse);
    layout->addWidget(RecipientsPanel);
    // The editor is the one widget with a stretch factor, so it takes up the height that the dock,
    // the rows and the recipients leave.
    layout->addWidget(Editor, 1);

    // The editor's formatting toolbar joins the panel's, on a row of its own
    // until the user arranges them otherwise.
    Editor->tbrEditing->setAllowedAreas(Qt::TopToolBarArea);
    DockEditingToolbar(dckTop, Editor, ToolbarPositionsName);

    // Hiding a row also switches it off. The change handlers of the profile and product combos
    // return at once while their row is hidden, and GetProfileIndex tells the combo whether its
    // row is in use.
    pnlProfile->setVisible(Options().HasMultipleProfiles());
    pnlProduct->setVisible(Options().GuessProductsEnabled());
    FillProfileCombo();
    FillProductCombo();

    // The reply's files are listed whenever it carries any, so that the user
    // sees and can remove each before sending; an empty list takes no room.
    Editor->Attachments->Setup(Options().GetBlockedAttachmentExtensions(), false, true,
                               [this] { UpdateAttachmentStatusText(); });
    Editor->Attachments->SetAttachmentsEnabled(true);
    Editor->InitializeForEditing(tbiCut, tbiCopy, tbiPaste, tbiUndo, tbiRedo, tbiInsertImage, tbiLink, true,
                                 [this](MessageEditorFrame *, QString &plain, QStringList &files, QString &html) {
                                     // Both forms of the text are merged into this one list of
                                     // files, which is handed on once at the end. An empty form is
                                     // skipped, so a call with plain text alone leaves the HTML
                                     // empty.
                                     QStringList collected;
                                     if (!plain.isEmpty())
                                         plain = m_composer->PersonalizeText(plain, false, false, &collected);
                                     if (!html.isEmpty())
                                         html = m_composer->PersonalizeText(html, true, false, &collected);
                                     files.append(collected);
                                 });
    // The reply's own names are no spelling errors, and AutoText words typed
    // become their text.
    Editor->OnWordCheck = [this](MessageEditorFrame *, const QString &word, int &checkType, QString &replacement) {
        // The check type goes both ways: the value the editor passes in is given to the composer,
        // and the composer's answer replaces it. A replacement text comes back through the
        // reference.
        checkType = WordCheck(word, checkType, replacement);
    };
    Editor->SetSubjectEdit(RecipientsPanel->edtSubject);
    Editor->SetSaveAsHandlers([this] { NewResponseClick(); }, [this] { NewQuickText(false); },
                              [this] { NewQuickText(true); },
                              [this] {
                                  QString name = Editor->GetSelectedText();
                                  // A product name is a single line. A selection that spans
                                  // several lines is dropped, and the new product is started with
                                  // an empty name instead.
                                  if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
                                      name.clear();
                                  // An index above 0 means that a product was created.
                                  // AfterProductEdit then ticks it in addition to the products
                                  // chosen before.
                                  const int index = CreateProduct(name);
                                  if (index > 0)
                                      AfterProductEdit(GetProductName(index));
                              });
    connect(Editor, &MessageEditorFrame::OnFormatChange, this, [this](MessageEditorFrame *, bool userChange) { ChangeHTMLMode(userChange); });
    Editor->lblStatus->installEventFilter(this);
    // The viewport is watched and not the text edit itself, because a scroll area receives its
    // mouse events there. Both filters end up in eventFilter, which tells the two objects apart.
    Editor->TextEditor->viewport()->installEventFilter(this);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    // Each change in a combo restarts the timer, so stepping through five responses with the arrow
    // keys leads to one merge, a third of a second after the last step, and not to five.
    tmrUpdate->setInterval(333);
    tmrUpdate->setSingleShot(true);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { tmrUpdateTimer(); });

    connect(RecipientsPanel->edtSubject, &QLineEdit::textChanged, this, [this] { UpdateHeading(); });
    // A corrected address or subject is as much the user's work as the body:
    // closing, deleting or choosing another response asks before it goes.
    connect(RecipientsPanel, &RecipientsFrame::UserEdited, this, [this] { Editor->SetModified(true); });
    // The flag is asked at the moment of a drop and not copied here, so that showEvent, CanClose
    // and DropFiles can switch dropping on and off later.
    AcceptFileDrops(
        this, [this] { return m_acceptDrops; }, [this](const QStringList &files) { DropFiles(files); });
}

ResponseComposer::~ResponseComposer()
{
    Log(Routine("FormDestroy"), QStringLiteral("Destroy dlgSendMessage"));
    // The toolbars are child widgets, which Qt deletes after this body has run, so their layout
    // has to be read now.
    SaveToolbarLayout();
    // Covers a panel that is destroyed without having been hidden first, since the register would
    // otherwise keep a pointer to a host that is gone. The comparison leaves the entry alone when
    // it belongs to another panel.
    if (m_hostRegistered && Services().respondHostRegister->Showing() == m_host.get())
        Services().respondHostRegister->SetShowing(nullptr);
    RemoveTempAttachmentFolder(m_tempFolder->Folder);
}

void ResponseComposer::BuildToolbar()
{
    // The top dock holds the toolbars in rows; the user may move them within
    // it (not elsewhere, and not out of the window).
    dckTop = NewToolbarDock(this);
    // The fixed vertical policy holds the dock to the height its toolbar rows ask for, and the
    // editor below gets the rest.
    dckTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tbrSending = NewSendingToolbar(dckTop, Qt::ToolButtonTextBesideIcon);
    tbrSending->setAllowedAreas(Qt::TopToolBarArea);

    // Creates an action with its caption, object name and, unless the image is -1, its icon. The
    // action belongs to the panel but is not placed anywhere yet: each caller still adds it to a
    // toolbar or menu.
    auto add = [this](const QString &caption, const char *name, int image = -1) {
        QAction *a = Named(new QAction(caption, this), name);
        if (image >= 0)
            a->setIcon(ImageRegistry::Icon(ImageList::Toolbar, image));
        return a;
    };

    tbiSendMessage = add(QStringLiteral(" &Send   "), "tbiSendMessage", 2);
    tbiSendMessage->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    connect(tbiSendMessage, &QAction::triggered, this, [this] { btnSendClick(); });
    tbrSending->addAction(tbiSendMessage);

    mnuForward = new QMenu(this);
    mnuForward->setObjectName(QStringLiteral("mnuForward"));
    tbitForward = add(QStringLiteral("&Forward"), "tbitForward", 6);
    tbitForward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    tbitForward->setMenu(mnuForward);
    connect(mnuForward, &QMenu::aboutToShow, this, [this] {
        // The menu is built anew each time it opens. Without clearing it first, the items of the
        // last opening would stay and be listed twice.
        mnuForward->clear();
        BuildQuickForwardMenu(mnuForward, [this](QAction *item) { ForwardClick(item); }, mnuForward);
    });
    // A click on the button itself comes from no menu item, so a null item is passed on, and
    // ForwardFromMenuItem gets the call just as it does for an item. The Pending button works in
    // the same way.
    connect(tbitForward, &QAction::triggered, this, [this] { ForwardClick(nullptr); });
    tbrSending->addAction(tbitForward);

    mnuPending = new QMenu(this);
    mnuPending->setObjectName(QStringLiteral("mnuPending"));
    tbitPending = add(QStringLiteral("&Pending"), "tbitPending", 7);
    tbitPending->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    tbitPending->setMenu(mnuPending);
    // The leading :: is needed, because inside the class the member list PendingDelayItems hides
    // the function of that name. Each action carries its delay as the status tip and its object
    // name from the item, and is itself passed to PendingClick, which hands it to the routine that
    // moves the message.
    for (const PendingDelayItem &d : ::PendingDelayItems()) {
        QAction *a = add(d.Caption(), d.ObjectName.toLatin1().constData());
        a->setStatusTip(d.Delay);
        connect(a, &QAction::triggered, this, [this, a] { PendingClick(a); });
        mnuPending->addAction(a);
        PendingDelayItems.append(a);
    }
    mnuPending->addSeparator();
    tbitClearPending = add(QStringLiteral("Move to Inbox/Clear Pending Status"), "tbitClearPending");
    connect(tbitClearPending, &QAction::triggered, this, [this] { ClearPendingClick(); });
    mnuPending->addAction(tbitClearPending);
    // Decided on each opening, because the pending state belongs to the original now shown and can
    // change while the panel stays the same.
    connect(mnuPending, &QMenu::aboutToShow, this, [this] { tbitClearPending->setVisible(m_context->IsOriginalPending()); });
    connect(tbitPending, &QAction::triggered, this, [this] { PendingClick(nullptr); });
    tbrSending->addAction(tbitPending);

    tbitArchive = add(QStringLiteral("&Archive"), "tbitArchive", 8);
    tbitArchive->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    connect(tbitArchive, &QAction::triggered, this, [this] { ArchiveClick(); });
    tbrSending->addAction(tbitArchive);

    tbiDelete = add(QStringLiteral("&Delete"), "tbiDelete", 9);
    tbiDelete->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    connect(tbiDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    tbrSending->addAction(tbiDelete);

    tbiPrevious = add(QStringLiteral("Previous Message"), "tbiPrevious");
    tbiPrevious->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(tbiPrevious, &QAction::triggered, this, [this] { PreviousClick(); });
    tbiNext = add(QStringLiteral("Next Message"), "tbiNext");
    tbiNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    connect(tbiNext, &QAction::triggered, this, [this] { NextClick(); });
    tbrSending->addAction(tbiPrevious);
    tbrSending->addAction(tbiNext);
    // Shown by the respond window when it can move between messages.
    tbiPrevious->setVisible(false);
    tbiNext->setVisible(false);
    tbrSending->addSeparator();

    // The File menu.
    tbiEdit = new QMenu(QStringLiteral("File"), this);
    tbiEdit->setObjectName(QStringLiteral("tbiEdit"));
    tbiOpen = add(QStringLiteral("Open Message..."), "tbiOpen");
    connect(tbiOpen, &QAction::triggered, this, [this] { OpenMessageClick(); });
    tbiSave = add(QStringLiteral("Save Message..."), "tbiSave");
    tbiSave->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F12)});
    connect(tbiSave, &QAction::triggered, this, [this] { SaveMessageClick(); });
    tbiPrint = add(QStringLiteral("Print Message..."), "tbiPrint");
    tbiPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(tbiPrint, &QAction::triggered, this, [this] { Editor->PrintMessage(); });
    tbiStationery = add(QStringLiteral("Stationery..."), "tbiStationery");
    tbiStationery->setVisible(false);
    tbiPlainText = add(QStringLiteral("Plain Text"), "tbiPlainText");
    tbiHTML = add(QStringLiteral("HTML (Rich Text)"), "tbiHTML");
    tbiPlainText->setCheckable(true);
    tbiHTML->setCheckable(true);
    // Setting the index from code does not make a combo box emit activated, which it sends for a
    // choice by the user. It is emitted by hand so that the menu item takes the same path as a
    // choice in the format box; index 0 is plain text and 1 is HTML.
    auto chooseFormat = [this](int index) {
        Editor->cmbFormat->setCurrentIndex(index);
        Q_EMIT Editor->cmbFormat->activated(index);
    };
    connect(tbiPlainText, &QAction::triggered, this, [chooseFormat] { chooseFormat(0); });
    connect(tbiHTML, &QAction::triggered, this, [chooseFormat] { chooseFormat(1); });
    tbiEncoding = new QMenu(QStringLiteral("Encoding"), this);
    tbiEncoding->setObjectName(QStringLiteral("tbiEncoding"));
    connect(tbiEncoding, &QMenu::aboutToShow, this, [this] {
        tbiEncoding->clear();
        BuildCharsetMenu(tbiEncoding, Editor->CharSetOverride(), [this](QAction *item) { SetCharSetFromItem(item); },
                         tbiEncoding);
    });
    tbiOptions = add(QStringLiteral("&Options..."), "tbiOptions", 15);
    tbiOptions->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    connect(tbiOptions, &QAction::triggered, this, [this] {
        if (!Options().ShowRespondingOptions())
            return;
        // With the From field hidden the user cannot have picked a sender there, so the default,
        // which the options may just have changed, takes its place. With the field visible the
        // sender shown is kept. The question has to be asked before SetFromVisible below changes
        // the answer.
        if (!RecipientsPanel->IsFromVisible()) {
            SmtpAddress sender;
            GetDefaultSenderAddress(sender);
            RecipientsPanel->SetSenderAddress(sender);
        }
        RecipientsPanel->SetFromVisible(Options().ShowFromField);
        RecipientsPanel->SetBccVisible(Options().ShowBccField);
        m_context->ApplyDockAnimationSpeed();
        // The options dialog may have changed quick texts and the encoding or send method too, so
        // the list is read again and the heading, which depends on the method, is rebuilt.
        m_context->ReloadQuickTexts();
        UpdateHeading();
    });
    tbiEdit->addAction(tbiOpen);
    tbiEdit->addAction(tbiSave);
    tbiEdit->addAction(tbiPrint);
    tbiEdit->addAction(tbiStationery);
    tbiEdit->addSeparator();
    tbiEdit->addAction(tbiPlainText);
    tbiEdit->addAction(tbiHTML);
    tbiEdit->addMenu(tbiEncoding);
    tbiEdit->addSeparator();
    tbiEdit->addAction(tbiOptions);
    connect(tbiEdit, &QMenu::aboutToShow, this, [this] {
        tbiStationery->setVisible(false);
        // A click on a checkable action flips its mark by itself, whatever becomes of the format.
        // Both marks are therefore set from the editor's real mode each time the menu opens.
        tbiPlainText->setChecked(!Editor->HTMLMode());
        tbiHTML->setChecked(Editor->HTMLMode());
    });
    tbiEditItem = tbiEdit->menuAction();
    tbiEditItem->setObjectName(QStringLiteral("tbiEditItem"));
    tbrSending->addAction(tbiEditItem);
    // The button has no command of its own, so a click anywhere on it opens the menu at once. The
    // Fields button further down is set up alike.
    if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(tbiEditItem)))
        button->setPopupMode(QToolButton::InstantPopup);

    // Editing.
    tbiCut = add(QStringLiteral("Cut"), "tbiCut");
    tbiCopy = add(QStringLiteral("Copy"), "tbiCopy");
    tbiPaste = add(QStringLiteral("Paste"), "tbiPaste");
    tbiUndo = add(QStringLiteral("Undo"), "tbiUndo");
    tbiRedo = add(QStringLiteral("Redo"), "tbiRedo");

    // Fields.
    tbiPersonalize = new QMenu(QStringLiteral("Fields"), this);
    tbiPersonalize->setObjectName(QStringLiteral("tbiPersonalize"));
    // The two separators are landmarks as well: BuildFieldsMenu inserts the fields before the
    // first, and keeps both separators, the web form submenu and Other Fields when it throws out
    // the old items.
    tbiSep1 = tbiPersonalize->addSeparator();
    tbiSep1->setObjectName(QStringLiteral("tbiSep1"));
    tbiWebFormFields = new QMenu(QStringLiteral("Web Form Fields"), tbiPersonalize);
    tbiWebFormFields->setObjectName(QStringLiteral("tbiWebFormFields"));
    tbiPersonalize->addMenu(tbiWebFormFields);
    tbiSep2 = tbiPersonalize->addSeparator();
    tbiSep2->setObjectName(QStringLiteral("tbiSep2"));
    tbiOtherFields = add(QStringLiteral("Other Fields..."), "tbiOtherFields");
    tbiPersonalize->addAction(tbiOtherFields);
    connect(tbiPersonalize, &QMenu::aboutToShow, this, [this] { BuildFieldsMenu(); });
    connect(tbiOtherFields, &QAction::triggered, this, [this] {
        // The dialog is also given the web form fields of the present message. A field that is not
        // assigned means that none was selected, and nothing is inserted.
        const PersonalizationField field = ::SelectField(m_composer->WebFormFields, false, this);
        if (!FieldAssigned(field))
            return;
        // The property was set by BuildFieldsMenu as the menu opened. By now the focus has been in
        // the menu and the dialog, so asking the subject box itself could give the wrong answer.
        InsertString(m_composer->PersonalizeText(FieldToToken(field), Editor->HTMLMode(), true, nullptr),
                     tbiPersonalize->property("subjectFocused").toBool());
    });
    QAction *fields = tbiPersonalize->menuAction();
    tbrSending->addAction(fields);
    if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(fields)))
        button->setPopupMode(QToolButton::InstantPopup);

    // Images and links.
    mnuImage = new QMenu(this);
    mnuImage->setObjectName(QStringLiteral("mnuImage"));
    tbiImage = add(QStringLiteral("Insert Image"), "tbiImage");
    tbiImage->setMenu(mnuImage);
    tbiInsertImage = add(QStringLiteral("Insert Image from File"), "tbiInsertImage");
    tbiLinkToImage = add(QStringLiteral("Link to Image on Web"), "tbiLinkToImage");
    tbiImageProps = add(QStringLiteral("Image Properties..."), "tbiImageProps");
    mnuImage->addAction(tbiInsertImage);
    mnuImage->addAction(tbiLinkToImage);
    mnuImage->addAction(tbiImageProps);
    ConnectImageItems(Editor, mnuImage, tbiImage, tbiImageProps, [this] { ImagePropertiesClick(); });
    connect(tbiLinkToImage, &QAction::triggered, this, [this] { LinkToImageClick(); });
    FollowImageFromFile(tbiInsertImage, tbiLinkToImage);
    // The button inserts an image or edits the selected one: HTML only, as
    // the items of its menu.
    FollowImageFromFile(tbiInsertImage, tbiImage);
    tbrSending->addAction(tbiImage);
    tbiLink = add(QStringLiteral("Insert Link"), "tbiLink");
    tbrSending->addAction(tbiLink);
    tbiAttach = add(QStringLiteral("Attach..."), "tbiAttach");
    connect(tbiAttach, &QAction::triggered, this, [this] {
        m_attachmentDialogUsed = true;
        Editor->Attachments->BrowseForAttachments();
    });
    tbrSending->addAction(tbiAttach);
    tbiUrgentSep = tbrSending->addSeparator();
    tbiUrgentSep->setObjectName(QStringLiteral("tbiUrgentSep"));
    tbiUrgent = add(QStringLiteral("Urgent"), "tbiUrgent");
    tbiUrgent->setCheckable(true);
    tbrSending->addAction(tbiUrgent);

    // Spelling.
    tbiSpell = add(QStringLiteral("Spelling"), "tbiSpell");
    mnuSpell = BuildSpellingMenu(this, tbiSpell, tbiLiveSpellCheck, tbiAutoCorrect, tbiSpelling, tbiSpellingOptions);
    connect(mnuSpell, &QMenu::aboutToShow, this, [this] {
        // The marks are read from the options on each opening, because the spelling options dialog
        // and other windows work on the same settings.
        tbiLiveSpellCheck->setChecked(Options().UseLiveSpellChecking);
        tbiAutoCorrect->setChecked(Options().UseLiveAutoCorrect);
    });
    // Subject and body from the start, up to the quoted original.
    auto spellNow = [this] { Editor->CheckSpelling(RecipientsPanel->edtSubject, SpellCheckStart(), true); };
    connect(tbiSpell, &QAction::triggered, this, spellNow);
    connect(tbiSpelling, &QAction::triggered, this, spellNow);
    connect(tbiLiveSpellCheck, &QAction::triggered, this, [this](bool on) {
        // Changing the option does not touch the editor that is already open, so each of these two
        // switches also passes the new state to it directly.
        Options().UseLiveSpellChecking = on;
        Editor->SetLiveSpelling(on);
    });
    connect(tbiAutoCorrect, &QAction::triggered, this, [this](bool on) {
        Options().UseLiveAutoCorrect = on;
        Editor->SetAutoCorrect(on);
    });
    connect(tbiSpellingOptions, &QAction::triggered, this, [this] { ShowSpellingOptions(Editor, this); });
    tbrSending->addAction(tbiSpell);

    tbiHelp = add(QStringLiteral("Help"), "tbiHelp", 16);
    connect(tbiHelp, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopics::RespondWindow); });
    tbrSending->addAction(tbiHelp);

    // A toolbar has a button for an action only once the action has been added, so this loop
    // stands at the end. In this mode the face of the button triggers the action and the arrow
    // beside it opens the menu.
    for (QAction *a : {tbitForward, tbitPending, tbiImage, tbiSpell})
        if (auto *button = qobject_cast<QToolButton *>(tbrSending->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
}

void ResponseComposer::BuildRows()
{
    // Lays out one row from a label, a combo and a "..." button. The fixed label width lines up
    // the three combos, and the stretch factor gives the combo all spare width. The button is
    // created in here and handed back through the reference, since the return value is the row
    // itself.
    auto row = [this](const char *name, const QString &label, QWidget *combo, QPushButton *&button,
                      const char *buttonName) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(4, 1, 4, 1);
        auto *caption = new QLabel(label, panel);
        caption->setFixedWidth(60);
        layout->addWidget(caption);
        layout->addWidget(combo, 1);
        button = new QPushButton(QStringLiteral("..."), panel);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setFixedWidth(28);
        layout->addWidget(button);
        return panel;
    };
    cmbProfile = new ProfileCombo(this);
    cmbProfile->setObjectName(QStringLiteral("cmbProfile"));
    pnlProfile = row("pnlProfile", QStringLiteral("Profile:"), cmbProfile, btnProfile, "btnProfile");
    cmbProduct = new CheckedComboBox(this);
    cmbProduct->setObjectName(QStringLiteral("cmbProduct"));
    pnlProduct = row("pnlProduct", QStringLiteral("Product:"), cmbProduct, btnProduct, "btnProduct");
    cmbResponse = new ResponseCombo(this);
    cmbResponse->setObjectName(QStringLiteral("cmbResponse"));
    // A combo box does not own the delegate it is given. With the combo as its parent, the
    // delegate is deleted together with it.
    cmbResponse->setItemDelegate(new ResponseItemDelegate(cmbResponse));
    cmbResponse->setMaxVisibleItems(8);
    pnlResponse = row("pnlResponse", QStringLiteral("Response:"), cmbResponse, btnResponse, "btnResponse");

    connect(cmbProfile, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (pnlProfile->isHidden())
            return;
        // The Fields menu shows the present value of each field in its captions, and those can
        // depend on the profile. Clearing the flag makes BuildFieldsMenu build it again at the
        // next opening; the update itself waits for the timer.
        FieldsMenuBuilt = false;
        ScheduleUpdate(1);
    });
    connect(cmbProduct, &CheckedComboBox::CheckedChanged, this, [this] {
        if (pnlProduct->isHidden())
            return;
        FieldsMenuBuilt = false;
        // Kind 2 ranks the responses again as kind 1 does, but leaves sender and copy recipients
        // as they are, because those depend on the profile and not on the product.
        ScheduleUpdate(2);
    });
    // The panel selects with the box's signals blocked: a change seen here is the user's.
    connect(cmbResponse, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // Noted at once and not when the timer fires: if a profile change is waiting too, the
        // timer runs that larger update, and RefreshResponses then needs to know which response
        // the user picked.
        m_chosenResponse = GetResponseIndex();
        ScheduleUpdate(3);
    });
    connect(btnProfile, &QPushButton::clicked, this, [this] { ShowEditMenuFor(0, btnProfile); });
    connect(btnProduct, &QPushButton::clicked, this, [this] { ShowEditMenuFor(1, btnProduct); });
    connect(btnResponse, &QPushButton::clicked, this, [this] { ShowEditMenuFor(2, btnResponse); });
}

// One popup menu serves the three "..." buttons. It holds the items of all rows, and
// ShowEditMenuFor makes those of the clicked row visible before it opens.
void ResponseComposer::BuildEditMenu()
{
    popEdit = new QMenu(this);
    popEdit->setObjectName(QStringLiteral("popEdit"));
    auto add = [this](const QString &caption, const char *name) {
        QAction *a = Named(popEdit->addAction(caption), name);
        return a;
    };
    tbipEditProfile = add(QStringLiteral("Edit Profile..."), "tbipEditProfile");
    tbipNewProfile = add(QStringLiteral("New Profile..."), "tbipNewProfile");
    tbipEditProfileList = add(QStringLiteral("Edit Profile List..."), "tbipEditProfileList");
    tbipEditProduct = add(QStringLiteral("Edit Product..."), "tbipEditProduct");
    tbipNewProduct = add(QStringLiteral("New Product..."), "tbipNewProduct");
    tbipEditProductList = add(QStringLiteral("Edit Product List..."), "tbipEditProductList");
    tbipEditResponse = add(QStringLiteral("Edit Response..."), "tbipEditResponse");
    tbipNewResponse = add(QStringLiteral("New Response..."), "tbipNewResponse");
    tbiDefaultResponse = add(QStringLiteral("Go to Default Response"), "tbiDefaultResponse");
    tbiDefaultResponse->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
    // A popup menu that hangs in no menu bar does not put the shortcuts of its items to work. The
    // action is therefore added to the panel too, a widget in whose window the keys can be
    // matched.
    addAction(tbiDefaultResponse);
    tbipUpdateResponse = add(QStringLiteral("Update Response"), "tbipUpdateResponse");
    tbiEditResponses = add(QStringLiteral("Edit Response List..."), "tbiEditResponses");
    tbiEditResponses->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addAction(tbiEditResponses);

    connect(tbipEditProfile, &QAction::triggered, this, [this] {
        // Indexes of profiles count from 1 here; 0 or less means that there is none to edit. After
        // a cancelled dialog nothing is refreshed.
        const int index = GetProfileIndex();
        if (index > 0 && EditProfile(index))
            AfterProfileEdit(index);
    });
    connect(tbipNewProfile, &QAction::triggered, this, [this] {
        const int index = CreateProfile();
        if (index > 0)
            AfterProfileEdit(index);
    });
    connect(tbipEditProfileList, &QAction::triggered, this, [this] {
        ShowOptionsProfilesPage(this);
        // The page can have changed any profile, so the box is filled again. The argument is
        // evaluated before the call, which means that the profile now chosen is read from the old
        // list and selected again in the new one.
        AfterProfileEdit(GetProfileIndex());
    });
    connect(tbipEditProduct, &QAction::triggered, this, [this] {
        const QStringList products = GetProductIndexList();
        // With several products ticked the first one is opened, and with none the command does
        // nothing. The empty name tells AfterProductEdit to refresh the list without ticking
        // anything further.
        if (!products.isEmpty() && EditProduct(products.first().toInt()))
            AfterProductEdit(QString());
    });
    connect(tbipNewProduct, &QAction::triggered, this, [this] {
        const int index = CreateProduct();
        if (index > 0)
            AfterProductEdit(GetProductName(index));
    });
    connect(tbipEditProductList, &QAction::triggered, this, [this] {
        ShowOptionsProductsPage(this);
        AfterProductEdit(QString());
    });
    connect(tbipEditResponse, &QAction::triggered, this, [this] { EditResponseClick(); });
    connect(tbipNewResponse, &QAction::triggered, this, [this] { NewResponseClick(); });
    connect(tbiDefaultResponse, &QAction::triggered, this, [this] { DefaultResponseClick(); });
    connect(tbipUpdateResponse, &QAction::triggered, this, [this] { UpdateResponseClick(); });
    connect(tbiEditResponses, &QAction::triggered, this, [] { ShowResponseListEditor(0); });
}

// ---- showing and closing --------------------------------------------------------------------------

void ResponseComposer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first panel to show becomes the respond host of the application. A second one finds the
    // place taken and leaves it, and as its m_hostRegistered stays false it will not clear the
    // entry of the first.
    if (!Services().respondHostRegister->Showing()) {
        Services().respondHostRegister->SetShowing(m_host.get());
        m_hostRegistered = true;
    }
    // What follows is done at the first showing alone, so that a panel hidden and shown again
    // keeps its recipients, sender and text. The registration above stands before the test because
    // hideEvent withdraws it each time.
    if (property("shownOnce").toBool())
        return;
    setProperty("shownOnce", true);
    m_composer->Sent = false;
    SmtpAddress sender;
    GetDefaultSenderAddress(sender);
    // UpdateSelection may have run before the window shows and set the sender of the profile. Such
    // a sender is kept, and the default steps in where the address is still empty.
    const SmtpAddress current = RecipientsPanel->GetSenderAddress();
    RecipientsPanel->Setup(current.Address.isEmpty() ? sender : current, Options().ShowFromField, Options().ShowBccField);
    // A new message starts out addressed to the default sender of the context, but an address that
    // is already in the field is not replaced.
    if (m_context->Mode() == 0 && RecipientsPanel->edtTo->text().isEmpty())
        RecipientsPanel->SetTo(FormatSmtpAddress(m_context->DefaultSender()));
    m_acceptDrops = true;
    setAcceptDrops(true);
    // When the toolbar is too narrow these stay longest, Send the longest.
    tbrSending->SetPriorityItems(
        {tbiSendMessage, tbitForward, tbitPending, tbitArchive, tbiDelete, tbiNext, tbiPrevious, tbiAttach, tbiSpell});
    UpdateSendingItems();
    // False says that this is no choice by the user: the heading and the commands are brought in
    // line with the format, and no response is merged again.
    ChangeHTMLMode(false);
    Log(Routine("FormShow"), QStringLiteral("Set Modified = False"));
    // A reply that was loaded before the first showing has a body by now. Stationery would then go
    // over finished text, and the Modified flag could say something about it, so both are left
    // alone.
    if (!Editor->HasBody()) {
        Editor->ResetModified();
        Editor->ApplyDefaultStationery();
    }
    RecipientsPanel->FocusSubject();
}

void ResponseComposer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Withdraws this host when the panel is hidden, so that another panel can register when it
    // shows. If another host stands in the register, that entry stays.
    if (m_hostRegistered && Services().respondHostRegister->Showing() == m_host.get())
        Services().respondHostRegister->SetShowing(nullptr);
    m_hostRegistered = false;
}

bool ResponseComposer::CanClose()
{
    // A reply that was sent counts as finished even if the editor still says modified, so the
    // question is left out for it.
    if (Editor->Modified && !m_composer->Sent) {
        const ModalResult answer = Services().prompter->Message(QStringLiteral("Do you want to save changes?"),
                                                                MsgKind::Confirmation, mbYesNoCancel);
        // A question that ends without an answer is treated like Cancel, and the window stays
        // open.
        if (answer == mrCancel || answer == mrNone)
            return false;
        if (answer == mrYes)
            SaveMessageClick();
    }
    Services().appServices->SetProcessingCancelled(2);
    Log(Routine("FormClose"), QStringLiteral("Close dlgSendMessage"));
    m_acceptDrops = false;
    setAcceptDrops(false);
    return true;
}

void ResponseComposer::ImagePropertiesClick()
{
    // The HTML control's own dialog edits the selected image; a new source
    // is an image the message carries.
    if (!Editor->HTMLMode() || !Editor->HTMLEditor->IsImageSelected() || !Editor->HTMLEditor->ShowImageDialog())
        return;
    Editor->RegisterEmbeddedImages(Editor->GetMessageBody(false), false);
    UpdateAttachmentStatusText();
}

void ResponseComposer::SaveToolbarLayout()
{
    // The name is the one the constructor passes to DockEditingToolbar; the two have to match for
    // a saved arrangement to be found again.
    SaveDockedToolbars(dckTop, ToolbarPositionsName);
}

int ResponseComposer::SpellCheckStart() const
{
    // Returns 0 when there is no quoted part to look for: in plain text, when the soQuoted flag is
    // not among the spelling options, or when the message has no original. The options are a set
    // of bits, hence the test with &.
    if (!Editor->HTMLMode() || !(SpellCheckerOptions() & soQuoted) || !m_context->HasOriginalMessage())
        return 0;
    // The quoted original follows the reply's own text: the last header that
    // names its date begins it (the reply itself may name that date too).
    return Editor->HTMLEditor->FindText(QuotedOriginalMarker(m_context->GetOriginalDate()), false, true);
}

bool ResponseComposer::Sent() const { return m_composer->Sent; }
ResponseComposerHost *ResponseComposer::RespondHost() const { return m_host.get(); }
QStringList &ResponseComposer::EmbeddedImages() { return m_composer->EmbeddedImages; }

void ResponseComposer::keyReleaseEvent(QKeyEvent *event) { QWidget::keyReleaseEvent(event); }

// ---- combos ------------------------------------------------------------------------------------------

void ResponseComposer::FillProfileCombo() { static_cast<ProfileCombo *>(cmbProfile)->Fill(); }

void ResponseComposer::FillProductCombo()
{
    // The text now shown is handed over with the call, so that the products ticked before can be
    // ticked again once the list has been refilled.
    FillProductChooser(cmbProduct, cmbProduct->Text());
}

void ResponseComposer::SelectProfile(int index)
{
    const QSignalBlocker block(cmbProfile);
    // The items of this box have the bare index as their text, and findText compares whole texts
    // by default, so "7" does not find "17". For an index that is not listed, the present
    // selection stays.
    const int at = cmbProfile->findText(QString::number(index));
    if (at >= 0)
        cmbProfile->setCurrentIndex(at);
}

void ResponseComposer::SelectProducts(const QString &names)
{
    const QSignalBlocker block(cmbProduct);
    cmbProduct->CheckNames(names);
}

void ResponseComposer::SelectResponse(int index)
{
    const QSignalBlocker block(cmbResponse);
    // The tilde belongs to the comparison. Items begin with their index and a tilde, so "1~" finds
    // response 1 and passes over "12~", which a bare "1" would also match.
    const QString prefix = QString::number(index) + QLatin1Char('~');
    for (int i = 0; i < cmbResponse->count(); ++i) {
        if (cmbResponse->itemText(i).startsWith(prefix)) {
            cmbResponse->setCurrentIndex(i);
            return;
        }
    }
    // An index that the list does not hold, such as the -1 of a failed guess, falls back to the
    // first item. Callers that need to know what was really selected have to ask GetResponseIndex
    // afterwards, as ApplyResponse does.
    if (cmbResponse->count() > 0)
        cmbResponse->setCurrentIndex(0);
}

int ResponseComposer::GetResponseIndex() const
{
    const QString item = cmbResponse->currentText();
    // Nothing selected and the separator both count as "no response" and give -1, which callers
    // test with < 0 or pass on to the composer.
    if (cmbResponse->currentIndex() < 0 || item == Separator)
        return -1;
    int index = -1, image = 30;
    QString caption, description;
    DecodeRecentResponseItem(item, index, caption, description, image);
    return index;
}

int ResponseComposer::GetProfileIndex() const
{
    // Asks isHidden and not isVisible, because a widget counts as invisible until its window is
    // shown, while isHidden tells what was set for the row itself. UpdateSelection can thus read
    // the profile before the first showing.
    return static_cast<ProfileCombo *>(cmbProfile)->ChosenProfile(!pnlProfile->isHidden());
}

// This asks the option as it stands at the moment, while ProductsRowUsed asks the row, whose
// visibility is set when the panel is built.
bool ResponseComposer::ProductsUsed() const { return Options().GuessProductsEnabled(); }
bool ResponseComposer::ProductsRowUsed() const { return !pnlProduct->isHidden(); }

QString ResponseComposer::GetProductText() const { return ProductsUsed() ? cmbProduct->Text() : QString(); }

QStringList ResponseComposer::GetProductIndexList() const
{
    QStringList list;
    if (!ProductsUsed())
        return list;
    QString out;
    // The list of indexes is what is wanted; the text that the routine also returns through out is
    // not used here. When products are not in use, the method has already returned an empty list.
    ProductNamesToIndexes(GetProductText(), QStringLiteral(","), QStringLiteral("/"), out, &list);
    return list;
}

SmtpAddress ResponseComposer::ReplyAddress() const { return m_composer->ReplyAddress; }

void ResponseComposer::FocusResponseCombo() { cmbResponse->setFocus(); }

// The flag works once. The next RefreshResponses clears it and loads the stored message instead of
// merging a response, so it has to be set before UpdateSelection is called.
void ResponseComposer::SetOutboxEdit(bool value) { m_isOutboxEdit = value; }

void ResponseComposer::SetNavigationItems(bool visible, bool nextEnabled, bool previousEnabled)
{
    tbiNext->setVisible(visible);
    tbiPrevious->setVisible(visible);
    tbiNext->setEnabled(nextEnabled);
    tbiPrevious->setEnabled(previousEnabled);
}

// ---- the update timer -----------------------------------------------------------------------------------

void ResponseComposer::ScheduleUpdate(int kind)
{
    // A smaller kind does more work, so it is not overwritten while it waits. If a profile change
    // (1) is followed within the interval by a response change (3), the tag stays 1, and that
    // update also merges the chosen response. When the timer is idle the old tag means nothing and
    // is replaced.
    if (!tmrUpdate->isActive() || kind < tmrUpdate->property("tag").toInt())
        tmrUpdate->setProperty("tag", kind);
    // Starting a timer that runs begins its interval anew, which is what joins changes in quick
    // succession into one update.
    tmrUpdate->start();
}

void ResponseComposer::tmrUpdateTimer()
{
    tmrUpdate->stop();
    const int tag = tmrUpdate->property("tag").toInt();
    if (tag == 1 || tag == 2) {
        // With -1 here, RefreshResponses cannot fall back on the last applied response of an
        // edited reply. After a change of profile or product the best guess is taken, unless
        // m_chosenResponse names one that the new list still offers.
        m_composer->LastAppliedResponse = -1;
        m_context->RefreshQuickText(true);
        // The argument is true for a profile change, which also sets the sender and the copy
        // recipients anew. A product change leaves them.
        RefreshResponses(tag == 1);
    } else if (tag == 3) {
        // A change of response leaves the list and its ranking as they are; the search is
        // refreshed and the chosen response is merged.
        m_context->RefreshSearch();
        SetReplyToResponse(false);
    }
}

// ---- composing -----------------------------------------------------------------------------------------

void ResponseComposer::UpdateSelection(int profileIndex, const QString &productNames)
{
    FieldsMenuBuilt = false;
    // What the composer and the panel remember belongs to the message before. If m_chosenResponse
    // were kept, RefreshResponses would take it for a choice made for this message and prefer it
    // to the best guess.
    m_composer->ResetMergeState();
    m_chosenResponse = -1;
    // The window lays itself out and shows the new message before the
    // responses are ranked. Only those window messages are handled here:
    // input, timers and queued calls wait until the load is done, so that
    // nothing (a click on Send, a second load, closing the window) acts on a
    // reply that is half loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    Log(Routine("UpdateSelection"), QStringLiteral("Set Modified = False"));
    // Cleared before the responses are refreshed, because RefreshResponses treats a modified reply
    // differently and would hold on to the response last applied.
    Editor->ResetModified();
    // An index below 1 means that the caller names no profile, and with several profiles the
    // default one is used. With a single profile the value is passed on as it is, and
    // SelectProfile ignores it if the box does not list it.
    if (profileIndex < 1 && Options().HasMultipleProfiles())
        profileIndex = Options().GetDefaultProfileIndex();
    SelectProfile(profileIndex);
    SelectProducts(productNames);
    // A timer still running from the previous message would fire after the load and merge a
    // response a second time, over the new reply.
    tmrUpdate->stop();
    m_context->RefreshQuickText(false);
    RefreshResponses(true);
    // Filling in the reply changes the editor, so the flag is cleared once more at the end. From
    // here on it stands for the user's own edits, which CanClose and the commands ask about.
    Editor->ResetModified();
}

// Ranks the responses for the present profile, products and message, fills the combo with them and
// merges the one that is to be used. With resetHeader the sender and the copy recipients are set
// anew first.
void ResponseComposer::RefreshResponses(bool resetHeader)
{
    // The busy cursor lasts as long as this object, so it covers the merge at the end as well as
    // the ranking, and is given back on each return.
    Hourglass hourglass = ShowHourglass();
    if (resetHeader) {
        m_composer->LastTo = QStringLiteral("-");
        m_composer->LastSubject = QStringLiteral("-");
        RecipientsPanel->SetSenderAddress(GetProfileSenderAddress(GetProfileIndex(), true));
        // Cc is emptied before the original's recipients are added, since adding leaves what is
        // there, and addresses from the message before would remain. The true in the call below
        // skips the addresses that are to be ignored.
        RecipientsPanel->SetCc(QString());
        const QStringList cc = m_context->HasOriginalMessage() ? m_context->GetOriginalCcList() : QStringList();
        if (Options().chkIncludeCcRecips && !cc.isEmpty())
            RecipientsPanel->AddRecipients(RecipientsFrame::rkCc, cc, true);
        RecipientsPanel->SetBcc(QString());
    }
    QStringList items;
    int best = -1;
    const QStringList products = GetProductIndexList();
    try {
        // A null pointer says that products are not in use at all, whereas a pointer to an empty
        // list says that they are in use and none is ticked. The rules and the word statistics of
        // the original go along for the guess.
        UpdateResponseList(GetProfileIndex(), ProductsUsed() ? &products : nullptr, m_context->GetOriginalRuleFields(),
                           m_context->BayesDocument(), items, best,
                           [this](const BayesTokenDocument &, int, bool &, int count, int position) {
                               // Called as the ranking proceeds: position 3 of 12 gives 300 / 12,
                               // so the caption says 25%. The test for a count of 0 avoids a
                               // division by zero.
                               const int percent = count > 0 ? position * 100 / count : 0;
                               m_context->SetCaption(QStringLiteral("Guessing Best Response - ") +
                                                     QString::number(percent) + QLatin1Char('%'));
                           });
    } catch (const std::exception &e) {
        // A failed ranking is written to the log and no message is shown. The method goes on with
        // the items gathered up to then, and the combo may be short or empty.
        LogError(Routine("RefreshResponses"), e);
    }
    {
        // Clearing the box changes its current row, and so does adding the first item to an empty
        // one. Unblocked, these changes would be recorded as a choice by the user and start the
        // timer.
        const QSignalBlocker block(cmbResponse);
        cmbResponse->clear();
        const int defaultIndex = theDataModule ? theDataModule->GetDefaultResponseIndex() : -1;
        for (const QString &item : std::as_const(items)) {
            cmbResponse->addItem(item);
            const int row = cmbResponse->count() - 1;
            cmbResponse->setItemData(row, defaultIndex, Qt::UserRole + 1);
            // A row without flags can be neither selected nor clicked. The cast succeeds because a
            // combo box has a QStandardItemModel unless it is given another model.
            if (item == Separator)
                if (auto *model = qobject_cast<QStandardItemModel *>(cmbResponse->model()))
                    model->item(row)->setFlags(Qt::NoItemFlags);
        }
    }
    // Also replaces the progress text that the ranking left in the caption.
    UpdateHeading();
    // The stored reply comes with its own text, so no response is merged into it. This waits until
    // the combo is filled because LoadOutboxMessage selects the response of the reply in it.
    if (m_isOutboxEdit) {
        m_isOutboxEdit = false;
        LoadOutboxMessage();
        return;
    }
    // Tells whether the new list holds a response, by the same index and tilde at the start of the
    // item that SelectResponse looks for. A negative index is not offered.
    auto offered = [&items](int index) {
        const QString prefix = QString::number(index) + QLatin1Char('~');
        return index >= 0 && std::any_of(items.cbegin(), items.cend(),
                                         [&prefix](const QString &item) { return item.startsWith(prefix); });
    };
    // The best guess, unless the user chose a response for this message that
    // the list still offers: that one stays, merged anew for the profile and
    // products now chosen.
    int choice = best;
    if (Editor->Modified && offered(m_composer->LastAppliedResponse))
        choice = m_composer->LastAppliedResponse;
    // The later test wins. With a best guess of 4, a last applied response of 7 and a chosen one
    // of 9, the result is 9 if the list holds it. If not, it is 7 for an edited reply and 4
    // otherwise, and the choice is forgotten so that it does not come back with the next list.
    if (offered(m_chosenResponse))
        choice = m_chosenResponse;
    else
        m_chosenResponse = -1;
    // The selection is made with signals blocked and so starts no update; the merge has to be
    // called for directly.
    SelectResponse(choice);
    SetReplyToResponse(false);
}

void ResponseComposer::SetReplyToResponse(bool keepFormat)
{
    try {
        // An index of -1 is passed on too, and the composer deals with having no response.
        // keepFormat is true in one case, when the user has just changed the format and the merge
        // must not change it back.
        m_composer->SetReplyToResponse(GetResponseIndex(), keepFormat);
    } catch (const std::exception &e) {
        LogError(Routine("SetReplyToResponse"), e);
        // Shown and not thrown on, because this is reached from timers and menu actions, where no
        // caller would handle it.
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
    UpdateHeading();
}

void ResponseComposer::ApplyResponse(int index)
{
    SelectResponse(index);
    // Read back from the combo and not copied from index. If the list does not hold the index,
    // SelectResponse has chosen the first item, and that is the response merged below.
    m_chosenResponse = GetResponseIndex();
    SetReplyToResponse(false);
}

void ResponseComposer::LoadOutboxMessage()
{
    try {
        DataModule &dm = *theDataModule;
        Table &outbox = *dm.tblOutbox;
        // Nothing in the panel has been changed by this method up to here, so a record that cannot
        // be found leaves the fields as they were.
        if (!dm.LocateMessageByIndex(&outbox, m_context->OutboxIndex(), true, false))
            throw EVandorError(QStringLiteral("Unable to locate message in Outbox"));
        // Image files from a reply loaded earlier are removed before ResolveCIDImagesToFiles uses
        // the folder for this one.
        RemoveTempAttachmentFolder(m_tempFolder->Folder);
        // Cleared on their own, because LoadMergeResponse below fails if the response no longer
        // exists, and the web form fields of the previous message would then be offered for this
        // one.
        m_composer->WebFormFields.clear();
        m_composer->WebFormDelimiter.clear();
        const int responseIndex = outbox.FieldByName(FieldNames::Outbox::ResponseID).AsInteger();
        // Marks the response in the combo without merging it. The body comes from the Outbox
        // further down, and a merge would put the response's standard text in its place.
        SelectResponse(responseIndex);
        m_composer->LastAppliedResponse = responseIndex;
        // The reply was made with it: a change of profile or product keeps it.
        m_chosenResponse = responseIndex;
        MergeResponse response;
        if (LoadMergeResponse(responseIndex, response)) {
            m_composer->WebFormFields = response.WebFormFields;
            m_composer->WebFormDelimiter = response.WebFormDelimiter;
        }
        // Located again so that the reads below do not depend on where the calls in between have
        // left the table.
        dm.LocateMessageByIndex(&outbox, m_context->OutboxIndex(), true, false);
        SmtpAddress sender;
        dm.GetOutboxSender(sender);
        RecipientsPanel->SetSenderAddress(sender);
        RecipientsPanel->LoadRecipients(outbox, false);
        // The first recipient in the To field serves as the reply address, split into bare address
        // and name. With an empty field both parts are empty.
        const QStringList to = SplitRecipientField(RecipientsPanel->edtTo->text());
        const QString first = to.isEmpty() ? QString() : to.first().trimmed();
        m_composer->ReplyAddress = MakeSmtpAddress(ExtractBareAddress(first), ExtractNamePart(first));
        OutgoingMessage message;
        ReadMessageContent(outbox, message);
        // The set index is needed twice: to find the images that the body refers to, and to fill
        // the attachment list.
        const int setIndex = outbox.FieldByName(FieldNames::Message::AttachmentSetIndex).AsInteger();
        RecipientsPanel->SetSubject(message.Subject);
        if (message.HTMLFormat) {
            // The stored body names its images by content id, which refers to a part of the
            // message and not to a file. They are written to the temporary folder and the
            // references changed to match, so that the editor has files to show.
            const QString body = ResolveCIDImagesToFiles(message.Body, setIndex, m_tempFolder->Folder);
            // Goes through the view and not straight to the editor, so that the image list and the
            // status text are brought up to date with the body.
            m_view->SetHTMLBody(body);
        } else {
            Editor->SetPlainTextBody(message.Body);
        }
        // A character set of "-" is treated like an empty one: the reply has none of its own and
        // the editor keeps what it has.
        if (!message.CharSet.isEmpty() && message.CharSet != QLatin1String("-"))
            Editor->SetCharSet(message.CharSet);
        tbiUrgent->setChecked(message.Urgent);
        Editor->Attachments->LoadAttachmentSet(setIndex);
        // Stands last because the body, the character set and the attachments set above can each
        // mark the editor as modified. A reply that has just been opened counts as unchanged.
        Editor->ResetModified();
    } catch (const std::exception &e) {
        LogError(Routine("LoadOutboxMessage"), e);
        Services().prompter->Message(QStringLiteral("An error was encountered loading your message:") + ErrorText(e),
                                     MsgKind::Error, mbOK);
    }
}

void ResponseComposer::ChangeHTMLMode(bool userChange)
{
    // An untouched reply is merged again so that it comes from the response in the new format.
    // Once the user has typed something, merging would replace that work, and only the heading and
    // commands are updated.
    if (userChange && !Editor->Modified) {
        m_composer->LastAppliedResponse = -1;
        SetReplyToResponse(true);
    }
    UpdateHeading();
    UpdateCommands();
}

void ResponseComposer::PersonalizeText(const QString &text, bool isHTML, QString &result, bool isShortText,
                                        QStringList *fileList, bool noAttach)
{
    QStringList files;
    // The callers below pass the same string as text and result. The result is assigned after the
    // merge has finished reading, and text must not be used after this line, since it may have
    // changed by then.
    result = m_composer->PersonalizeText(text, isHTML, isShortText, &files);
    // Files named by fields are attached to the reply unless noAttach is set. The caller's list
    // receives them in either case, added to what it already holds.
    if (!noAttach && !files.isEmpty())
        Editor->Attachments->AddFiles(files);
    if (fileList)
        fileList->append(files);
}

void ResponseComposer::PersonalizeList(QStringList &lines, bool isHTML, bool isShortText)
{
    // Each line is replaced in place and merged by itself, so a field token cannot run across two
    // lines. Files that the fields bring are attached to the reply.
    for (QString &line : lines)
        PersonalizeText(line, isHTML, line, isShortText, nullptr, false);
}

void ResponseComposer::PersonalizeMessage(QString &subject, QString &body, bool isHTML, QStringList *fileList)
{
    // The subject is merged as plain short text even for an HTML message, since a header takes no
    // markup. Files from subject and body are added to the same list.
    PersonalizeText(subject, false, subject, true, fileList, false);
    PersonalizeText(body, isHTML, body, false, fileList, false);
}

bool ResponseComposer::ConfirmDiscardChanges(const QString &action)
{
    return m_composer->ConfirmDiscardChanges(action);
}

QString ResponseComposer::GetTextForNewItem(bool strip)
{
    return m_composer->GetTextForNewItem(Editor->GetSelectedText(), Editor->GetPlainTextBody(), strip);
}

int ResponseComposer::WordCheck(const QString &word, int checkType, QString &replacement)
{
    return m_composer->WordCheck(word, checkType, replacement);
}

// ---- commands and headings ---------------------------------------------------------------------------

void ResponseComposer::UpdateSendingItems()
{
    const int method = Options().SendMethod;
    const bool urgent = method == smMailAccount || method == smSMTP || method == smDirect;
    tbiUrgent->setVisible(urgent);
    tbiUrgentSep->setVisible(urgent);
    // Narrower than the test for Urgent, which also takes in the mail account. These are the same
    // two methods for which UpdateHeading adds the encoding to the caption, so the two places have
    // to be changed together.
    tbiEncoding->menuAction()->setEnabled(method == smSMTP || method == smDirect);
    UpdateCommands();
}

void ResponseComposer::UpdateCommands()
{
    const int mode = m_context->Mode();
    tbitForward->setEnabled(mode != 0);
    // Pending and Archive are for originals that lie in the Inbox. The comparison is one of table
    // pointers, so a message opened from another table has both disabled, as does a new message in
    // mode 0 or a program without its data module.
    const bool inbox = mode != 0 && theDataModule && m_context->SourceTable() == theDataModule->tblInbox;
    tbitPending->setEnabled(inbox);
    tbitArchive->setEnabled(inbox);
    Editor->UpdateEditCommands();
}

void ResponseComposer::UpdateHeading()
{
    QString subject = RecipientsPanel->GetSubject().trimmed();
    // The subject is shortened to 60 characters before the ending is added, so " - Message" and
    // the encoding stay readable however long the subject is.
    subject = subject.isEmpty() ? QStringLiteral("Untitled") : TruncateWithEllipsis(subject, 60);
    // "RE: Hello - Message", with " (Encoding: ...)" after it when the
    // reply has its own character set (no space trails the caption).
    QString caption = subject + QStringLiteral(" - Message");
    const int method = Options().SendMethod;
    if ((method == smSMTP || method == smDirect) && !Editor->CharSetOverride().isEmpty())
        caption += QStringLiteral(" (Encoding: ") + Editor->CharSetOverride() + QLatin1Char(')');
    m_context->SetCaption(caption);
}

void ResponseComposer::UpdateAttachmentStatusText(const QString &html)
{
    const Routine routine("UpdateAttachmentStatusText");
    Log(routine, QStringLiteral("Start"));
    // The full text is kept for AttachmentStatusText and for the question in eventFilter; the
    // label gets less of it.
    m_attachmentStatus = m_composer->GetTrueAttachmentsList(html);
    const int cut = m_attachmentStatus.lastIndexOf(CRLF);
    const bool none = m_attachmentStatus == QLatin1String("No Attachments");
    // The label shows the last line alone. For "a", a line break and "b", the break is found at 1
    // and the text is taken from 3 on, behind its two characters, which gives "b". Without a break
    // the whole text is shown, and "No Attachments" leaves the label empty.
    Editor->lblStatus->setText(none ? QString() : m_attachmentStatus.mid(cut < 0 ? 0 : cut + 2));
    Log(routine, QStringLiteral("End"));
}

QString ResponseComposer::AttachmentStatusText() const { return m_attachmentStatus; }

bool ResponseComposer::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the text can move the cursor or change the selection, on which the edit commands
    // depend. The event is not consumed and goes on to the editor.
    if (watched == Editor->TextEditor->viewport() && event->type() == QEvent::MouseButtonRelease)
        UpdateCommands();
    // A click on the status line with Alt held down, in HTML mode, offers to look through the body
    // for images again. Plain clicks fall through to the normal handling.
    if (watched == Editor->lblStatus && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent *>(event)->modifiers() & Qt::AltModifier) && Editor->HTMLMode()) {
        // Brought up to date first, because the question below quotes the text.
        UpdateAttachmentStatusText();
        if (Services().prompter->Message(m_attachmentStatus + CRLF + CRLF +
                                             QStringLiteral("Do you want to check your message for embedded "
                                                            "attachments now?"),
                                         MsgKind::Information, mbYesNo) == mrYes) {
            const QString body = Editor->GetMessageBody(false);
            QString base = Editor->GetHTMLBasePath();
            // Does the work of SetHTMLBody's listing for the body as it is now, but passes on the
            // user's option for warnings about missing images.
            ListImageSources(body, base, m_composer->EmbeddedImages, ImageBrowser(),
                             Options().MissingEmbeddedImageWarning, true);
            UpdateAttachmentStatusText(body);
        }
        // The click is used up whether the answer was yes or no.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ResponseComposer::InsertString(const QString &text, bool intoSubject)
{
    if (intoSubject) {
        // Inserts at the cursor and replaces the selected part of the subject, if there is one.
        RecipientsPanel->edtSubject->insert(text);
        return;
    }
    // In plain text the string is inserted literally, so that characters such as < and & in a
    // field's value stay what they are. In HTML mode the text takes the place of the selection
    // through the editor frame; it has been merged for that format by the caller.
    if (Editor->HTMLMode())
        Editor->SetSelectedText(text);
    else
        Editor->TextEditor->insertPlainText(text);
}

void ResponseComposer::BuildFieldsMenu()
{
    // Recorded on every opening, before the early return below, because this is the last moment at
    // which the subject box still has the focus. The handlers of the items read the property when
    // they insert.
    tbiPersonalize->setProperty("subjectFocused", RecipientsPanel->edtSubject->hasFocus());
    if (FieldsMenuBuilt)
        return;
    FieldsMenuBuilt = true;
    const QList<QAction *> keep{tbiSep1, tbiWebFormFields->menuAction(), tbiSep2, tbiOtherFields};
    for (QAction *a : tbiPersonalize->actions())
        if (!keep.contains(a)) {
            tbiPersonalize->removeAction(a);
            // Taking an action off the menu does not delete it. As a child of the menu it would
            // live on until the menu goes, and each rebuild would add another set.
            a->deleteLater();
        }
    const bool html = Editor->HTMLMode();
    auto preview = [this](const QString &token) {
        QString value = m_composer->PersonalizeText(token, false, true, nullptr);
        // Squeezes a value into one line for the caption: "a", two line breaks and "b" becomes
        // "a//b" and then "a/b". A value of 45 characters is cut to its first 30 with three dots
        // after them, and an empty one reads "None".
        value.replace(CRLF, QStringLiteral("/")).replace(QStringLiteral("//"), QStringLiteral("/"));
        if (value.size() > 30)
            value = value.left(30) + QStringLiteral("...");
        return value.isEmpty() ? QStringLiteral("None") : value;
    };
    auto addItem = [this, html, preview](QMenu *menu, QAction *before, const QString &caption, const QString &token,
                                         int image) {
        // The form of arg with two texts fills both places in one pass, so a percent sign followed
        // by a digit inside the caption is not taken for a place to fill.
        auto *a = new QAction(QStringLiteral("%1 (%2)").arg(caption, preview(token)), menu);
        a->setStatusTip(token);
        a->setToolTip(token);
        a->setIcon(Glyph(image));
        connect(a, &QAction::triggered, this, [this, token, html] {
            // The caption holds a shortened preview, so the token is merged again here to insert
            // the full value as it is at the time of the click.
            InsertString(m_composer->PersonalizeText(token, html, true, nullptr),
                         tbiPersonalize->property("subjectFocused").toBool());
        });
        menu->insertAction(before, a);
    };
    const bool products = Options().GuessProductsEnabled();
    for (int i = 0; i < SourceFieldCount; ++i) {
        const SourceFieldRecord &f = SourceFields[i];
        // Product fields are left out when products are not in use, as they would have no product
        // to take a value from.
        if ((f.Category == sfcProduct && !products) || f.Name == QLatin1String("START"))
            continue;
        // A field with nothing to name it by (a quick text, which takes its
        // name as a parameter) is left to its own commands.
        const QString caption = f.Caption.isEmpty() ? f.Description : f.Caption;
        if (caption.isEmpty())
            continue;
        // Each field goes in directly before the first separator, so the fields keep the order of
        // the SourceFields table.
        addItem(tbiPersonalize, tbiSep1, caption, FieldNameToToken(f.Name), f.ImageIndex);
    }
    // The submenu holds nothing fixed and can be emptied as a whole. With no item to insert
    // before, addItem appends.
    tbiWebFormFields->clear();
    for (const QString &name : std::as_const(m_composer->WebFormFields))
        addItem(tbiWebFormFields, nullptr, name, QStringLiteral("%MESSAGE_WEB_FORM_FIELD:") + name + QLatin1Char('%'),
                157);
    tbiWebFormFields->menuAction()->setVisible(!m_composer->WebFormFields.isEmpty());
}

void ResponseComposer::ShowEditMenuFor(int row, QPushButton *button)
{
    // The position in this array is the row number that BuildRows passes for each button: 0 for
    // profile, 1 for product and 2 for response. An item added to the popup menu has to be entered
    // here too, or it would show up in each row.
    const QList<QAction *> rows[3] = {{tbipEditProfile, tbipNewProfile, tbipEditProfileList},
                                      {tbipEditProduct, tbipNewProduct, tbipEditProductList},
                                      {tbipEditResponse, tbipNewResponse, tbiDefaultResponse, tbipUpdateResponse,
                                       tbiEditResponses}};
    for (int r = 0; r < 3; ++r)
        for (QAction *a : rows[r])
            a->setVisible(r == row);
    // With nothing chosen, or with the separator, the index is -1 and there is no response to
    // edit.
    tbipEditResponse->setEnabled(GetResponseIndex() >= 0);
    popEdit->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ResponseComposer::AfterProfileEdit(int select)
{
    FillProfileCombo();
    // An index of 0 or less selects nothing, and the box stays as the refill left it.
    if (select > 0)
        SelectProfile(select);
    FieldsMenuBuilt = false;
    // The selection above is made with signals blocked, so the combo's own handler does not run.
    // The update it would have started is asked for here, since even an unchanged choice can have
    // new contents after editing.
    ScheduleUpdate(1);
}

void ResponseComposer::AfterProductEdit(const QString &checkName)
{
    // Read before the refill, so that the new name can be added to what was ticked.
    const QString kept = cmbProduct->Text();
    FillProductCombo();
    if (!checkName.isEmpty())
        SelectProducts(kept.isEmpty() ? checkName : kept + QLatin1Char(',') + checkName);
    FieldsMenuBuilt = false;
    ScheduleUpdate(2);
}

void ResponseComposer::EditResponseClick()
{
    const int index = GetResponseIndex();
    if (index < 0 || !EditResponse(index))
        return;
    // Renews the row in the list but does not merge the response again, so text the user has typed
    // is left alone. Update Response is the command that brings the changes into the reply.
    ReselectEditedResponse(index);
}

void ResponseComposer::ReselectEditedResponse(int index)
{
    // AddCurrentResponseToEncodedList works from the response on which the data module stands, so
    // the record has to be located first. If it is not there, the combo stays as it is.
    if (!theDataModule || !theDataModule->LocateResponseByIndex(index))
        return;
    // The encoding routine works on a list of strings, so the items are copied out, the matching
    // entry is replaced there and its text is written back to the combo.
    QStringList items;
    for (int i = 0; i < cmbResponse->count(); ++i)
        items.append(cmbResponse->itemText(i));
    const QSignalBlocker block(cmbResponse);
    const QString prefix = QString::number(index) + QLatin1Char('~');
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(prefix)) {
            // The last argument is the place to overwrite. AppendNewResponse passes -1 instead and
            // gets a new entry at the end.
            AddCurrentResponseToEncodedList(items, QString(), false, i);
            // Changing the text leaves the row's other data in place, among it the default index
            // that the delegate compares with.
            cmbResponse->setItemText(i, items.at(i));
        }
    SelectResponse(index);
}

void ResponseComposer::AppendNewResponse(int index)
{
    if (!theDataModule || !theDataModule->LocateResponseByIndex(index))
        return;
    QStringList items;
    // The list starts empty and receives the one encoded item of the new response, which is then
    // added below the existing rows.
    AddCurrentResponseToEncodedList(items, QString(), false, -1);
    {
        const QSignalBlocker block(cmbResponse);
        cmbResponse->addItems(items);
    }
    // The new response becomes the chosen one and is merged at once. This comes after the block
    // above, because ApplyResponse has to find it in the combo.
    ApplyResponse(index);
}

void ResponseComposer::NewResponseClick()
{
    // A stored response serves every later customer: it takes the reply's
    // own words, framed by the salutation and signature fields, under the
    // default reply subject (never this message's subject as it stands).
    const int index = NewResponseFromText(0, QString(), GetTextForNewItem(true));
    if (index > 0)
        AppendNewResponse(index);
}

void ResponseComposer::NewQuickText(bool autoText)
{
    // An AutoText entry takes exactly what is selected, while a quick text goes through the
    // composer, which is given the selection and the whole body to make the text from.
    const QString text = autoText ? Editor->GetSelectedText() : GetTextForNewItem(true);
    // The list is read again only after an entry was really created; a cancelled dialog changes
    // nothing.
    if (CreateQuickText(-1, QString(), text, autoText))
        m_context->ReloadQuickTexts();
}

void ResponseComposer::DefaultResponseClick()
{
    if (theDataModule)
        ApplyResponse(theDataModule->GetDefaultResponseIndex());
}

void ResponseComposer::UpdateResponseClick()
{
    // The same reset that ChangeHTMLMode makes before it merges a response again: without a last
    // applied response the composer treats the merge as a new one.
    m_composer->LastAppliedResponse = -1;
    SetReplyToResponse(false);
}

void ResponseComposer::LinkToImageClick()
{
    const QString url = AskWebImageAddress(LastImageURL);
    if (!url.isEmpty())
        Editor->InsertImage(url);
}

void ResponseComposer::SetCharSetFromItem(QAction *item)
{
    ApplyCharSetItem(Editor, item);
    // The caption names the character set for some send methods, and no change of subject will
    // rebuild it here.
    UpdateHeading();
}

// ---- message files and drops ----------------------------------------------------------------------------

QString ResponseComposer::LoadHTMLFromFile(const QString &fileName)
{
    try {
        return LoadFileToString(fileName);
    } catch (const std::exception &) {
        Log(Routine("LoadHTMLFromFile"), QStringLiteral("Error loading file"));
        // If the file cannot be read, the present body is returned, so that a caller who puts the
        // result into the editor leaves the message as it was.
        return Editor->GetMessageBody(false);
    }
}

void ResponseComposer::OpenMessageClick()
{
    const QString file = AskMessageOpenFileName();
    if (file.isEmpty())
        return;
    m_messageDialogUsed = true;
    m_composer->EmbeddedImages.clear();
    EditorFileAdapter adapter(*Editor);
    // Starts out as the present subject and is passed by pointer, so a file that brings no subject
    // of its own can leave it standing.
    QString subject = RecipientsPanel->GetSubject();
    QStringList attachments;
    if (!OpenMessageFromFile2(file, &subject, adapter, true, attachments, m_composer->EmbeddedImages))
        return;
    // The adapter collects images while it loads the body into the editor. They are added to those
    // that the reading routine has entered in the list itself.
    m_composer->EmbeddedImages.append(adapter.Images);
    // A message without a subject takes the title of the HTML page, if the HTML editor is ready to
    // be asked for its text.
    if (subject.trimmed().isEmpty() && Editor->IsHTMLEditorReady())
        subject = GetHtmlTitle(Editor->GetMessageBody(false));
    RecipientsPanel->SetSubject(subject);
    if (!attachments.isEmpty())
        Editor->Attachments->AddFiles(attachments);
    UpdateAttachmentStatusText();
}

bool ResponseComposer::SaveMessageClick()
{
    // Besides the name, this settles whether an existing file may be replaced. An empty name means
    // that the user gave up, and the message counts as not saved.
    const QString file = AskMessageSaveFileNameConfirmed(Editor->HTMLMode());
    if (file.isEmpty())
        return false;
    m_messageDialogUsed = true;
    EditorFileAdapter adapter(*Editor);
    if (!SaveMessageToFile(file, RecipientsPanel->GetSubject(), adapter, Editor->Attachments->GetAttachments(),
                           m_composer->EmbeddedImages))
        return false;
    Log(Routine("SaveButtonClick"), QStringLiteral("Set Modified = False"));
    // Reached only when the file has been written. After a cancelled or failed save the reply
    // stays modified, and closing will ask about it again.
    Editor->ResetModified();
    return true;
}

void ResponseComposer::DropFiles(const QStringList &files)
{
    // Switched off while the files are handled, so that a further drop is refused if one of them
    // brings up a dialog and events are processed meanwhile.
    m_acceptDrops = false;
    for (const QString &file : files)
        DropFileIntoEditor(*Editor, file);
    m_acceptDrops = true;
}

// ---- the actions on the message -------------------------------------------------------------------------

Table *ResponseComposer::CurrentTable() const
{
    // In mode 3 the message at hand is the stored reply, so commands act on the Outbox and not on
    // the table the original came from.
    return m_context->Mode() == 3 && theDataModule ? theDataModule->tblOutbox : m_context->SourceTable();
}

qint64 ResponseComposer::CurrentIndex() const
{
    // Decided by the same mode as CurrentTable, because an index means something only in its own
    // table; the two are to be used as a pair.
    return m_context->Mode() == 3 ? m_context->OutboxIndex() : m_context->MessageIndex();
}

void ResponseComposer::btnSendClick()
{
    try {
        // The composer reads what it needs from the panel through the view and is told which
        // response is chosen. An error is logged and shown, and the reply stays in the editor.
        m_composer->Send(GetResponseIndex());
    } catch (const std::exception &e) {
        LogError(Routine("btnSendClick"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void ResponseComposer::ForwardClick(QAction *item)
{
    // The mode is tested first, so a new message, which has no original to forward, does not bring
    // up the question.
    if (m_context->Mode() == 0 || !ConfirmDiscardChanges(QStringLiteral("forward the original")))
        return;
    Table *table = CurrentTable();
    // The flag says whether the window has yet to step on from this message. For the Inbox it is
    // false, as it is after a deletion; for other tables, or without a data module, it is true.
    // ArchiveClick uses the same rule.
    if (ForwardFromMenuItem(item, table, CurrentIndex()))
        m_context->MessageProcessedMoveToNext(!theDataModule || table != theDataModule->tblInbox);
}

void ResponseComposer::ArchiveClick()
{
    if (!ConfirmDiscardChanges(QStringLiteral("archive it")))
        return;
    // Takes the source table and not CurrentTable, as PendingClick does too: both commands are
    // enabled for originals in the Inbox alone.
    Table *table = m_context->SourceTable();
    if (ArchiveMessage(table, m_context->MessageIndex()))
        m_context->MessageProcessedMoveToNext(!theDataModule || table != theDataModule->tblInbox);
}

void ResponseComposer::PendingClick(QAction *item)
{
    if (!ConfirmDiscardChanges(QStringLiteral("move it to pending")))
        return;
    Table *table = m_context->SourceTable();
    if (!table || !theDataModule || !theDataModule->LocateMessageByIndex(table, m_context->MessageIndex(), true, true))
        return;
    // Read before the move, since afterwards the table may stand on another record, and the
    // comparison below needs to know where it stood.
    const int remembered = table->FieldByName(FieldNames::Message::InternalMessageID).AsInteger();
    try {
        // False means that the message was not moved, and the panel stays with it.
        if (!MoveMessageToPendingWithDelay(item, table))
            return;
    } catch (const std::exception &e) {
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
        return;
    }
    // If the id was 41 and the table still stands on 41, the record has stayed and the window has
    // to step on. If the record is gone, the table is on the one after it or at its end, and a
    // further step would skip a message. The end is tested first, because there is no record to
    // read there.
    const bool same = !table->Eof() && table->FieldByName(FieldNames::Message::InternalMessageID).AsInteger() == remembered;
    m_context->MessageProcessedMoveToNext(same);
}

void ResponseComposer::ClearPendingClick()
{
    m_context->SetOriginalPending(false);
    PendingMessageRecord record;
    record.DueDate = 0;
    record.Flag = -1;
    try {
        SetMessagePending(m_context->SourceTable(), m_context->MessageIndex(), false, record);
    } catch (const std::exception &e) {
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void ResponseComposer::DeleteClick()
{
    const int mode = m_context->Mode();
    // At most one question is asked. An edited reply brings up the one about losing the changes,
    // which mentions the deletion; an unedited one is asked about only if the option is on and
    // there is an original to delete.
    if (Editor->Modified) {
        if (!ConfirmDiscardChanges(QStringLiteral("delete it")))
            return;
    } else if (mode != 0 && Options().ConfirmSingleItemDeletion &&
               Services().prompter->Message(QStringLiteral("Are you sure you want to delete the current message?"),
                                            MsgKind::Confirmation, mbYesNo) != mrYes) {
        return;
    }
    // A new message has no stored record, so there is nothing to delete, and the window just moves
    // on.
    if (mode == 0) {
        m_context->MessageProcessedMoveToNext(false);
        return;
    }
    // Stays false when the deletion throws, so the window does not leave a message that is still
    // there.
    bool deleted = false;
    try {
        // The main window's Delete: counted alike, and the message's View
        // Message windows close.
        deleted = DeleteMessageClosingItsViews(CurrentTable(), CurrentIndex());
    } catch (const std::exception &e) {
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
    if (deleted)
        m_context->MessageProcessedMoveToNext(false);
}

void ResponseComposer::NextClick()
{
    if (!ConfirmDiscardChanges(QStringLiteral("move to another message")))
        return;
    // When there is no further message, the window closes. Its changes have been asked about just
    // before, and a refusal there keeps both the message and the window.
    if (!m_context->GoToNextMessage(true))
        m_context->CloseWindow();
}

void ResponseComposer::PreviousClick()
{
    if (!ConfirmDiscardChanges(QStringLiteral("move to another message")))
        return;
    // The same at the other end: without an earlier message to go to, the window closes.
    if (!m_context->GoToPreviousMessage())
        m_context->CloseWindow();
}
