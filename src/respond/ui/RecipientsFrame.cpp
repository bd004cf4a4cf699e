#include "respond/ui/RecipientsFrame.h"

#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/OtherOptionDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr int ButtonWidth = 64;

QWidget *MakeRow(QWidget *parent, const char *name)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, ButtonWidth);
    grid->setColumnStretch(1, 1);
    return row;
}

QPushButton *MakeButton(QWidget *row, const char *name, const char *caption, const char *hint, int line)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), row);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setFixedWidth(ButtonWidth);
    static_cast<QGridLayout *>(row->layout())->addWidget(b, line, 0);
    return b;
}

QLineEdit *MakeEdit(QWidget *row, const char *name, const char *hint, int line, bool tabStop)
{
    auto *e = new QLineEdit(row);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(QString::fromLatin1(hint));
    if (!tabStop)
        e->setFocusPolicy(Qt::ClickFocus);
    static_cast<QGridLayout *>(row->layout())->addWidget(e, line, 1);
    return e;
}
} // namespace

RecipientsFrame::RecipientsFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("rfmMessageRecipients"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlFrom = MakeRow(this, "pnlFrom");
    btnFrom = MakeButton(pnlFrom, "btnFrom", "From...", "Specify the address that this message is sent from", 0);
    edtFrom = new QComboBox(pnlFrom);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    edtFrom->setEditable(true);
    edtFrom->setFocusPolicy(Qt::ClickFocus);
    edtFrom->setToolTip(QStringLiteral("The sender address for this message"));
    static_cast<QGridLayout *>(pnlFrom->layout())->addWidget(edtFrom, 0, 1);

    pnlRecipients = MakeRow(this, "pnlRecipients");
    btnAddTo = MakeButton(pnlRecipients, "btnAddTo", "To...", "Modify your recipients", 0);
    edtTo = MakeEdit(pnlRecipients, "edtTo", "Recipients of this message", 0, false);
    btnAddCC = MakeButton(pnlRecipients, "btnAddCC", "Cc...", "Modify your recipients", 1);
    edtCC = MakeEdit(pnlRecipients, "edtCC", "Recipients in the message Cc field", 1, false);

    pnlBCC = MakeRow(this, "pnlBCC");
    btnAddBCC = MakeButton(pnlBCC, "btnAddBCC", "Bcc...", "Modify your recipients", 0);
    edtBCC = MakeEdit(pnlBCC, "edtBCC", "Recipients in the message Bcc (Hidden) field", 0, false);

    pnlSubject = MakeRow(this, "pnlSubject");
    lblSubject = new QLabel(QStringLiteral("Subject:"), pnlSubject);
    lblSubject->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static_cast<QGridLayout *>(pnlSubject->layout())->addWidget(lblSubject, 0, 0);
    edtSubject = MakeEdit(pnlSubject, "edtSubject", "The subject of the message", 0, true);

    for (QWidget *row : {pnlFrom, pnlRecipients, pnlBCC, pnlSubject})
        layout->addWidget(row);
    for (QLineEdit *edit : {edtTo, edtCC, edtBCC, edtSubject})
        connect(edit, &QLineEdit::textEdited, this, &RecipientsFrame::UserEdited);

    connect(btnFrom, &QPushButton::clicked, this, &RecipientsFrame::AskFrom);
    connect(btnAddTo, &QPushButton::clicked, this,
            [this] { EditField(edtTo, QStringLiteral("Specify the recipients of the current message")); });
    connect(btnAddCC, &QPushButton::clicked, this, [this] {
        EditField(edtCC, QStringLiteral("Specify any recipients that will be sent a copy of the current message"));
    });
    connect(btnAddBCC, &QPushButton::clicked, this, [this] {
        EditField(edtBCC,
                  QStringLiteral("Specify any recipients that will be sent a (hidden) copy of the current message"));
    });
    pnlFrom->hide();
    Restack();
}

void RecipientsFrame::Setup(const SmtpAddress &sender, bool showFrom, bool showBcc)
{
    SetSenderAddress(sender);
    SetFromVisible(showFrom);
    SetBccVisible(showBcc);
}

void RecipientsFrame::SetFromVisible(bool flag)
{
    m_fromWanted = flag && SendMethodAllowsCustomSender(Options().SendMethod);
    pnlFrom->setVisible(m_fromWanted);
    Restack();
}

void RecipientsFrame::SetBccVisible(bool flag)
{
    pnlBCC->setVisible(flag);
    Restack();
}

