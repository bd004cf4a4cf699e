#pragma once
// One stored message shown read-only: a header (date, from, to, cc,
// subject), the body in the editor frame in browse mode and the attachment
// list. Embedded in the respond window, the history search panel, the main
// window's reading pane and the View Message window.
#include "data/MessageRecords.h"
#include "fields/MessageRules.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class Table;
class MessageEditorFrame;

class ReadOnlyMessageView : public QWidget {
    Q_OBJECT
public:
    explicit ReadOnlyMessageView(QWidget *parent = nullptr);
    ~ReadOnlyMessageView() override;

    MessageEditorFrame *Editor = nullptr;
    QLabel *lblDate = nullptr;
    QLineEdit *edtSender = nullptr;
    QLineEdit *edtToRecipients = nullptr;
    QLineEdit *edtCcRecipients = nullptr;
    QLineEdit *edtSubject = nullptr;

    void SetMessageTable(Table *table);
    Table *MessageTable() const;
    // Loads the current record of the message table; false on any error.
    // The items given are enabled by the main window's grid.
    bool ReloadMessage(QAction *nextItem = nullptr, QAction *previousItem = nullptr);
    // Loads the record of the table with this InternalMessageID (id > 0).
    bool ReloadByInternalID(Table *table, qint64 id);
    void ClearMessage();

    const OutgoingMessage &Message() const;
    qint64 MessageIndex() const;
    double Date() const;
    QStringList ToList() const;
    QStringList CcList() const;
    QString Header() const;
    int Flag() const;
    qint64 InternalMessageID() const;
    bool IsPending() const;
    double DueDate() const;
    int HistoryImage() const;

    SmtpAddress GetSenderAddress() const;
    SmtpAddress GetFirstToAddress() const;
    MsgFieldsForRuleEval GetRuleFields() const;
    // The attachment list's file names.
    QStringList GetAttachmentItems() const;

    // ---- further members ----
    QWidget *pnlHeader = nullptr;
    QLabel *lblFrom = nullptr;
    QLabel *lblTo = nullptr;
    QLabel *lblCC = nullptr;
    QLabel *lblSubject = nullptr;

    void SetCcVisible(bool visible);
    bool IsCcVisible() const;
    // The loaded message is the focused row of the main window's grid.
    bool IsFocusedInGrid() const;
    // Asks for a file name and saves subject, body and attachments; false
    // when cancelled or failed.
    bool SaveMessage();
    // Indexes (comma-joined) of Inbox messages read when the view goes away.
    QString ReadLater() const { return m_readLater; }
    // The temporary folder of the shown message's embedded images.
    const TempAttachmentFolder &TempFolder() const { return m_tempFolder; }
    // The host's key handler for key releases in the view.
    std::function<void(QKeyEvent *)> OnKeyUp;
    // The question before an existing file is replaced by Save (the main
    // window's); none: replaced without asking.
    std::function<bool(const QString &)> CheckOverwriteFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void LayoutHeader();
    void HeaderEditClick(QLineEdit *edit);
    bool LoadCurrentRecord();

    Table *m_table = nullptr;
    OutgoingMessage m_message;
    qint64 m_messageIndex = -1;
    double m_date = 0;
    QStringList m_toList;
    QStringList m_ccList;
    QString m_header;
    int m_flag = 0;
    qint64 m_internalMessageID = -1;
    bool m_isPending = false;
    double m_dueDate = 0;
    int m_historyImage = 168;
    QString m_readLater;
    TempAttachmentFolder m_tempFolder;
    bool m_ccVisible = true;
    bool m_layingOut = false;
};

// Shows or hides the view's attachment list (the reading pane hides it).
void SetMessageViewAttachmentsVisible(ReadOnlyMessageView *view, bool flag);
