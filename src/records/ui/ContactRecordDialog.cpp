#include "records/ui/ContactRecordDialog.h"
#include "settings/HelpTopics.h"
#include "data/DataModule.h"
#include "data/RecordRoutines.h"
#include "data/FieldNames.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/ImageRegistry.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/ContactRecordHost.h"
#include "records/Contacts.h"
#include "records/ui/CustomFieldGrid.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/FileRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
namespace FN = FieldNames::Contacts;

// The page shown last, for the rest of the run.
int RememberedPage = 0;

const QString HelpTopic = HelpTopics::ContactRecord;

QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *label = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent), name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}
} // namespace

ContactRecordDialog::ContactRecordDialog(bool IsNew, const SmtpAddress &Address, QWidget *parent)
    : DialogBase(parent), m_prefill(Address)
{
    m_state.IsNew = IsNew;
    setObjectName(QStringLiteral("dlgContactRecord"));
    setWindowTitle(QStringLiteral("Contact Record"));
    RunPrintDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    auto *main = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    edtemail = Named(new QLineEdit(this), "edtemail");
    dbeFullName = Named(new QLineEdit(this), "dbeFullName");
    top->addRow(QStringLiteral("E-mail:"), edtemail);
    top->addRow(QStringLiteral("Full Name:"), dbeFullName);
    main->addLayout(top);

    pgcMember = Named(new QTabWidget(this), "pgcMember");
    main->addWidget(pgcMember, 1);

    // " General "
    tabGeneral = Named(new QWidget(pgcMember), "tabGeneral");
    {
        auto *g = new QGridLayout(tabGeneral);
        dbeFirstName = Named(new QLineEdit(tabGeneral), "dbeFirstName");
        dbeLastName = Named(new QLineEdit(tabGeneral), "dbeLastName");
        dbeCompany = Named(new QLineEdit(tabGeneral), "dbeCompany");
        dbeAddress = Named(new QPlainTextEdit(tabGeneral), "dbeAddress");
        dbeAddress->setTabChangesFocus(true);
        dbeAddress->setMaximumHeight(70);
        dbeCountry = Named(new QLineEdit(tabGeneral), "dbeCountry");
        dbePhone = Named(new QLineEdit(tabGeneral), "dbePhone");
        dbeMobile = Named(new QLineEdit(tabGeneral), "dbeMobile");
        dbeFax = Named(new QLineEdit(tabGeneral), "dbeFax");
        memComments = Named(new QPlainTextEdit(tabGeneral), "memComments");
        memComments->setTabChangesFocus(true);
        lbxOldEmails = Named(new QListWidget(tabGeneral), "lbxOldEmails");
        lbxOldEmails->setMaximumHeight(70);
        int row = 0;
        auto add = [&](const char *caption, QWidget *w) {
            g->addWidget(new QLabel(QString::fromLatin1(caption), tabGeneral), row, 0, Qt::AlignTop);
            g->addWidget(w, row++, 1);
        };
        add("First Name:", dbeFirstName);
        add("Last Name:", dbeLastName);
        add("Company:", dbeCompany);
        add("Address:", dbeAddress);
        add("Country:", dbeCountry);
        add("Phone:", dbePhone);
        add("Mobile:", dbeMobile);
        add("Fax:", dbeFax);
        add("Comments:", memComments);
        add("Old Email Addresses:", lbxOldEmails);
        g->setColumnStretch(1, 1);
    }
    pgcMember->addTab(tabGeneral, QStringLiteral(" General "));

    // " Custom Fields "
    tabCustomFields = Named(new QWidget(pgcMember), "tabCustomFields");
    {
        auto *l = new QVBoxLayout(tabCustomFields);
        sgdCustomFields = new CustomFieldGrid(tabCustomFields);
        l->addWidget(sgdCustomFields, 1);
        const CustomFieldButtons buttons = NewCustomFieldButtons(sgdCustomFields, cftContact, tabCustomFields);
        btnAddField = buttons.add;
        btnRemoveField = buttons.remove;
        l->addLayout(buttons.row);
        connect(sgdCustomFields, &CustomFieldGrid::Edited, this, [this] { m_state.CustomFieldsEdited = true; });
    }
    pgcMember->addTab(tabCustomFields, QStringLiteral(" Custom Fields "));

    // " History "
    tabHistory = Named(new QWidget(pgcMember), "tabHistory");
    {
        auto *l = new QVBoxLayout(tabHistory);
        auto *f = new QFormLayout;
        lblInsertDate = Named(new QLabel(tabHistory), "lblInsertDate");
        lblAdminSent = Named(new QLabel(tabHistory), "lblAdminSent");
        lblUserSent = Named(new QLabel(tabHistory), "lblUserSent");
        f->addRow(QStringLiteral("Record Date:"), lblInsertDate);
        f->addRow(QStringLiteral("Messages sent to contact:"), lblAdminSent);
        f->addRow(QStringLiteral("Messages sent by contact:"), lblUserSent);
        l->addLayout(f);
        dxgHistory = Named(new QTreeWidget(tabHistory), "dxgHistory");
        dxgHistory->setRootIsDecorated(false);
        dxgHistory->setHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("From"), QStringLiteral("To"),
                                     QStringLiteral("Subject"), QStringLiteral("Size")});
        dxgHistory->header()->resizeSection(0, 26);
        dxgHistory->header()->resizeSection(1, 150);
        dxgHistory->header()->resizeSection(2, 120);
        dxgHistory->header()->resizeSection(3, 90);
        l->addWidget(dxgHistory, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        btnViewMessage = NamedButton(QStringLiteral("View Message..."), "btnViewMessage", tabHistory);
        buttons->addWidget(btnViewMessage);
        l->addLayout(buttons);
        connect(btnViewMessage, &QPushButton::clicked, this, &ContactRecordDialog::btnViewMessageClick);
        connect(dxgHistory, &QTreeWidget::itemDoubleClicked, this, [this] { btnViewMessageClick(); });
    }
    pgcMember->addTab(tabHistory, QStringLiteral(" History "));

    // Links and buttons.
    auto *links = new QHBoxLayout;
    lnkSendMessage = Link(QStringLiteral("Email Contact"), "lnkSendMessage", this);
    lnkExport = Link(QStringLiteral("Export Record"), "lnkExport", this);
    links->addWidget(lnkSendMessage);
    links->addSpacing(16);
    links->addWidget(lnkExport);
    links->addStretch(1);
    main->addLayout(links);
    connect(lnkSendMessage, &QLabel::linkActivated, this, &ContactRecordDialog::lnkSendMessageClick);
    connect(lnkExport, &QLabel::linkActivated, this, &ContactRecordDialog::lnkExportClick);

    auto *bottom = new QHBoxLayout;
    btnPrior = NamedButton(QStringLiteral("Prior Contact"), "btnPrior", this);
    btnNext = NamedButton(QStringLiteral("Next Contact"), "btnNext", this);
    btnDelete = NamedButton(QStringLiteral("Delete Contact"), "btnDelete", this);
    bottom->addWidget(btnPrior);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnDelete);
    bottom->addStretch(1);
    // OK closes with mrOK once the record is saved (FormCloseQuery).
    btnOK = Named(new GlyphButton(GlyphButton::bkOK, this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new GlyphButton(GlyphButton::bkCancel, this), "btnCancel");
    btnHelp = Named(new GlyphButton(GlyphButton::bkHelp, this), "btnHelp");
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnHelp);
    main->addLayout(bottom);
    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnPriorClick(+1); });
    connect(btnDelete, &QPushButton::clicked, this, &ContactRecordDialog::btnDeleteClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopic); });

    popExport = Named(new QMenu(this), "popExport");
    tbiSave = popExport->addAction(QStringLiteral("Save to File..."));
    tbiSave->setObjectName(QStringLiteral("tbiSave"));
    tbiPrint = popExport->addAction(QStringLiteral("Output to Printer..."));
    tbiPrint->setObjectName(QStringLiteral("tbiPrint"));
    tbiCopy = popExport->addAction(QStringLiteral("Copy to Clipboard"));
    tbiCopy->setObjectName(QStringLiteral("tbiCopy"));
    connect(tbiSave, &QAction::triggered, this, [this] { tbiDoExport(0); });
    connect(tbiPrint, &QAction::triggered, this, [this] { tbiDoExport(1); });
    connect(tbiCopy, &QAction::triggered, this, [this] { tbiDoExport(2); });

    // Edit flags.
    connect(edtemail, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_state.AddressEdited = true;
    });
    for (QLineEdit *e : {dbeFullName, dbeFirstName, dbeLastName, dbeCompany, dbeCountry, dbePhone, dbeMobile, dbeFax})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                m_state.DetailsEdited = true;
        });
    for (QPlainTextEdit *e : {dbeAddress, memComments})
        connect(e, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_loading)
                m_state.DetailsEdited = true;
        });
    connect(pgcMember, &QTabWidget::currentChanged, this, &ContactRecordDialog::pgcMemberChange);

    // Set-up for a new or an existing contact.
    btnPrior->setVisible(!IsNew);
    btnNext->setVisible(!IsNew);
    btnDelete->setVisible(!IsNew);
    if (IsNew) {
        m_loading = true;
        SetForm(NewContactForm(Address));
        m_loading = false;
    }
    {
        const QSignalBlocker block(pgcMember);
        pgcMember->setCurrentIndex(qBound(0, RememberedPage, pgcMember->count() - 1));
    }
    resize(520, 560);
}

