#pragma once
// The parts of the windows that edit a message in a MessageEditorFrame under
// toolbars of their own (the respond window and the body editor): the dock
// that holds the toolbars in rows, the "Message Sending" toolbar, the
// editor's formatting toolbar joining them where the user left them, and the
// items both offer on the editor (images, spelling options, encodings).
#include <QString>
#include <Qt>
#include <functional>

class MessageEditorFrame;
class PriorityToolBar;
class QAction;
class QMainWindow;
class QMenu;
class QWidget;

// The dock at the top of the window: the toolbars in rows, which the user may
// move within it.
QMainWindow *NewToolbarDock(QWidget *Owner);
// The "Message Sending" toolbar (tbrSending) on the dock's top.
PriorityToolBar *NewSendingToolbar(QMainWindow *Dock, Qt::ToolButtonStyle Style);
// The editor's formatting toolbar joins the dock's toolbars on a row of its
// own; then they go where the user left them, kept under PositionsName.
void DockEditingToolbar(QMainWindow *Dock, MessageEditorFrame *Editor, const QString &PositionsName);
// Keeps where the dock's toolbars are (under PositionsName).
void SaveDockedToolbars(QMainWindow *Dock, const QString &PositionsName);

// "Insert Image" inserts an image from a file, or with an image selected shows
// its properties (ShowProperties), as "Image Properties..." does; the
// properties item is enabled when the menu opens on a selected image.
void ConnectImageItems(MessageEditorFrame *Editor, QMenu *ImageMenu, QAction *Image, QAction *Properties,
                       const std::function<void()> &ShowProperties);
// "Link to Image on Web" (FromWeb) is enabled exactly when "Insert Image from
// File" (FromFile) is: both insert into an HTML body, none into plain text.
void FollowImageFromFile(QAction *FromFile, QAction *FromWeb);
// The Spelling drop-down under Button: the menu mnuSpell with the check items
// "Live Spell Checking" and "Auto-Correct Text", "Check for Spelling
// Errors..." between separators and "Spelling Options..." (owned by Owner).
QMenu *BuildSpellingMenu(QWidget *Owner, QAction *Button, QAction *&LiveSpellCheck, QAction *&AutoCorrect,
                         QAction *&Spelling, QAction *&SpellingOptions);
// "Spelling Options...": the options dialog; the editor follows them at once.
void ShowSpellingOptions(MessageEditorFrame *Editor, QWidget *Owner);
// An encoding item of the charset menu chosen: the editor's message takes it.
void ApplyCharSetItem(MessageEditorFrame *Editor, const QAction *Item);
// "Link to Image on Web": asks for the image's address, starting from the
// last one given (which it keeps); empty when cancelled or none was given.
QString AskWebImageAddress(QString &LastImageURL);
