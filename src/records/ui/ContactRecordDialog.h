#pragma once
// "Contact Record": shows and edits one contact (the current record of the
// Contacts table, which the main window's contact grid shows too): address
// and names, details, comments, older addresses, custom fields, counters and
// the messages exchanged with the contact. Creates new contacts, steps
// through the contact grid, deletes, writes to the contact and writes the
// record out as text.
#include "records/ContactRecord.h"
#include "shared/MailRecords.h"
#include "shared/ui/DialogBase.h"
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QKeyEvent;
class QPlainTextEdit;
class QPrinter;
class QTabWidget;
class QTreeWidget;
class CustomFieldGrid;
class GlyphButton;

class ContactRecordDialog : public DialogBase {
    Q_OBJECT
public:
    // For a new contact the boxes are prefilled from Address; otherwise the
    // dialog shows the current contact.
    ContactRecordDialog(bool IsNew, const SmtpAddress &Address, QWidget *parent = nullptr);
    ~ContactRecordDialog() override;

    // Shows the print dialog for Printer; false when cancelled. Tests print
    // into a PDF file instead.
    std::function<bool(QPrinter &Printer)> RunPrintDialog;

    bool IsNew() const { return m_state.IsNew; }
    const ContactRecordState &State() const { return m_state; }

    // Handlers.
    bool SaveChanges();
    void btnOKClick();
    void btnPriorClick(int Step);
    void btnDeleteClick();
    void btnViewMessageClick();
    void lnkSendMessageClick();
    void lnkExportClick();
    // 0 save to a file, 1 print, 2 copy.
    void tbiDoExport(int Kind);
    void pgcMemberChange();
    // A released key of the dialog (Esc cancels through the base): F12 saves
    // the record to a file, Ctrl+D and Alt+D delete, Ctrl+P prints, Ctrl+S is
    // OK, Ctrl+comma and Ctrl+full stop go to the prior and next contact.
    // True when the key was one of them.
    bool FormKeyUp(QKeyEvent *event);
    // The record as the export writes it.
    QStringList RecordLines();

    QLineEdit *edtemail, *dbeFullName;
    QTabWidget *pgcMember;
    QWidget *tabGeneral, *tabCustomFields, *tabHistory;
    QLineEdit *dbeFirstName, *dbeLastName, *dbeCompany, *dbeCountry, *dbePhone, *dbeMobile, *dbeFax;
    QPlainTextEdit *dbeAddress, *memComments;
    QListWidget *lbxOldEmails;
    CustomFieldGrid *sgdCustomFields;
    GlyphButton *btnAddField, *btnRemoveField;
    QLabel *lblInsertDate, *lblAdminSent, *lblUserSent;
    QTreeWidget *dxgHistory;
    GlyphButton *btnViewMessage;
    QLabel *lnkSendMessage, *lnkExport;
    GlyphButton *btnPrior, *btnNext, *btnDelete, *btnOK, *btnCancel, *btnHelp;
    QMenu *popExport;
    QAction *tbiSave, *tbiPrint, *tbiCopy;

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Loads the current contact; AfterMove: closes the dialog when there is
    // none instead of saying so.
    bool LoadCurrent(bool AfterMove);
    void LoadHistory();
    ContactRecordForm Form() const;
    void SetForm(const ContactRecordForm &Form);
    bool HistoryHidden() const;

    ContactRecordState m_state;
    SmtpAddress m_prefill;
    bool m_historyLoaded = false;
    bool m_loading = false;
    bool m_shown = false;
    QVector<ContactHistoryRow> m_history;
};