bool RecipientsFrame::IsFromVisible() const { return m_fromWanted; }

SmtpAddress RecipientsFrame::GetSenderAddress() const
{
    SmtpAddress address;
    SetSmtpAddressFromText(address, edtFrom->currentText());
    if (address.Address.isEmpty() && address.Name.isEmpty())
        GetDefaultSenderAddress(address);
    return address;
}

void RecipientsFrame::SetSenderAddress(const SmtpAddress &address)
{
    edtFrom->setEditText(FormatSmtpAddress(address));
}

const QStringList &RecipientsFrame::GetToList() { return m_to = SplitRecipientField(edtTo->text()); }
const QStringList &RecipientsFrame::GetCcList() { return m_cc = SplitRecipientField(edtCC->text()); }
const QStringList &RecipientsFrame::GetBccList() { return m_bcc = SplitRecipientField(edtBCC->text()); }

bool RecipientsFrame::ValidateRecipients()
{
    return ValidateRecipientFields(edtTo->text(), edtCC->text(), edtBCC->text(), m_to, m_cc, m_bcc);
}

QLineEdit *RecipientsFrame::FieldOf(int kind) const
{
    return kind == rkCc ? edtCC : kind == rkBcc ? edtBCC : edtTo;
}

void RecipientsFrame::AddRecipients(int kind, const QStringList &addresses, bool skipIgnored)
{
    QLineEdit *edit = FieldOf(kind);
    edit->setText(AppendRecipients(edit->text(), addresses, skipIgnored));
}

void RecipientsFrame::ClearRecipients()
{
    edtTo->clear();
    edtCC->clear();
    edtBCC->clear();
}

void RecipientsFrame::LoadRecipients(Table &table, bool skipIgnored)
{
    ClearRecipients();
    const QString *columns[] = {&FieldNames::Message::ToRecipients, &FieldNames::Message::CCRecipients,
                                &FieldNames::Message::BCCRecipients};
    for (int kind = rkTo; kind <= rkBcc; ++kind) {
        QStringList lines = table.FieldByName(*columns[kind]).AsString().split(QRegularExpression(QStringLiteral("\r?\n")));
        lines.removeAll(QString());
        AddRecipients(kind, lines, skipIgnored);
    }
}

QString RecipientsFrame::GetSubject() const { return edtSubject->text(); }
namespace {
// A text the program gives a box shows from its start, however long it is.
void SetFromStart(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}
} // namespace

void RecipientsFrame::SetSubject(const QString &text) { SetFromStart(edtSubject, text); }
void RecipientsFrame::SetTo(const QString &text) { SetFromStart(edtTo, text); }
void RecipientsFrame::SetCc(const QString &text) { SetFromStart(edtCC, text); }
void RecipientsFrame::SetBcc(const QString &text) { SetFromStart(edtBCC, text); }
bool RecipientsFrame::IsSubjectFocused() const { return edtSubject->hasFocus(); }

void RecipientsFrame::FocusSubject()
{
    if (edtSubject->isVisible() && edtSubject->isEnabled())
        edtSubject->setFocus();
}

bool RecipientsFrame::EditEmailAddressList(QStringList &list, const QString &prompt, QWidget *parent)
{
    return RunAddressListDialog(prompt, list, parent);
}

void RecipientsFrame::EditField(QLineEdit *edit, const QString &prompt)
{
    AddressListDialog dlg(this);
    dlg.lblMessage->setText(prompt);
    QStringList lines;
    for (const QString &item : SplitRecipientField(edit->text())) {
        if (!item.trimmed().isEmpty())
            lines.append(item.trimmed());
    }
    dlg.memEmailList->setPlainText(lines.join(QLatin1Char('\n')));
    if (dlg.exec() == mrOK && dlg.ResultText != edit->text()) {
        edit->setText(dlg.ResultText);
        Q_EMIT UserEdited();
    }
}

void RecipientsFrame::AskFrom()
{
    SmtpAddress address = GetSenderAddress();
    if (Options().AskEmailAddress(QStringLiteral("Specify the reply address for this message:"), address))
        SetSenderAddress(address);
}

void RecipientsFrame::Restack()
{
    int height = 0;
    for (QWidget *row : {pnlFrom, pnlRecipients, pnlBCC, pnlSubject}) {
        if (!row->isHidden())
            height += row->sizeHint().height();
    }
    setFixedHeight(height);
}
