/*
 * Helpers for focus, text positions, drops, tree selection, wizard buttons and window placement.
 * Most are independent of each other; the drop routines are linked. AcceptRichAndPlainText stores
 * the accepted formats as a property on the widget, and IsAcceptedTextDrop later reads them from
 * there. AcceptFileDrops instead attaches an event filter that hands the dropped local paths to a
 * callback.
 */
#include "shared/ui/ControlRoutines.h"
#include "platform/Errors.h"
#include "shared/ui/GlyphButton.h"
#include "shared/GeneralRoutines.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QDropEvent>
#include <QTreeView>
#include <QUrl>

namespace {
const QStringList &RichAndPlainTextFormats()
{
    static const QStringList formats = {QStringLiteral("text/html"), QStringLiteral("text/rtf"),
                                        QStringLiteral("text/richtext"), QStringLiteral("text/plain")};
    return formats;
}
} // namespace

void SafeSetFocus(QWidget *Control)
{
    try {
        // A hidden or disabled control is passed over silently, and the focus stays where it was.
        if (Control && Control->isEnabled() && Control->isVisible())
            Control->setFocus();
    } catch (const std::exception &e) {
        LogError(Routine("SafeSetFocus"), e);
    } catch (...) {
        LogError(Routine("SafeSetFocus"), QStringLiteral("Unknown error"));
    }
}

QString ShortenTextToWindow(QWidget *Window, const QString &Text, int MaxWidth)
{
    if (Text.isEmpty() || !Window)
        return Text;
    return ShortenTextToMetrics(Window->fontMetrics(), Text, MaxWidth);
}

int CharFromPos(QWidget *Edit, int X, int Y)
{
    const QPoint point(X, Y);
    // The three editor classes share no common call for this, so each is tried in turn; another
    // kind of widget, or none, gives -1. The result counts from the start of the whole text, not
    // of the line.
    if (auto *rich = qobject_cast<QTextEdit *>(Edit))
        return rich->cursorForPosition(point).position();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(Edit))
        return plain->cursorForPosition(point).position();
    if (auto *line = qobject_cast<QLineEdit *>(Edit))
        return line->cursorPositionAt(point);
    return -1;
}

void AcceptRichAndPlainText(QWidget *Target)
{
    if (!Target)
        return;
    Target->setAcceptDrops(true);
    if (auto *rich = qobject_cast<QTextEdit *>(Target))
        rich->setAcceptRichText(true);
    Target->setProperty("AcceptedTextFormats", RichAndPlainTextFormats());
}

bool IsAcceptedTextDrop(const QWidget *Target, const QMimeData *Data)
{
    if (!Target || !Data)
        return false;
    // A widget that never went through AcceptRichAndPlainText has no such property; the list is
    // then empty and every drop is refused.
    const QStringList formats = Target->property("AcceptedTextFormats").toStringList();
    for (const QString &f : formats) {
        if (Data->hasFormat(f))
            return true;
    }
    return false;
}

QStringList DroppedLocalFiles(const QMimeData *Data)
{
    QStringList files;
    if (Data && Data->hasUrls())
        for (const QUrl &url : Data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

namespace {

class LocalFileDropFilter : public QObject {
public:
    LocalFileDropFilter(QObject *parent, const std::function<bool()> &offered,
                        const std::function<void(const QStringList &)> &dropped)
        : QObject(parent), m_offered(offered), m_dropped(dropped)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
            return false;
        // Drag enter and drag move events derive from QDropEvent in Qt, so one cast serves all
        // three types tested above.
        auto *drop = static_cast<QDropEvent *>(event);
        // m_offered is asked again at each event, so the answer may change while the drag is under
        // way. Returning true keeps the event from the widget's own handling, for a refusal as
        // well.
        if (!m_offered() || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            m_dropped(DroppedLocalFiles(drop->mimeData()));
        return true;
    }

private:
    std::function<bool()> m_offered;
    std::function<void(const QStringList &)> m_dropped;
};

} // namespace

void AcceptFileDrops(QWidget *Target, const std::function<bool()> &Offered,
                     const std::function<void(const QStringList &)> &Dropped)
{
    // The target is the filter's parent, so the filter and its copies of both callbacks live as
    // long as the widget. Whatever the callbacks capture must last that long too. Target must not
    // be null.
    Target->installEventFilter(new LocalFileDropFilter(Target, Offered, Dropped));
}

void SelectNodeOnRightClick(QTreeView *TreeView, Qt::MouseButton Button, int X, int Y, bool RightClickSelect)
{
    if (!TreeView || Button != Qt::RightButton || !RightClickSelect)
        return;
    QItemSelectionModel *selection = TreeView->selectionModel();
    const QModelIndex index = TreeView->indexAt(QPoint(X, Y));
    // A right click on the empty area clears the selection, so a menu opened next does not act on
    // an old node.
    if (!index.isValid()) {
        TreeView->clearSelection();
        return;
    }
    // A node already selected is left alone; otherwise a right click would reduce a multiple
    // selection to one node.
    if (selection && selection->isSelected(index))
        return;
    TreeView->setCurrentIndex(index);
    // Done after setCurrentIndex, so the result is the one whole row whatever that call selected.
    if (selection)
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SetWizardStepButtons(QWidget *Previous, QPushButton *Next, QPushButton *Finish, int Position, int Count)
{
    // Position counts from 1. With a Count of 3, step 1 disables Previous and shows Next; step 3
    // hides Next and shows Finish. The default button moves along, so Enter goes to the one
    // visible.
    Previous->setEnabled(Position > 1);
    const bool last = Position == Count;
    Finish->setVisible(last);
    Finish->setDefault(last);
    Next->setVisible(!last);
    Next->setDefault(!last);
}

void FocusFirstControlOf(QWidget *Page)
{
    if (!Page)
        return;
    for (QWidget *w : Page->findChildren<QWidget *>()) {
        // Visibility is tested relative to the page, so a control qualifies even while the page
        // itself is not yet shown. The search follows the order of the child objects, which need
        // not be the tab order.
        if (w->isVisibleTo(Page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            return;
        }
    }
}

GlyphButton *NamedButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = Named(new GlyphButton(parent), name);
    b->setText(caption);
    return b;
}

void CentreOnScreen(QWidget *Window)
{
    if (!Window)
        return;
    const QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the title bar and borders, and move() places that outer corner.
    // Centring uses the available area, which leaves out space reserved by task bars.
    QRect frame = Window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    Window->move(frame.topLeft());
}
