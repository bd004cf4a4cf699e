/*
 * Shows a message's attachments as a short list that can be filled by dialog, drop or stored set,
 * and opened or trimmed by key, menu or double click. Each row's text is the full path or cid
 * reference, which is what callers read back; the name on screen is kept apart under its own role.
 * Additions pass through AddOne, which refuses duplicates, and Changed then refits the height and
 * tells the owner. Setup chooses between editable and read-only and clears the list, so it comes
 * before filling.
 */
#include "respond/ui/AttachmentsFrame.h"

#include "data/AttachmentSets.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/MailRecords.h"
#include "shared/ui/FileIcons.h"
#include "shared/ui/NoFocusListBox.h"
#include "shared/ui/ListBoxRoutines.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {
// Used both for drawing the rows and for the frame's height, so the two must stay in step.
constexpr int ItemHeight = 18;
constexpr int ListMargin = 2;
constexpr int GlyphMissing = 79;
constexpr int GlyphEmbedded = 55;
constexpr int GlyphNoIcon = 67;
// The row's text stays the complete path or reference; this role carries only the name to paint.
constexpr int ShownNameRole = Qt::UserRole;
} // namespace

AttachmentsFrame::AttachmentsFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraAttachment"));
    setAcceptDrops(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, ListMargin, 0, ListMargin);
    layout->setSpacing(4);

    auto *pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto *left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(2, 0, 0, 0);
    btnAttachment = new QPushButton(QStringLiteral("Attach..."), pnlLeft);
    btnAttachment->setObjectName(QStringLiteral("btnAttachment"));
    btnAttachment->setToolTip(QStringLiteral("Attach a file"));
    lblAttachmentRO = new QLabel(QStringLiteral("Attachments:"), pnlLeft);
    lblAttachmentRO->setObjectName(QStringLiteral("lblAttachmentRO"));
    lblAttachmentRO->hide();
    left->addWidget(btnAttachment);
    left->addWidget(lblAttachmentRO);
    left->addStretch();
    layout->addWidget(pnlLeft);

    lbxAttachments = new NoFocusListBox(this);
    lbxAttachments->setObjectName(QStringLiteral("lbxAttachments"));
    lbxAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbxAttachments->setToolTip(QStringLiteral("The attachments that will be sent with the message.  Click Delete to "
                                              "remove an attachment or Enter to display it"));
    lbxAttachments->setFrameShape(QFrame::StyledPanel);
    // The rows show the file's name and size, not its path: the list never
    // scrolls sideways, and a scroll bar would cover its one row.
    lbxAttachments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list declines drops so that they reach the frame, whose handlers check for read-only and
    // filter the files.
    lbxAttachments->setAcceptDrops(false);
    // Lets eventFilter see Enter, Delete and Ctrl+A before the list acts on them.
    lbxAttachments->installEventFilter(this);
    lbxAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    SetOwnerDraw(
        lbxAttachments,
        [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            DrawItem(p, option, index);
        },
        ItemHeight);
    layout->addWidget(lbxAttachments, 1);

    m_shellIcons = new FileIcons(this);

    popAttachments = new QMenu(this);
    popAttachments->setObjectName(QStringLiteral("popAttachments"));
    auto add = [this](const char *name, const char *caption) {
        QAction *a = popAttachments->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    tbiSelectAll = add("tbiSelectAll", "Select All");
    tbiAddAttachment = add("tbiAddAttachment", "Attach...");
    tbiRemoveAttachment = add("tbiRemoveAttachment", "Remove");
    tbiDisplayAttachment = add("tbiDisplayAttachment", "Display...");
    tbiDisplayAll = add("tbiDisplayAll", "Display All...");
    connect(tbiSelectAll, &QAction::triggered, this, &AttachmentsFrame::SelectAll);
    connect(tbiAddAttachment, &QAction::triggered, this, &AttachmentsFrame::BrowseForAttachments);
    connect(tbiRemoveAttachment, &QAction::triggered, this, &AttachmentsFrame::RemoveSelected);
    connect(tbiDisplayAttachment, &QAction::triggered, this, [this] { DisplaySelected(false); });
    connect(tbiDisplayAll, &QAction::triggered, this, &AttachmentsFrame::DisplayAll);
    // The menu's enabled states are worked out at each opening, so selection changes need not
    // update them.
    connect(popAttachments, &QMenu::aboutToShow, this, &AttachmentsFrame::UpdatePopup);
    connect(lbxAttachments, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popAttachments->popup(lbxAttachments->viewport()->mapToGlobal(pos)); });
    connect(btnAttachment, &QPushButton::clicked, this, &AttachmentsFrame::BrowseForAttachments);
    connect(lbxAttachments, &QListWidget::itemDoubleClicked, this, [this] { DisplaySelected(false); });
    hide();
    Resize();
}

