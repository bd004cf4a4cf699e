#pragma once
// Small routines over controls: focus, text that fits a window, the text
// drops a control takes, the character under a point, right-click selection
// in trees.
class QPushButton;
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class GlyphButton;
class QWidget;

// Gives the control its objectName; returns it.
template <class T> T *Named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
// A push button with a caption and an objectName.
GlyphButton *NamedButton(const QString &caption, const char *name, QWidget *parent);

class QMimeData;
class QTreeView;
class QWidget;

// Focuses the widget when it is assigned, enabled and showing.
void SafeSetFocus(QWidget *Control);
// Text shortened to MaxWidth pixels in the widget's font, with "..." and
// without trimming; the text unchanged for an empty text or a null widget.
QString ShortenTextToWindow(QWidget *Window, const QString &Text, int MaxWidth);

// The character index at a point of the edit's client area (the viewport of
// a text edit); -1 for other widgets.
int CharFromPos(QWidget *Edit, int X, int Y);

// Lets Target take drops of rich text (HTML, RTF) and plain text; the formats
// are kept in its property "AcceptedTextFormats" for its drop handlers.
void AcceptRichAndPlainText(QWidget *Target);
// True when Data offers one of the text formats Target accepts.
bool IsAcceptedTextDrop(const QWidget *Target, const QMimeData *Data);
// The local files that Data (a drop) carries, in its order; none for null.
QStringList DroppedLocalFiles(const QMimeData *Data);
// Files dragged onto Target (which must accept drops) are taken while
// Offered() is true, and handed to Dropped when they are dropped. Target's own
// drag and drop handling no longer sees the drags.
void AcceptFileDrops(QWidget *Target, const std::function<bool()> &Offered,
                     const std::function<void(const QStringList &)> &Dropped);

// Mouse-press handling for tree views: on a right-button press, when
// RightClickSelect is set, the item under (X, Y) (viewport coordinates)
// becomes the selection unless it is selected already; over empty space the
// selection is cleared.
void SelectNodeOnRightClick(QTreeView *TreeView, Qt::MouseButton Button, int X, int Y, bool RightClickSelect = true);

// The step buttons of a wizard at Position of Count pages (counted from 1):
// Previous enabled after the first page; Finish in place of Next, and the
// default button, on the last.
void SetWizardStepButtons(QWidget *Previous, QPushButton *Next, QPushButton *Finish, int Position, int Count);
// Moves the window, frame and all, to the middle of its screen's free area.
void CentreOnScreen(QWidget *Window);
// Gives the focus to the first control of Page that takes it by Tab.
void FocusFirstControlOf(QWidget *Page);
