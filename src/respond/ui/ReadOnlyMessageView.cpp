#include "respond/ui/ReadOnlyMessageView.h"
#include "platform/ProgramServices.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "exchange/MessageFileEditor.h"
#include "mail/RuleRecords.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "records/Contacts.h"
#include "respond/ResponseComposerHost.h"
#include "respond/RespondHostRegister.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/MessageEditorFrame.h"
#include "settings/LiveSettings.h"
#include "shell/MessageCommands.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/ui/ElidedLineEdit.h"
#include "shared/ui/UrlTextEdit.h"
#include "htmledit/ui/HtmlEditor.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A message read here is read in the local Maildir it came from as well, as
// when the user marks it read. An IMAP original is not marked on sight: that
// would hold the view for a round trip to the server on every unread message
// shown (and put up a box for each while the server is away); it is marked
// when the program acts on it, or by Mark as Read. A POP3 message has none.
void MarkOriginalRead(const QString &MessageID)
{
    if (MessageID.isEmpty() || Options().RetrieveMethod != RetrievalMethod::LocalMaildir)
        return;
    Services().messageCommands->MarkMailAccountMessage(MessageID, true);
}

// A header value on one line; one too long for its row ends in "..." and
// shows whole as its tool tip (and when the edit has the focus).
QLineEdit *HeaderEdit(const char *name, QWidget *parent)
{
    auto *edit = new ElidedLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return edit;
}

QLabel *HeaderLabel(const char *name, const QString &text, QWidget *parent, bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A recipients field on one line: line breaks as ", ", blanks and commas off
// both ends.
QString RecipientsLine(const QString &value)
{
    QString text = ReplaceLineBreaks(value, QStringLiteral(", "));
    while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char(',')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char(',')))
        text.chop(1);
    return text;
}

QStringList RecipientLines(const QString &value)
{
    QStringList lines = SplitLines(value);
    lines.removeAll(QString());
    return lines;
}

SmtpAddress AddressOfText(const QString &text)
{
    SmtpAddress address;
    SetSmtpAddressFromText(address, text);
    return address;
}

// The saved message as the message-file routines read it: the stored
// subject and bodies, the copies of the embedded images.
class ViewedMessageFile : public MessageFileEditor {
public:
    ViewedMessageFile(const OutgoingMessage &message, const QString &imageFolder)
        : m_message(message), m_imageFolder(imageFolder)
    {
    }
    void LoadHTMLFile(const QString &, bool) override {}
    void LoadPlainTextFile(const QString &) override {}
    bool HTMLMode() const override { return m_message.HTMLFormat; }
    void SetHTMLMode(bool) override {}
    void SetHTMLBody(const QString &) override {}
    void SetPlainTextBody(const QString &) override {}
    QString Source() const override { return m_message.HTMLFormat ? m_message.Body : QString(); }
    QString PlainText() const override { return m_message.PlainTextBody; }
    QString HTMLBasePath() const override { return m_imageFolder; }
    void SetHTMLBasePath(const QString &) override {}
    QString CharSet() const override { return m_message.CharSet; }
    void SetCharSet(const QString &) override {}
    bool CustomizedPlainText() const override { return false; }
    void SetCustomPlainText(const QString &) override {}
    void SwitchOffCustomPlainText() override {}
    void SetModified(bool) override {}
    void RegisterEmbeddedImages(const QStringList &) override {}
    bool SaveHTMLToFile(const QString &fileName) override { return SaveStringToFile(fileName, m_message.Body); }
    bool SavePlainTextToFile(const QString &fileName) override
    {
        return SaveStringToFile(fileName, m_message.PlainTextBody);
    }

private:
    OutgoingMessage m_message;
    QString m_imageFolder;
};

// A contact record opened from a header edit is modal; a second click while
// it shows only beeps.
bool g_contactRecordOpen = false;

} // namespace