// Keeps room for one row when empty and stops growing at three: 0 gives 1, 2 gives 2, 7 gives 3.
int AttachmentsFrame::RowsForCount(int count) { return qBound(1, count, 3); }

// Prepares the frame for reuse. The rows are cleared directly and the height is refitted with
// Resize, not Changed, so setting up does not call the owner's callback.
void AttachmentsFrame::Setup(const QString &confirmMasks, bool readOnly, bool autoVisible,
                           const std::function<void()> &onChange)
{
    setMinimumHeight(ItemHeight + 2 * ListMargin + 4);
    m_confirmMasks = confirmMasks;
    lbxAttachments->clear();
    m_autoVisible = autoVisible;
    lblAttachmentRO->setVisible(readOnly);
    btnAttachment->setVisible(!readOnly);
    lbxAttachments->setFrameShape(readOnly ? QFrame::NoFrame : QFrame::StyledPanel);
    QPalette pal = lbxAttachments->palette();
    // Both colours come from the frame's own palette, not the list's, so switching back to
    // editable restores the normal background.
    pal.setColor(QPalette::Base, readOnly ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    lbxAttachments->setPalette(pal);
    tbiAddAttachment->setVisible(!readOnly);
    tbiRemoveAttachment->setVisible(!readOnly);
    m_onChange = onChange;
    // Must follow the frame shape, the row clearing and m_autoVisible, because Resize reads all
    // three.
    Resize();
}

// The label doubles as the read-only flag. isHidden reports the label's own setting, so the answer
// holds even while the whole frame is hidden; isVisible would not.
bool AttachmentsFrame::IsReadOnly() const { return !lblAttachmentRO->isHidden(); }

// Returns the entries in list order exactly as they were added, cid references included.
QStringList AttachmentsFrame::GetAttachments() const
{
    QStringList files;
    for (int i = 0; i < lbxAttachments->count(); ++i)
        files.append(lbxAttachments->item(i)->text());
    return files;
}

// Adds one entry without refitting or notifying, so callers can add several and call Changed once.
// Returns false for an empty or already listed entry.
bool AttachmentsFrame::AddOne(const QString &file)
{
    if (file.isEmpty())
        return false;
    // One file is listed once, however its path is spelt ("a/./b", "a//b").
    const bool reference = IsCidReference(file);
    // Relative paths are resolved against the current folder for comparison only; the row keeps
    // the spelling it was given. With "/tmp/b.txt" listed, "/tmp/./b.txt" is refused. Cid
    // references are compared by exact text, as they are not plain paths.
    const QString path = reference ? file : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    for (const QString &listed : GetAttachments()) {
        if (listed == file ||
            (!reference && !IsCidReference(listed) && QDir::cleanPath(QFileInfo(listed).absoluteFilePath()) == path))
            return false;
    }
    lbxAttachments->addItem(file);
    QString name, contentId;
    bool embedded = false;
    ParseCidReference(file, name, embedded, contentId);
    lbxAttachments->item(lbxAttachments->count() - 1)->setData(ShownNameRole, AttachmentSentName(name));
    return true;
}

// A row outside the list has no item and gives an empty name.
QString AttachmentsFrame::ShownName(int row) const
{
    const QListWidgetItem *item = lbxAttachments->item(row);
    return item ? item->data(ShownNameRole).toString() : QString();
}

// With notify off, the height and the owner's view stay as they were until a later call to
// Changed.
void AttachmentsFrame::AddFile(const QString &file, bool notify)
{
    AddOne(file);
    if (notify)
        Changed();
}

// One notification covers the whole batch, and it is sent even when every file was a duplicate.
void AttachmentsFrame::AddFiles(const QStringList &files)
{
    for (const QString &file : files)
        AddOne(file);
    Changed();
}

void AttachmentsFrame::Clear()
{
    lbxAttachments->clear();
    Changed();
}

// Clears without notifying because AddAttachmentSet ends with Changed; the owner hears of the
// replacement once, with the new rows in place.
void AttachmentsFrame::LoadAttachmentSet(int setIndex)
{
    lbxAttachments->clear();
    AddAttachmentSet(setIndex);
}

void AttachmentsFrame::AddAttachmentSet(int setIndex)
{
    QStringList files, embedded;
    ReadAttachmentSet(setIndex, files, &embedded);
    for (const QString &file : std::as_const(files))
        AddOne(file);
    Changed();
}

void AttachmentsFrame::BrowseForAttachments()
{
    if (IsReadOnly())
        return;
    // A remembered folder that no longer exists is passed on as an empty string.
    QString folder = Options().DefaultAttachmentFolder;
    if (!FolderExists(folder))
        folder.clear();
    const QStringList chosen =
        Services().prompter->OpenFiles(QStringLiteral("Attach File"), folder, QStringLiteral("All Files|*.*"));
    if (chosen.isEmpty())
        return;
    // The folder of the first chosen file is remembered for the next time, even if the files turn
    // out to be listed already.
    Options().DefaultAttachmentFolder = AddTrailingBackslash(QFileInfo(chosen.first()).absolutePath());
    for (const QString &file : chosen)
        AddOne(file);
    Changed();
}

void AttachmentsFrame::RemoveSelected()
{
    const QList<QListWidgetItem *> selected = lbxAttachments->selectedItems();
    if (selected.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Read before any row is taken out, since removal can move the current row.
    const int current = lbxAttachments->currentRow();
    // Runs from the end so that removing a row does not shift those still to be checked. takeItem
    // hands over ownership, hence the delete.
    for (int i = lbxAttachments->count() - 1; i >= 0; --i) {
        if (lbxAttachments->item(i)->isSelected())
            delete lbxAttachments->takeItem(i);
    }
    lbxAttachments->clearSelection();
    // Selects the row that moved into the old place, or the last one, so Delete can be pressed
    // repeatedly. With four rows and rows 2 and 3 removed while 3 was current, min(3, 1) selects
    // row 1. An emptied list gives -1 and selects nothing.
    const int index = qMin(current, lbxAttachments->count() - 1);
    if (index >= 0) {
        lbxAttachments->setCurrentRow(index);
        lbxAttachments->item(index)->setSelected(true);
    }
    Changed();
}

void AttachmentsFrame::SelectAll() { lbxAttachments->selectAll(); }

void AttachmentsFrame::SetAttachmentsEnabled(bool flag)
{
    m_attachmentsEnabled = flag;
    Resize();
}

// Opens the selected rows in list order. Enter asks for a beep when nothing is selected; the menu
// and double click stay silent.
void AttachmentsFrame::DisplaySelected(bool beepWhenNone)
{
    QStringList files;
    for (int i = 0; i < lbxAttachments->count(); ++i) {
        if (lbxAttachments->item(i)->isSelected())
            files.append(lbxAttachments->item(i)->text());
    }
    if (files.isEmpty()) {
        if (beepWhenNone)
            QApplication::beep();
        return;
    }
    LaunchFiles(files, IsReadOnly(), m_confirmMasks, FileOpener);
}

void AttachmentsFrame::DisplayAll() { LaunchFiles(GetAttachments(), IsReadOnly(), m_confirmMasks, FileOpener); }

// Refits before calling the owner, so the callback already sees the new height and visibility.
void AttachmentsFrame::Changed()
{
    Resize();
    if (m_onChange)
        m_onChange();
}

void AttachmentsFrame::Resize()
{
    const int rows = RowsForCount(lbxAttachments->count());
    const int border = lbxAttachments->frameShape() == QFrame::NoFrame ? 0 : 4;
    // One framed row takes 18 + 2 + 4 + 2 = 26 pixels, three take 62, and a read-only row without
    // a border takes 22.
    setFixedHeight(rows * ItemHeight + ListMargin + border + ListMargin);
    // While enabled without automatic visibility, only the height is managed here and showing the
    // frame is left to the owner. A disabled frame goes on to be hidden in either mode.
    if (!m_autoVisible && m_attachmentsEnabled)
        return;
    const bool show = m_attachmentsEnabled && lbxAttachments->count() > 0;
    // Acts only when the wanted state differs from the recorded one, so adding a second file does
    // not report a visibility change again.
    if (show != m_shownState) {
        m_shownState = show;
        setVisible(show);
        if (OnVisibilityChange)
            OnVisibilityChange();
    }
}

void AttachmentsFrame::UpdatePopup()
{
    const int count = lbxAttachments->count();
    const bool selection = !lbxAttachments->selectedItems().isEmpty();
    tbiSelectAll->setEnabled(count > 1);
    tbiRemoveAttachment->setEnabled(selection);
    tbiDisplayAttachment->setEnabled(selection);
    tbiDisplayAll->setEnabled(count > 1);
}

// Returning true consumes the key, so the list's own handling does not run as well.
bool AttachmentsFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbxAttachments && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            DisplaySelected(true);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // Delete is swallowed in read-only mode too, but removes nothing.
            if (!IsReadOnly())
                RemoveSelected();
            return true;
        }
        // Needs Ctrl alone; Ctrl+Shift+A goes on to the normal handling.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            SelectAll();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Accepts on the presence of URLs alone; whether they are local files is settled at the drop.
void AttachmentsFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!IsReadOnly() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void AttachmentsFrame::dropEvent(QDropEvent *event)
{
    if (IsReadOnly())
        return;
    QStringList files;
    // Folders and vanished paths are left out. If nothing remains, the drop is not accepted and
    // the owner is not notified.
    for (const QString &file : DroppedLocalFiles(event->mimeData()))
        if (QFileInfo(file).isFile())
            files.append(file);
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    AddFiles(files);
}

// Paints a row by the file's present state. The disk is asked at each painting, so a file deleted
// after it was attached turns into a missing one at the next repaint.
void AttachmentsFrame::DrawItem(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QString file, contentId;
    bool embedded = false;
    ParseCidReference(index.data().toString(), file, embedded, contentId);
    // Starts from the missing case: without a file on disk the row keeps this glyph and shows no
    // size.
    int glyph = GlyphMissing;
    int systemIcon = -1;
    QString suffix;
    if (QFileInfo(file).isFile()) {
        suffix = QStringLiteral(" (") + FormatFileSize(GetFileSize64(file)) + QLatin1Char(')');
        if (embedded) {
            glyph = GlyphEmbedded;
        } else {
            // Only files that are not embedded get the system's icon; a negative index means there
            // is none, and a glyph stands in.
            systemIcon = GetSystemIconIndex(file);
            if (systemIcon < 0)
                glyph = GlyphNoIcon;
        }
    }
    QStyleOptionViewItem o(option);
    if (systemIcon >= 0) {
        const QRect r = option.rect;
        // The selection is filled before the icon is drawn, otherwise it would cover the icon.
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, option.palette.highlight());
        // Centres the 16-pixel icon: in an 18-pixel row it starts one pixel down.
        p->drawPixmap(r.left() + 2, r.top() + (r.height() - 16) / 2, m_shellIcons->SmallIcon(systemIcon));
        DrawListItemWithSuffix(lbxAttachments, p, o, index.data(ShownNameRole).toString(), -1, -1, -1, 22, true, -1,
                               std::nullopt, suffix);
    } else {
        // Bold italic marks the rows drawn with a glyph: missing files, embedded images and files
        // without a system icon.
        o.font.setBold(true);
        o.font.setItalic(true);
        DrawListItemWithSuffix(lbxAttachments, p, o, index.data(ShownNameRole).toString(), -1, 2, -1, 22, true, glyph,
                               ImageList::Grid, suffix);
    }
}