bool ContactRecordDialog::FormKeyUp(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    std::function<void()> run;
    if (key == Qt::Key_F12 && mods == Qt::NoModifier)
        run = [this] { tbiDoExport(0); };
    else if (key == Qt::Key_D && (mods == Qt::ControlModifier || mods == Qt::AltModifier))
        run = [this] { btnDeleteClick(); };
    else if (key == Qt::Key_P && mods == Qt::ControlModifier)
        run = [this] { tbiDoExport(1); };
    else if (key == Qt::Key_S && mods == Qt::ControlModifier)
        run = [this] { btnOKClick(); };
    else if (key == Qt::Key_Comma && mods == Qt::ControlModifier)
        run = [this] { btnPriorClick(-1); };
    else if (key == Qt::Key_Period && mods == Qt::ControlModifier)
        run = [this] { btnPriorClick(+1); };
    if (!run || event->isAutoRepeat())
        return false;
    run();
    return true;
}

bool ContactRecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog sees its keys before the control that has the focus.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this && FormKeyUp(static_cast<QKeyEvent *>(event)))
        return true;
    return DialogBase::eventFilter(watched, event);
}

bool ContactRecordDialog::HistoryHidden() const { return m_state.IsNew || Options().DisableHistory; }

void ContactRecordDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        qApp->installEventFilter(this);
        FormShow();
    }
}

