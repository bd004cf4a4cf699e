/*
 * Shows one message read-only: header lines on top and below them either a plain-text page or an
 * HTML page. Loading takes the table's current record, fills the header, then picks the page by
 * the message's format. The HTML control is made on first need and may still be loading, so its
 * body is parked and written when the control signals that it is ready. Inline images are unpacked
 * to a temporary folder, which is removed on the next load, on clearing and on destruction.
 */
#include "shell/ui/PreviewMessage.h"
#include "data/FieldNames.h"
#include "data/QVdata.h"
#include "htmledit/ui/ProfDHTMLEdit2.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "shared/KRoutine.h"
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A read-only edit without frame or background looks like a label, but its text can be selected
// and copied, and a long line can be scrolled.
QLineEdit *HeaderEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("background: transparent"));
    return edit;
}

QLabel *HeaderLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A recipients field on one line: line breaks as ", ", blanks and commas off
// both ends.
QString RecipientsLine(const QString &value)
{
    // "Ann", line break, "Bob", line break first becomes "Ann, Bob, " and the loops below then
    // trim it to "Ann, Bob". A value of only blanks, commas and line breaks ends up empty, which
    // hides the Cc row in ReloadMessage.
    QString text = ReplaceLineBreaks(value, QStringLiteral(", "));
    while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char(',')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char(',')))
        text.chop(1);
    return text;
}

} // namespace

TrfmPreviewMessage::TrfmPreviewMessage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("pnlHeader"));
    auto *grid = new QGridLayout(m_header);
    grid->setContentsMargins(6, 4, 8, 4);
    grid->setVerticalSpacing(1);
    grid->addWidget(HeaderLabel(QStringLiteral("From:"), m_header), 0, 0);
    grid->addWidget(edtSender = HeaderEdit("edtSender", m_header), 0, 1);
    lblDate = new QLabel(QStringLiteral("Date:"), m_header);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblDate, 0, 2);
    grid->addWidget(HeaderLabel(QStringLiteral("To:"), m_header), 1, 0);
    // Spans two columns so that it also runs under the date, which takes up the third column in
    // the first row only.
    grid->addWidget(edtToRecipients = HeaderEdit("edtToRecipients", m_header), 1, 1, 1, 2);
    m_ccLabel = HeaderLabel(QStringLiteral("Cc:"), m_header);
    m_ccLabel->setObjectName(QStringLiteral("lblCC"));
    grid->addWidget(m_ccLabel, 2, 0);
    grid->addWidget(edtCcRecipients = HeaderEdit("edtCcRecipients", m_header), 2, 1, 1, 2);
    QLabel *subject = HeaderLabel(QStringLiteral("Subject:"), m_header);
    subject->setObjectName(QStringLiteral("lblSubject"));
    grid->addWidget(subject, 3, 0);
    grid->addWidget(edtSubject = HeaderEdit("edtSubject", m_header), 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(m_header);
    m_bodies = new QStackedWidget(this);
    m_text = new QPlainTextEdit(m_bodies);
    m_text->setObjectName(QStringLiteral("TextEditor"));
    m_text->setReadOnly(true);
    m_bodies->addWidget(m_text);
    layout->addWidget(m_bodies, 1);
    // Has to come last, since it uses the edits, the date label and both body members made above.
    ClearMessage();
}

TrfmPreviewMessage::~TrfmPreviewMessage() { RemoveTempAttachmentFolder(m_tempFolder); }

// Back to the state without a message: index -1, empty header, and the text page in front. An HTML
// control that was already made is kept for the next HTML message.
void TrfmPreviewMessage::ClearMessage()
{
    RemoveTempAttachmentFolder(m_tempFolder);
    m_message = TKMessage();
    m_messageIndex = -1;
    m_shownBody.clear();
    for (QLineEdit *edit : {edtSender, edtToRecipients, edtCcRecipients, edtSubject})
        edit->clear();
    lblDate->setText(QStringLiteral("Date:"));
    m_text->clear();
    m_bodies->setCurrentWidget(m_text);
}

