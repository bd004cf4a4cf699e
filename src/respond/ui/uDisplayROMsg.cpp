// Placeholder implementation, replaced by the view's own.
#include "respond/ui/uDisplayROMsg.h"
#include "respond/ui/fEditor.h"
#include <QVBoxLayout>

namespace {
TKMessage g_empty;
}
TrfmDisplayROMsg::TrfmDisplayROMsg(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    Editor = new TfraEditor(this);
    layout->addWidget(Editor);
}
TrfmDisplayROMsg::~TrfmDisplayROMsg() = default;
void TrfmDisplayROMsg::SetMessageTable(Table *) {}
Table *TrfmDisplayROMsg::MessageTable() const { return nullptr; }
bool TrfmDisplayROMsg::ReloadMessage(QAction *, QAction *) { return false; }
bool TrfmDisplayROMsg::ReloadByInternalID(Table *, qint64) { return false; }
void TrfmDisplayROMsg::ClearMessage() {}
const TKMessage &TrfmDisplayROMsg::Message() const { return g_empty; }
qint64 TrfmDisplayROMsg::MessageIndex() const { return -1; }
double TrfmDisplayROMsg::Date() const { return 0; }
QStringList TrfmDisplayROMsg::ToList() const { return {}; }
QStringList TrfmDisplayROMsg::CcList() const { return {}; }
QString TrfmDisplayROMsg::Header() const { return {}; }
int TrfmDisplayROMsg::Flag() const { return 0; }
qint64 TrfmDisplayROMsg::InternalMessageID() const { return -1; }
bool TrfmDisplayROMsg::IsPending() const { return false; }
double TrfmDisplayROMsg::DueDate() const { return 0; }
int TrfmDisplayROMsg::HistoryImage() const { return 168; }
TSmtpAddress TrfmDisplayROMsg::GetSenderAddress() const { return {}; }
TSmtpAddress TrfmDisplayROMsg::GetFirstToAddress() const { return {}; }
TMsgFieldsForRuleEval TrfmDisplayROMsg::GetRuleFields() const { return {}; }
QStringList TrfmDisplayROMsg::GetAttachmentItems() const { return {}; }