ContactRecordDialog::~ContactRecordDialog() { qApp->removeEventFilter(this); }

void ContactRecordDialog::FormShow()
{
    pgcMember->setTabVisible(pgcMember->indexOf(tabHistory), !HistoryHidden());
    if (m_state.IsNew) {
        sgdCustomFields->ShowFieldNames(cftContact);
        btnViewMessage->setEnabled(false);
        // The boxes were prefilled; only what the user types counts as edited.
        m_state.AddressEdited = m_state.DetailsEdited = m_state.CustomFieldsEdited = false;
    } else {
        LoadCurrent(false);
    }
    if (m_state.IsNew || !pgcMember->isTabVisible(pgcMember->currentIndex()))
        pgcMember->setCurrentWidget(tabGeneral);
}

ContactRecordForm ContactRecordDialog::Form() const
{
    ContactRecordForm f;
    f.Email = edtemail->text();
    f.FullName = dbeFullName->text();
    f.FirstName = dbeFirstName->text();
    f.LastName = dbeLastName->text();
    f.Company = dbeCompany->text();
    f.Address = dbeAddress->toPlainText();
    f.Country = dbeCountry->text();
    f.Phone = dbePhone->text();
    f.Mobile = dbeMobile->text();
    f.Fax = dbeFax->text();
    f.Comments = memComments->toPlainText();
    return f;
}

