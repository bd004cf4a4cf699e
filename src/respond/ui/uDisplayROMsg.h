#pragma once
// One stored message shown read-only: a header (date, from, to, cc,
// subject), the body in the editor frame in browse mode and the attachment
// list. Embedded in the respond window, the history search panel, the main
// window's reading pane and the View Message window.
#include "data/uMessageGlobals.h"
#include "fields/MessageRules.h"
#include "shared/KMailRoutine.h"
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class Table;
class TfraEditor;

class TrfmDisplayROMsg : public QWidget {
    Q_OBJECT
public:
    explicit TrfmDisplayROMsg(QWidget *parent = nullptr);
    ~TrfmDisplayROMsg() override;

    TfraEditor *Editor = nullptr;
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

    const TKMessage &Message() const;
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

    TSmtpAddress GetSenderAddress() const;
    TSmtpAddress GetFirstToAddress() const;
    TMsgFieldsForRuleEval GetRuleFields() const;
    // The attachment list's file names.
    QStringList GetAttachmentItems() const;
};
