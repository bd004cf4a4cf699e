#pragma once
// The address block of an outgoing message: From, To, Cc, Bcc and Subject.
#include "shared/MailRecords.h"
#include <QFrame>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class Table;

class RecipientsFrame : public QFrame {
    Q_OBJECT
public:
    enum RecipientKind { rkTo = 0, rkCc = 1, rkBcc = 2 };

    explicit RecipientsFrame(QWidget *parent = nullptr);

    void Setup(const SmtpAddress &sender, bool showFrom, bool showBcc);
    void SetFromVisible(bool flag);
    void SetBccVisible(bool flag);
    bool IsFromVisible() const;
    SmtpAddress GetSenderAddress() const;
    void SetSenderAddress(const SmtpAddress &address);
    // The fields as lists, refilled on every call.
    const QStringList &GetToList();
    const QStringList &GetCcList();
    const QStringList &GetBccList();
    bool ValidateRecipients();
    void AddRecipients(int kind, const QStringList &addresses, bool skipIgnored);
    void ClearRecipients();
    // The current record's ToRecipients, CCRecipients and BCCRecipients
    // (one address a line).
    void LoadRecipients(Table &table, bool skipIgnored);
    QString GetSubject() const;
    void SetSubject(const QString &text);
    void SetTo(const QString &text);
    void SetCc(const QString &text);
    void SetBcc(const QString &text);
    bool IsSubjectFocused() const;
    void FocusSubject();
    // The address-list dialog over a list (replaced on OK).
    static bool EditEmailAddressList(QStringList &list, const QString &prompt, QWidget *parent = nullptr);

    QWidget *pnlFrom, *pnlRecipients, *pnlBCC, *pnlSubject;
    QPushButton *btnFrom, *btnAddTo, *btnAddCC, *btnAddBCC;
    QComboBox *edtFrom;
    QLineEdit *edtTo, *edtCC, *edtBCC, *edtSubject;
    QLabel *lblSubject;

Q_SIGNALS:
    // The user changed a recipient or the subject (typed, or through a
    // Cc... style list); what the program fills in does not count.
    void UserEdited();

private:
    void Restack();
    void EditField(QLineEdit *edit, const QString &prompt);
    void AskFrom();
    QLineEdit *FieldOf(int kind) const;

    QStringList m_to, m_cc, m_bcc;
    bool m_fromWanted = false;
};
