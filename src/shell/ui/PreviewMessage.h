#pragma once
// The reading pane's view of one stored message, read-only: a header (date,
// from, to, cc, subject) above the body, an HTML body in the HTML control in
// browse mode, a plain body in a read-only text box.
#include "data/uMessageGlobals.h"
#include "shared/KMailRoutine.h"
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QGridLayout;
class Table;
class TProfDHTMLEdit2;

class TrfmPreviewMessage : public QWidget {
    Q_OBJECT
public:
    explicit TrfmPreviewMessage(QWidget *parent = nullptr);
    ~TrfmPreviewMessage() override;

    // Loads the current record of the table; false (and nothing shown) on
    // any error. An unread Inbox message is marked read.
    bool ReloadMessage(Table *MessageTable);
    void ClearMessage();

    qint64 MessageIndex() const { return m_messageIndex; }
    bool IsHTML() const { return m_message.HTMLFormat; }
    // The body the view shows (for an HTML message with its images resolved).
    QString ShownBody() const { return m_shownBody; }
    TProfDHTMLEdit2 *HTMLEditor() const { return m_html; }
    QPlainTextEdit *TextEditor() const { return m_text; }

    QLabel *lblDate = nullptr;
    QLineEdit *edtSender = nullptr;
    QLineEdit *edtToRecipients = nullptr;
    QLineEdit *edtCcRecipients = nullptr;
    QLineEdit *edtSubject = nullptr;

private:
    void showHTML(const QString &html);
    void writePendingHTML();

    QWidget *m_header = nullptr;
    QLabel *m_ccLabel = nullptr;
    QStackedWidget *m_bodies = nullptr;
    QPlainTextEdit *m_text = nullptr;
    TProfDHTMLEdit2 *m_html = nullptr;
    QString m_pendingHTML;
    bool m_htmlPending = false;
    QString m_shownBody;
    TKMessage m_message;
    qint64 m_messageIndex = -1;
    TTempAttachmentFolder m_tempFolder;
};
