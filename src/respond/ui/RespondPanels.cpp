#include "respond/ui/RespondPanels.h"
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
QVBoxLayout *PanelLayout(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}
} // namespace

// ---- Quick text ----------------------------------------------------------------

QuickTextDockPanel::QuickTextDockPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmQuickTextPanel"));
    auto *layout = PanelLayout(this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search"));
    tvQuickText = new QListWidget(this);
    tvQuickText->setObjectName(QStringLiteral("tvQuickText"));
    layout->addWidget(edtSearch);
    layout->addWidget(tvQuickText, 1);
}

QString QuickTextDockPanel::SearchText() const { return edtSearch->text(); }

void QuickTextDockPanel::RefreshQuickText(int profileIndex, const QStringList &productIndexes, bool panelVisible,
                                          const QString &messageText)
{
    Q_UNUSED(panelVisible)
    LastProfileIndex = profileIndex;
    LastProductIndexes = productIndexes;
    LastMessageText = messageText;
}

void QuickTextDockPanel::ReloadQuickTexts() { ++ReloadCount; }
void QuickTextDockPanel::FocusTree() { tvQuickText->setFocus(); }
void QuickTextDockPanel::ShowAllQuickTexts()
{
    edtSearch->clear();
    ReloadQuickTexts();
}

// ---- Search ----------------------------------------------------------------------

SearchDockPanel::SearchDockPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmSearchPanel"));
    auto *layout = PanelLayout(this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search"));
    lvResults = new QListWidget(this);
    lvResults->setObjectName(QStringLiteral("lvResults"));
    layout->addWidget(edtSearch);
    layout->addWidget(lvResults, 1);
}

void SearchDockPanel::ResetToContact(const SmtpAddress &address, bool searchNow)
{
    Contact = address;
    edtSearch->setText(address.Address);
    if (searchNow)
        RefreshSearch();
}

void SearchDockPanel::RefreshSearch() { ++SearchCount; }
void SearchDockPanel::FocusSearchText() { edtSearch->setFocus(); }

// ---- Attachment viewer ---------------------------------------------------------------

AttachmentViewerDockPanel::AttachmentViewerDockPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmAttachmentViewerPanel"));
    auto *layout = PanelLayout(this);
    lvAttachments = new QListWidget(this);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    layout->addWidget(lvAttachments, 1);
}

void AttachmentViewerDockPanel::ClearAttachments() { lvAttachments->clear(); }

void AttachmentViewerDockPanel::LoadAttachments(const QStringList &fileNames, bool loadPreview)
{
    lvAttachments->clear();
    for (const QString &file : fileNames) {
        auto *item = new QListWidgetItem(QFileInfo(file).fileName(), lvAttachments);
        item->setToolTip(file);
    }
    if (lvAttachments->count() > 0)
        lvAttachments->setCurrentRow(0);
    if (loadPreview)
        ReloadPreview();
}

void AttachmentViewerDockPanel::ReloadPreview() { ++PreviewLoads; }
int AttachmentViewerDockPanel::Count() const { return lvAttachments->count(); }