ReadOnlyMessageView::ReadOnlyMessageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmDisplayROMsg"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setAutoFillBackground(true);
    lblFrom = HeaderLabel("lblFrom", QStringLiteral("From:"), pnlHeader, true);
    lblTo = HeaderLabel("lblTo", QStringLiteral("To:"), pnlHeader, true);
    lblCC = HeaderLabel("lblCC", QStringLiteral("Cc:"), pnlHeader, true);
    lblSubject = HeaderLabel("lblSubject", QStringLiteral("Subject:"), pnlHeader, true);
    lblDate = HeaderLabel("lblDate", QStringLiteral("Date:"), pnlHeader, false);
    lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtSender = HeaderEdit("edtSender", pnlHeader);
    edtToRecipients = HeaderEdit("edtToRecipients", pnlHeader);
    edtCcRecipients = HeaderEdit("edtCcRecipients", pnlHeader);
    edtSubject = HeaderEdit("edtSubject", pnlHeader);
    for (QLineEdit *edit : {edtSender, edtToRecipients, edtCcRecipients}) {
        edit->setCursor(Qt::PointingHandCursor);
        edit->installEventFilter(this);
    }
    lblFrom->installEventFilter(this);
    pnlHeader->installEventFilter(this);
    layout->addWidget(pnlHeader);

    Editor = new MessageEditorFrame(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    layout->addWidget(Editor, 1);
    Editor->tmrLiveCheck->stop();
    Editor->Attachments->Setup(Options().GetBlockedAttachmentExtensions(), true, true, {});
    Editor->Attachments->SetAttachmentsEnabled(true);
    Editor->InitializeReadOnly({});
    Editor->SetOptionItems(0);
    Editor->SetEditingToolbarVisible(false);
    Editor->SetFormatSelectorVisible(false);
    ResetTempAttachmentFolder(m_tempFolder);
    ClearMessage();
}

ReadOnlyMessageView::~ReadOnlyMessageView()
{
    RemoveTempAttachmentFolder(m_tempFolder);
    // Messages seen during a run over unread messages are read now.
    if (!m_readLater.isEmpty() && theDataModule && theDataModule->DatabaseOpen())
        SetInboxMessagesRead(m_readLater, true);
}

void ReadOnlyMessageView::SetMessageTable(Table *table) { m_table = table; }
Table *ReadOnlyMessageView::MessageTable() const { return m_table; }

void ReadOnlyMessageView::ClearMessage()
{
    RemoveTempAttachmentFolder(m_tempFolder);
    m_message = OutgoingMessage();
    m_messageIndex = -1;
    m_date = 0;
    m_toList.clear();
    m_ccList.clear();
    m_header.clear();
    m_flag = 0;
    m_internalMessageID = -1;
    m_isPending = false;
    m_dueDate = 0;
    m_historyImage = 168;
    for (QLineEdit *edit : {edtSender, edtToRecipients, edtCcRecipients, edtSubject})
        edit->clear();
    lblDate->setText(QStringLiteral("Date:"));
    if (Editor->HTMLMode())
        Editor->SetHTMLBody(QString());
    Editor->SetPlainTextBody(QString());
    Editor->Attachments->Clear();
    SetCcVisible(false);
}

bool ReadOnlyMessageView::ReloadMessage(QAction *nextItem, QAction *previousItem)
{
    try {
        RemoveTempAttachmentFolder(m_tempFolder);
        MessageGridLink &grid = *Services().messageGridLink;
        if (nextItem)
            nextItem->setEnabled(!grid.FocusedIsLast());
        if (previousItem)
            previousItem->setEnabled(!grid.FocusedIsFirst());
        return LoadCurrentRecord();
    } catch (const std::exception &e) {
        LogError(Routine("ReloadMessage"), e);
        return false;
    }
}

bool ReadOnlyMessageView::ReloadByInternalID(Table *table, qint64 id)
{
    try {
        if (!table || id <= 0 || !table->Active() || !LocateFieldInteger(*table, FieldNames::Message::InternalMessageID, id))
            return false;
        m_table = table;
        return ReloadMessage();
    } catch (const std::exception &e) {
        LogError(Routine("ReloadByInternalID"), e);
        return false;
    }
}

