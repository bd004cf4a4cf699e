#pragma once
// The attachment list of a message: file icon, name and size of each file,
// the "Attach..." button (or, read-only, the "Attachments:" label), a popup
// menu, keys and file drops.
#include "respond/AttachmentLaunch.h"
#include <QFrame>
#include <functional>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QWidget;
class NoFocusListBox;
class FileIcons;

class AttachmentsFrame : public QFrame {
    Q_OBJECT
public:
    explicit AttachmentsFrame(QWidget *parent = nullptr);

    void Setup(const QString &confirmMasks, bool readOnly, bool autoVisible, const std::function<void()> &onChange);
    bool IsReadOnly() const;
    QStringList GetAttachments() const;
    void AddFile(const QString &file, bool notify);
    void AddFiles(const QStringList &files);
    void Clear();
    void LoadAttachmentSet(int setIndex);
    void AddAttachmentSet(int setIndex);
    void BrowseForAttachments();
    void RemoveSelected();
    void SelectAll();
    void SetAttachmentsEnabled(bool flag);
    bool AttachmentsEnabled() const { return m_attachmentsEnabled; }
    // Opens the selected items, or all of them.
    void DisplaySelected(bool beepWhenNone);
    void DisplayAll();
    // Rows the list shows for a number of items.
    static int RowsForCount(int count);
    // The name row Row shows: a stored copy's is the name its file came
    // with (the copy's own may carry a number); another file's is its own.
    QString ShownName(int row) const;

    // Called after the frame's visibility changed.
    std::function<void()> OnVisibilityChange;
    // Opens files (tests replace the desktop's program).
    FileOpenFunction FileOpener;

    QLabel *lblAttachmentRO;
    QPushButton *btnAttachment;
    NoFocusListBox *lbxAttachments;
    QMenu *popAttachments;
    QAction *tbiSelectAll, *tbiAddAttachment, *tbiRemoveAttachment, *tbiDisplayAttachment, *tbiDisplayAll;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void Resize();
    void Changed();
    void UpdatePopup();
    void DrawItem(QPainter *p, const class QStyleOptionViewItem &option, const QModelIndex &index);
    bool AddOne(const QString &file);

    QString m_confirmMasks;
    bool m_autoVisible = false;
    bool m_attachmentsEnabled = false;
    bool m_shownState = false;
    std::function<void()> m_onChange;
    FileIcons *m_shellIcons;
};
