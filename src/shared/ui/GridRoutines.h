#pragma once
#include "platform/DateTime.h"
#include "platform/ImageRegistry.h"
#include <QModelIndex>
#include <QRect>
#include <optional>

class QAbstractItemView;
class QPainter;
class QWidget;

// Navigation, incremental search, value reading and the shared cell drawing
// of the program's grids (item views over the table models). A node is a row
// of the view's model; a row with children is a group row.

// Refreshes the grid's data with the busy cursor: the model's invokable
// "Refresh" when it has one, else a repaint.
void RefreshDxGrid(QAbstractItemView *grid);
// For a letter or digit: clears the selection and selects the first row whose
// text in Column (-1: the focused column) starts with the character, ignoring
// case. False for any other character, when nothing matches or on error.
bool DxGridIncrementalSearch(QAbstractItemView *grid, QChar typed, int column = -1);
// Clears the selection, focuses and selects the node (errors ignored).
void DxGridSelectNode(QAbstractItemView *grid, const QModelIndex &node);
void DxGridGotoFirst(QAbstractItemView *grid);
void DxGridGotoLast(QAbstractItemView *grid);
// The next or previous node that is no group row; false at the end or start.
bool DxGridGotoNext(QAbstractItemView *grid);
bool DxGridGotoPrevious(QAbstractItemView *grid);
// Values of a node's column: 0, empty or Default when null or unreadable.
int DxNodeValueAsInt(const QModelIndex &node, int column);
QString DxNodeValueAsString(const QModelIndex &node, int column);
SerialDateTime DxNodeValueAsDateTime(const QModelIndex &node, int column, SerialDateTime def);
// Focuses the first node when there are nodes and none (or an unselected
// one) is focused.
void DxGridFocusFirstIfNone(QAbstractItemView *grid);
// Selects the focused node alone when it is not selected.
void DxGridSelectFocused(QAbstractItemView *grid);

// The shared cell drawing: highlight or window background, the image centred,
// the text from 2 pixels (or after the image) shortened with "..." to fit.
// Done becomes true. Errors are ignored.
void DxGridDrawCell(QPainter *p, const QRect &rect, bool selected, const QString &text, bool &done,
                    int imageIndex = -1, std::optional<ImageList> images = std::nullopt);
void DxGridDrawTextCell(QPainter *p, const QRect &rect, bool selected, bool &done, const QString &text);
// The text trimmed of blanks and line breaks at both ends; inner CR LF
// replaced by Replacement when that is not empty.
void DxGridDrawMemoCell(QPainter *p, const QRect &rect, bool selected, const QString &replacement, bool &done,
                        const QString &text);

// The sort mark of a sorted column at the right end of its header Section
// (nothing in a section too narrow for it): an arrow up for ascending, down
// for descending, in Header's style.
void DrawSortMark(QPainter *p, const QRect &section, bool ascending, const QWidget *header);
