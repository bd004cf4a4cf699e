// Placeholder implementation, replaced by the composer's own.
#include "respond/ui/uResponsePanel.h"
#include "respond/ui/fEditor.h"
#include "respond/ui/fMessageRecipients.h"
#include <QMenu>
#include <QVBoxLayout>

TrfmResponsePanel::TrfmResponsePanel(TRespondContext *context, QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(context)
    auto *layout = new QVBoxLayout(this);
    RecipientsPanel = new TrfmMessageRecipients(this);
    Editor = new TfraEditor(this);
    tbiEdit = new QMenu(QStringLiteral("File"), this);
    layout->addWidget(RecipientsPanel);
    layout->addWidget(Editor, 1);
}
TrfmResponsePanel::~TrfmResponsePanel() = default;
void TrfmResponsePanel::UpdateSelection(int, const QString &) {}
void TrfmResponsePanel::SetOutboxEdit(bool) {}
void TrfmResponsePanel::SetReplyToResponse(bool) {}
void TrfmResponsePanel::SelectResponse(int) {}
void TrfmResponsePanel::ApplyResponse(int) {}
int TrfmResponsePanel::GetResponseIndex() const { return -1; }
int TrfmResponsePanel::GetProfileIndex() const { return -1; }
QString TrfmResponsePanel::GetProductText() const { return QString(); }
QStringList TrfmResponsePanel::GetProductIndexList() const { return QStringList(); }
bool TrfmResponsePanel::ProductsUsed() const { return false; }
TSmtpAddress TrfmResponsePanel::ReplyAddress() const { return TSmtpAddress(); }
void TrfmResponsePanel::SetNavigationItems(bool, bool, bool) {}
void TrfmResponsePanel::UpdateCommands() {}
void TrfmResponsePanel::UpdateHeading() {}
bool TrfmResponsePanel::ConfirmDiscardChanges(const QString &) { return true; }
void TrfmResponsePanel::PersonalizeText(const QString &text, bool, QString &result, bool, QStringList *, bool)
{
    result = text;
}
void TrfmResponsePanel::FocusResponseCombo() {}
