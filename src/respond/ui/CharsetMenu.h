#pragma once
// The "Encoding" submenu shared by the main window and the message editor:
// one item per character set of "charsets.ddt", the current one ticked.
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;

using CharsetClickHandler = std::function<void(QAction *item)>;

// Fills Submenu; an item's data and status tip are its character set. The
// click handlers live as long as Owner (the submenu when none is given).
void BuildCharsetMenu(QMenu *Submenu, const QString &CurrentCharset, const CharsetClickHandler &OnClick,
                      QObject *Owner = nullptr);