// Returns false without touching the display when there is no table, it is not active or it has no
// records. False after an exception can leave the pane partly filled with the new message. The
// unread message is marked as read last, so one that failed to show stays unread.
bool TrfmPreviewMessage::ReloadMessage(Table *MessageTable)
{
    if (!MessageTable || !MessageTable->Active() || MessageTable->IsEmpty())
        return false;
    try {
        // The old message's image files go first, because m_tempFolder tracks one folder and is
        // handed to ResolveCIDImagesToFiles for the new message below.
        RemoveTempAttachmentFolder(m_tempFolder);
        Table &t = *MessageTable;
        ReadMessageContent(t, m_message);
        m_messageIndex = t.FieldByName(FieldNames::Index).AsInteger();
        TDateTime date = t.FieldByName(FieldNames::Message::Date).AsFloat();
        // A value below 1, such as 0, counts as no date and shows today's date instead of one at
        // the very start of the date range.
        if (date < 1)
            date = Now();
        lblDate->setText(QStringLiteral("Date: ") + DateToStr(date));
        edtToRecipients->setText(RecipientsLine(t.FieldByName(FieldNames::Message::ToRecipients).AsString()));
        edtCcRecipients->setText(RecipientsLine(t.FieldByName(FieldNames::Message::CCRecipients).AsString()));
        TSmtpAddress sender;
        ReadMessageSender(t, sender);
        edtSender->setText(FormatSmtpAddress(sender));
        edtSubject->setText(m_message.Subject);
        // setText leaves the cursor at the end, which would scroll a long recipients list to its
        // tail. This shows its beginning.
        for (QLineEdit *edit : {edtSender, edtToRecipients, edtCcRecipients, edtSubject})
            edit->setCursorPosition(0);
        // Tested on the trimmed text, so a field holding just separators hides the row too.
        const bool cc = !edtCcRecipients->text().isEmpty();
        m_ccLabel->setVisible(cc);
        edtCcRecipients->setVisible(cc);
        if (m_message.HTMLFormat) {
            QString body = m_message.Body;
            // Has its own handler so that a missing image does not lose the message: body is
            // assigned only if the call returns, and otherwise still holds the stored HTML.
            try {
                body = ResolveCIDImagesToFiles(body, t.FieldByName(FieldNames::Message::AttachmentSetIndex).AsInteger(),
                                               m_tempFolder);
            } catch (const std::exception &) {
                // The body keeps its original image references.
            }
            showHTML(body);
        } else {
            m_shownBody = m_message.PlainTextBody;
            m_text->setPlainText(m_shownBody);
            m_bodies->setCurrentWidget(m_text);
        }
        // Showing an unread Inbox message reads it.
        if (dmQV && MessageTable == dmQV->tblInbox && t.FieldByName(FieldNames::Inbox::Status).AsInteger() == 0)
            SetInboxMessagesRead(QString::number(m_messageIndex), true);
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("ReloadMessage")), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}

// Sets the body aside and tries to write it at once. If a second message is chosen while the
// control is still loading, it replaces the first, and only the second is written.
void TrfmPreviewMessage::showHTML(const QString &html)
{
    m_shownBody = html;
    if (!m_html) {
        // The HTML control is made when the first HTML message is shown; it
        // takes the body once its first document is ready.
        m_html = new TProfDHTMLEdit2(m_bodies, true);
        m_html->setObjectName(QStringLiteral("HTMLEditor"));
        m_bodies->addWidget(m_html);
        // Either signal can mean that the control has become ready, so both retry the write. With
        // nothing pending, the slot returns at once.
        connect(m_html, &TProfDHTMLEdit2::OnCreate, this, &TrfmPreviewMessage::writePendingHTML);
        connect(m_html, &TProfDHTMLEdit2::OnSetSource, this, &TrfmPreviewMessage::writePendingHTML);
    }
    m_bodies->setCurrentWidget(m_html);
    m_pendingHTML = html;
    m_htmlPending = true;
    writePendingHTML();
}

void TrfmPreviewMessage::writePendingHTML()
{
    if (!m_html || !m_htmlPending || m_html->IsLoading())
        return;
    // Cleared before the write, so that an OnSetSource raised during the call finds nothing
    // pending and does not write the same body again. A refused write sets it again, and the next
    // signal or showHTML call retries.
    m_htmlPending = false;
    if (!m_html->WriteDocumentSource(m_pendingHTML))
        m_htmlPending = true;
}