void ContactRecordDialog::SetForm(const ContactRecordForm &f)
{
    edtemail->setText(f.Email);
    dbeFullName->setText(f.FullName);
    dbeFirstName->setText(f.FirstName);
    dbeLastName->setText(f.LastName);
    dbeCompany->setText(f.Company);
    dbeAddress->setPlainText(f.Address);
    dbeCountry->setText(f.Country);
    dbePhone->setText(f.Phone);
    dbeMobile->setText(f.Mobile);
    dbeFax->setText(f.Fax);
    memComments->setPlainText(f.Comments);
}

bool ContactRecordDialog::LoadCurrent(bool AfterMove)
{
    Table *t = theDataModule ? theDataModule->tblContacts : nullptr;
    if (!t || !t->Active() || t->IsEmpty()) {
        if (AfterMove)
            done(mrCancel);
        else
            MessageDlg(QStringLiteral("No contacts were found."), MsgKind::Information, mbOK);
        return false;
    }
    m_loading = true;
    QStringList old;
    const ContactRecordForm f = ReadCurrentContactForm(&old);
    setWindowTitle(QStringLiteral("Edit Contact (%1)").arg(f.Email));
    SetForm(f);
    lbxOldEmails->clear();
    lbxOldEmails->addItems(old);
    lblInsertDate->setText(ContactRecordDateText(t->FieldByName(FN::RecordDate).AsDateTime()));
    lblAdminSent->setText(ContactCounterText(t->FieldByName(FN::AdminSentCount).AsInteger(),
                                             t->FieldByName(FN::AdminSentDate).AsDateTime()));
    lblUserSent->setText(ContactCounterText(t->FieldByName(FN::UserSentCount).AsInteger(),
                                            t->FieldByName(FN::UserSentDate).AsDateTime()));
    sgdCustomFields->ShowFields(cftContact);
    m_loading = false;
    m_state.AddressEdited = m_state.DetailsEdited = m_state.CustomFieldsEdited = false;
    m_historyLoaded = false;
    m_history.clear();
    dxgHistory->clear();
    btnViewMessage->setEnabled(false);
    if (pgcMember->currentWidget() == tabHistory)
        LoadHistory();
    return true;
}

void ContactRecordDialog::pgcMemberChange()
{
    RememberedPage = pgcMember->currentIndex();
    if (pgcMember->currentWidget() == tabHistory && !m_historyLoaded)
        LoadHistory();
}

void ContactRecordDialog::LoadHistory()
{
    if (Options().DisableHistory || m_state.IsNew || !theDataModule)
        return;
    Hourglass hourglass = ShowHourglass();
    m_historyLoaded = true;
    dxgHistory->clear();
    try {
        m_history = ContactHistory(theDataModule->tblContacts->CurrentKey());
        for (const ContactHistoryRow &row : std::as_const(m_history)) {
            auto *item = new QTreeWidgetItem(dxgHistory);
            if (row.HistoryCode != 0)
                item->setIcon(0, ImageRegistry::Icon(ImageList::Grid, HistoryCodeImageIndex(row.HistoryCode)));
            item->setText(1, row.Date == 0 ? QString() : DateTimeToStr(row.Date));
            item->setText(2, row.Sender);
            item->setText(3, row.Recipients);
            item->setText(4, row.Subject);
            item->setText(5, FormatFileSize(row.Size, 1));
            item->setData(0, Qt::UserRole, row.Index);
        }
        if (dxgHistory->topLevelItemCount() > 0)
            dxgHistory->setCurrentItem(dxgHistory->topLevelItem(0));
        btnViewMessage->setEnabled(!m_history.isEmpty());
    } catch (const std::exception &e) {
        LogError(Routine("pgcMemberChange"), e);
        MessageDlg(QStringLiteral("Error encountered while retrieving contact history:") + QStringLiteral("\r\n\r\n") +
                       ErrorText(e),
                   MsgKind::Error, mbOK);
    }
}

void ContactRecordDialog::btnViewMessageClick()
{
    QTreeWidgetItem *item = dxgHistory->currentItem();
    if (!item || !btnViewMessage->isEnabled())
        return;
    Services().contactRecordHost->ViewHistoryMessage(item->data(0, Qt::UserRole).toLongLong());
}