bool ReadOnlyMessageView::LoadCurrentRecord()
{
    if (!m_table || !m_table->Active() || m_table->IsEmpty() || !theDataModule)
        return false;
    Table &t = *m_table;
    ReadMessageContent(t, m_message);
    m_messageIndex = t.FieldByName(FieldNames::Index).AsInteger();
    m_date = t.FieldByName(FieldNames::Message::Date).AsFloat();
    if (m_date < 1)
        m_date = Now();
    lblDate->setText(QStringLiteral("Date: ") + DateToStr(m_date));

    const QString to = t.FieldByName(FieldNames::Message::ToRecipients).AsString();
    const QString cc = t.FieldByName(FieldNames::Message::CCRecipients).AsString();
    m_toList = RecipientLines(to);
    m_ccList = RecipientLines(cc);
    edtToRecipients->setText(RecipientsLine(to));
    edtCcRecipients->setText(RecipientsLine(cc));
    SmtpAddress sender;
    ReadMessageSender(t, sender);
    edtSender->setText(FormatSmtpAddress(sender));
    edtSubject->setText(m_message.Subject);
    for (QLineEdit *edit : {edtSender, edtToRecipients, edtCcRecipients, edtSubject})
        edit->setCursorPosition(0);

    const int setIndex = t.FieldByName(FieldNames::Message::AttachmentSetIndex).AsInteger();
    if (m_message.HTMLFormat) {
        try {
            m_message.Body = ResolveCIDImagesToFiles(m_message.Body, setIndex, m_tempFolder);
        } catch (const std::exception &e) {
            // The body keeps its original image references.
            LogError(Routine("ReloadMessage"), e);
        }
        Editor->SetHTMLBody(m_message.Body);
    } else {
        Editor->SetPlainTextBody(m_message.PlainTextBody);
    }

    m_header = t.FieldByName(FieldNames::Message::Header).AsString();
    m_flag = t.FieldByName(FieldNames::Message::Flag).AsInteger();
    m_internalMessageID = t.FieldByName(FieldNames::Message::InternalMessageID).AsInteger();
    Editor->Attachments->LoadAttachmentSet(setIndex);

    const bool inbox = m_table == theDataModule->tblInbox;
    m_isPending = false;
    m_dueDate = 0;
    m_historyImage = 168;
    if (inbox) {
        m_isPending = theDataModule->IsInboxMessagePending();
        m_dueDate = t.FieldByName(FieldNames::Inbox::PendingDueDate).AsFloat();
        if (t.FieldByName(FieldNames::Inbox::Status).AsInteger() == 0) {
            const QString index = QString::number(m_messageIndex);
            const QString messageID = t.FieldByName(FieldNames::Inbox::MessageID).AsString();
            if (Services().respondHostRegister->Showing() && Options().chkOnlyProcessInboxUnread) {
                // A run over unread messages keeps its records unread until
                // the view goes away.
                if (!m_readLater.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(index)) {
                    m_readLater += (m_readLater.isEmpty() ? QString() : QStringLiteral(",")) + index;
                    MarkOriginalRead(messageID);
                }
            } else {
                SetInboxMessagesRead(index, true);
                MarkOriginalRead(messageID);
            }
        }
    } else if (m_table == theDataModule->tblHistory) {
        m_historyImage = HistoryCodeImageIndex(t.FieldByName(FieldNames::History::HistoryCode).AsInteger());
    }
    SetCcVisible(!edtCcRecipients->text().isEmpty());
    return true;
}

const OutgoingMessage &ReadOnlyMessageView::Message() const { return m_message; }
qint64 ReadOnlyMessageView::MessageIndex() const { return m_messageIndex; }
double ReadOnlyMessageView::Date() const { return m_date; }
QStringList ReadOnlyMessageView::ToList() const { return m_toList; }
QStringList ReadOnlyMessageView::CcList() const { return m_ccList; }
QString ReadOnlyMessageView::Header() const { return m_header; }
int ReadOnlyMessageView::Flag() const { return m_flag; }
qint64 ReadOnlyMessageView::InternalMessageID() const { return m_internalMessageID; }
bool ReadOnlyMessageView::IsPending() const { return m_isPending; }
double ReadOnlyMessageView::DueDate() const { return m_dueDate; }
int ReadOnlyMessageView::HistoryImage() const { return m_historyImage; }

SmtpAddress ReadOnlyMessageView::GetSenderAddress() const { return AddressOfText(edtSender->text()); }

SmtpAddress ReadOnlyMessageView::GetFirstToAddress() const
{
    return m_toList.isEmpty() ? EmptySmtpAddress() : AddressOfText(m_toList.first());
}

MsgFieldsForRuleEval ReadOnlyMessageView::GetRuleFields() const
{
    MsgFieldsForRuleEval fields;
    SetMsgFieldsForRuleEval(m_message.Subject, m_message.PlainTextBody, m_header, GetSenderAddress(),
                            GetFirstToAddress(), &m_toList, &m_ccList, fields);
    return fields;
}

QStringList ReadOnlyMessageView::GetAttachmentItems() const { return Editor->Attachments->GetAttachments(); }

void ReadOnlyMessageView::SetCcVisible(bool visible)
{
    m_ccVisible = visible;
    lblCC->setVisible(visible);
    edtCcRecipients->setVisible(visible);
    LayoutHeader();
}

bool ReadOnlyMessageView::IsCcVisible() const { return m_ccVisible; }

bool ReadOnlyMessageView::IsFocusedInGrid() const
{
    return m_table && m_messageIndex >= 0 && Services().messageGridLink->IsFocusedMessage(m_table, m_messageIndex);
}

bool ReadOnlyMessageView::SaveMessage()
{
    const QString fileName = AskMessageSaveFileName(
        m_message.HTMLFormat, CheckOverwriteFile ? CheckOverwriteFile : [](const QString &file) {
            return Services().messageGridLink->CheckOverwriteFile(file);
        });
    if (fileName.isEmpty())
        return false;
    QStringList images;
    if (!m_tempFolder.Folder.isEmpty()) {
        const QDir folder(m_tempFolder.Folder);
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            images.append(folder.filePath(name));
    }
    ViewedMessageFile file(m_message, m_tempFolder.Folder);
    return SaveMessageToFile(fileName, m_message.Subject, file, GetAttachmentItems(), images);
}

