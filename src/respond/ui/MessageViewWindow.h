#pragma once
// The "View Message" window: one stored message in a read-only view, with a
// toolbar to reply, forward, make pending, archive, delete, save and print
// it and to step through the main window's message grid. Several can be
// open at once; each frees itself when closed.
#include <QMainWindow>
#include <QList>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class Table;
class MessageGridLink;
class ReadOnlyMessageView;

class MessageViewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MessageViewWindow(QWidget *parent = nullptr);
    ~MessageViewWindow() override;

    // The grid to navigate in (nullptr: none), the view's table and Index.
    void SetSource(MessageGridLink *grid, Table *table, qint64 index);
    void UpdateCommands(bool allowReply, bool allowPending, bool allowArchive, bool allowNavigation);
    Table *GetMessageTable() const;
    qint64 GetMessageIndex() const;
    // Loads the table's current record; false (nothing changed) when it fails.
    bool LoadMessage();

    ReadOnlyMessageView *View = nullptr;
    QWidget *pnlMessage = nullptr;
    QToolBar *tbrMain = nullptr;
    QAction *tbiReply = nullptr, *tbiForward = nullptr, *tbiPending = nullptr, *tbiArchive = nullptr,
            *tbiDelete = nullptr, *tbiPrevious = nullptr, *tbiNext = nullptr, *tbiSave = nullptr,
            *tbiPrint = nullptr, *tbiHelp = nullptr, *tbiClearPending = nullptr;
    QMenu *popForward = nullptr;
    QMenu *popPending = nullptr;

    void tbiReplyClick();
    void tbiForwardClick(QAction *item);
    void tbiPendingClick(QAction *item);
    void tbiClearPendingClick();
    void tbiArchiveClick();
    void tbiDeleteClick();
    // Previous (false) and Next (true).
    void NavigateClick(bool next);
    void AfterAction();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateCaption();
    void UpdateIcon();
    void MoveOn();
    QAction *AddButton(const char *name, const QString &caption, const QString &hint, int image,
                       const QKeySequence &shortcut);

    MessageGridLink *m_grid = nullptr;
    Table *m_table = nullptr;
    qint64 m_index = -1;
    bool m_allowReply = true;
    bool m_allowNavigation = false;
    bool m_shownOnce = false;
};

// The open View Message windows, oldest first.
QList<MessageViewWindow *> OpenMessageViews();
// Looks for an open window other than Except that shows the message. Found:
// with CloseIt it closes; otherwise Except (when given) closes and the found
// window comes to the front. Whether one was found.
bool FindMessageViewWindow(Table *table, qint64 index, MessageViewWindow *except, bool closeIt);
bool ShowExistingMessageView(Table *table, qint64 index, MessageViewWindow *except = nullptr);
// Closes every window showing the message (after it was deleted).
void CloseMessageViewWindows(Table *table, qint64 index);
// Delete of the main window and of the respond window on one message (Index
// -1: the table's current record): the message is deleted (its original
// acted on and the deletion counted, the welcome message filed away) and
// every View Message window on it closes. False when it was not deleted;
// raises when the message cannot be located.
bool DeleteMessageClosingItsViews(Table *table, qint64 index);
// Opens a window on the message; with Locate the record is found first
// (nothing opens when it is missing). The window, or nullptr.
MessageViewWindow *OpenMessageView(bool locate, MessageGridLink *grid, bool allowReply, bool showPrevNext,
                                 qint64 index, Table *table);