bool ContactRecordDialog::SaveChanges()
{
    ContactRecordForm form = Form();
    const bool wasNew = m_state.IsNew;
    const bool saved = SaveContactRecord(form, m_state, sgdCustomFields->Rows());
    if (saved) {
        m_loading = true;
        SetForm(form);
        m_loading = false;
        if (wasNew && !m_state.IsNew) {
            // From now on the dialog shows an existing contact.
            btnPrior->setVisible(true);
            btnNext->setVisible(true);
            btnDelete->setVisible(true);
        }
    }
    return saved;
}

void ContactRecordDialog::btnOKClick() { done(mrOK); }

bool ContactRecordDialog::FormCloseQuery(int result)
{
    // A failed save keeps the dialog open with what was typed.
    if (result == mrOK && !SaveChanges())
        return false;
    if (result != mrOK && theDataModule && theDataModule->tblContacts) {
        Table *t = theDataModule->tblContacts;
        if (t->State() == DataSetState::Edit || t->State() == DataSetState::Insert)
            t->Cancel();
    }
    if (pgcMember)
        RememberedPage = pgcMember->currentIndex();
    return true;
}

void ContactRecordDialog::btnPriorClick(int Step)
{
    if (m_state.IsNew || !SaveChanges())
        return;
    Services().contactRecordHost->GotoAdjacentContact(Step);
    LoadCurrent(true);
}

void ContactRecordDialog::btnDeleteClick()
{
    if (m_state.IsNew)
        return;
    if (Options().ConfirmSingleItemDeletion
        && MessageDlg(QStringLiteral("Are you sure you want to delete the current contact?"), MsgKind::Confirmation,
                      mbYesNo) != mrYes)
        return;
    Services().contactRecordHost->DeleteCurrentContact(QStringLiteral("Removal of contacts by the Administrator"));
    LoadCurrent(true);
}

void ContactRecordDialog::lnkSendMessageClick()
{
    Services().contactRecordHost->NewMessageTo(MakeSmtpAddress(edtemail->text(), dbeFullName->text()));
}

void ContactRecordDialog::lnkExportClick()
{
    popExport->popup(lnkExport->mapToGlobal(QPoint(0, lnkExport->height())));
}

QStringList ContactRecordDialog::RecordLines()
{
    if (!m_historyLoaded && !HistoryHidden())
        LoadHistory();
    return ContactRecordLines(Form(), sgdCustomFields->Rows(), lblInsertDate->text(), lblAdminSent->text(),
                              lblUserSent->text(), HistoryHidden() ? nullptr : &m_history);
}

void ContactRecordDialog::tbiDoExport(int Kind)
{
    QString file;
    QPrinter printer(QPrinter::HighResolution);
    if (Kind == 0) {
        file = Services().prompter->SaveFile(QString(), QString(), QStringLiteral("Text file (*.txt)|*.txt"),
                                             QString());
        if (file.isEmpty())
            return;
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".txt");
        if (!Services().contactRecordHost->CheckOverwriteFile(file))
            return;
    } else if (Kind == 1) {
        if (!RunPrintDialog || !RunPrintDialog(printer))
            return;
    }
    try {
        Hourglass hourglass = ShowHourglass();
        const QString text = RecordLines().join(QStringLiteral("\r\n"));
        if (Kind == 2) {
            QApplication::clipboard()->setText(text);
        } else if (Kind == 0) {
            if (!WriteTextFile(file, text))
                throw EFileError(QStringLiteral("Cannot write ") + file);
        } else {
            // The printer makes the copies asked for.
            printer.setDocName(QStringLiteral("Contact Record for ") +
                               FormatSmtpAddress(MakeSmtpAddress(edtemail->text(), dbeFullName->text())));
            QTextDocument document;
            document.setPlainText(text);
            document.print(&printer);
        }
    } catch (const std::exception &e) {
        LogError(Routine("tbiDoExport"), e);
        MessageDlg(QStringLiteral("An error was encountered exporting the contact record."), MsgKind::Error, mbOK);
    }
}