// The header's rows from the top: From (with the date on the right), To,
// Cc when shown, Subject; the header ends below the subject. Where the sender
// and the date do not both fit on the first row (a narrow reading pane), the
// date takes a row of its own below it.
void ReadOnlyMessageView::LayoutHeader()
{
    const int width = pnlHeader->width() > 0 ? pnlHeader->width() : qMax(this->width(), 300);
    const int rowHeight = edtSubject->sizeHint().height();
    const int left = 6;
    int labelWidth = 0;
    for (QLabel *label : {lblFrom, lblTo, lblCC, lblSubject})
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    const int editLeft = left + labelWidth + 6;
    const int editWidth = qMax(width - 8 - editLeft, 20);
    int top = 4;
    const int dateWidth = lblDate->sizeHint().width();
    const int dateLeft = width - 8 - dateWidth;
    // The sender's text and the two pixels a frameless edit keeps on each
    // side of it.
    const QMargins margins = edtSender->textMargins();
    const int senderWidth = edtSender->fontMetrics().horizontalAdvance(edtSender->text()) + margins.left() +
                            margins.right() + 2 * 2 + 1;
    const bool dateBeside = editLeft + senderWidth + 6 <= dateLeft;
    lblFrom->setGeometry(left, top, labelWidth, rowHeight);
    edtSender->setGeometry(editLeft, top, dateBeside ? dateLeft - 6 - editLeft : editWidth, rowHeight);
    if (!dateBeside)
        top += rowHeight;
    lblDate->setGeometry(qMax(dateLeft, left), top, qMin(dateWidth, width - 8 - left), rowHeight);
    top += rowHeight;
    lblTo->setGeometry(left, top, labelWidth, rowHeight);
    edtToRecipients->setGeometry(editLeft, top, editWidth, rowHeight);
    top += rowHeight;
    if (m_ccVisible) {
        lblCC->setGeometry(left, top, labelWidth, rowHeight);
        edtCcRecipients->setGeometry(editLeft, top, editWidth, rowHeight);
        top += rowHeight;
    }
    lblSubject->setGeometry(left, top, labelWidth, rowHeight);
    edtSubject->setGeometry(editLeft, top, editWidth, rowHeight);
    const int height = edtSubject->geometry().bottom() + 1 + 4;
    if (pnlHeader->height() != height) {
        pnlHeader->setFixedHeight(height);
        // The body moves at once, not at the next layout pass.
        if (!m_layingOut && layout()) {
            m_layingOut = true;
            layout()->activate();
            m_layingOut = false;
        }
    }
}

void ReadOnlyMessageView::HeaderEditClick(QLineEdit *edit)
{
    QString text;
    if (edit == edtSender)
        text = edit->text();
    else if (edit == edtToRecipients)
        text = m_toList.value(0);
    else
        text = m_ccList.value(0);
    if (text.trimmed().isEmpty() || g_contactRecordOpen) {
        QApplication::beep();
        return;
    }
    g_contactRecordOpen = true;
    try {
        OpenContactRecord(AddressOfText(text), -1);
    } catch (const std::exception &e) {
        LogError(Routine("OpenContactRecord"), e);
        ShowError(ErrorText(e));
    }
    g_contactRecordOpen = false;
}

bool ReadOnlyMessageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlHeader && event->type() == QEvent::Resize)
        LayoutHeader();
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == lblFrom) {
            // Ctrl+click on "From:" turns the editor's live spelling off.
            if (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)
                Editor->tmrLiveCheck->stop();
        } else if (watched == edtSender || watched == edtToRecipients || watched == edtCcRecipients) {
            auto *edit = static_cast<QLineEdit *>(watched);
            // A drag that selected text is no click.
            if (!edit->hasSelectedText())
                HeaderEditClick(edit);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReadOnlyMessageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_message.HTMLFormat && m_messageIndex >= 0 && Editor->TextEditor->toPlainText().isEmpty()
        && !m_message.PlainTextBody.isEmpty())
        Editor->SetPlainTextBody(m_message.PlainTextBody);
    LayoutHeader();
}

void ReadOnlyMessageView::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp)
        OnKeyUp(event);
    else
        QWidget::keyReleaseEvent(event);
}

void SetMessageViewAttachmentsVisible(ReadOnlyMessageView *view, bool flag)
{
    if (view)
        view->Editor->Attachments->SetAttachmentsEnabled(flag);
}
