#pragma once
#include "shared/ui/DialogBase.h"
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class GlyphButton;

// Cleaning of edited items (flags combine).
enum EditItemFlag {
    eifLowerCase = 1,
    eifUpperCase = 2,           // after lower-casing, so 3 gives upper case
    eifNoSpaces = 4,            // asks; OK turns spaces into "_", Cancel drops the item
    eifValidate = 8,            // custom-field names only (Services().customFieldNameCheck reports why)
    eifNoCommaApostrophe = 16,  // asks; OK turns "," and "'" into "_", Cancel drops the item
    eifNoCommands = 32,         // an item containing "SUBSCRIBE" is refused
    eifDomain = 64,             // "*@" before an item without "@"
    eifExtension = 128,         // "." and "*" before an item ("doc" -> "*.doc")
};

// The items cleaned by Flags: trimmed, empty ones dropped, the flags applied
// in the order validate, commands, comma/apostrophe, spaces, lower, upper,
// domain, extension; sorted ignoring case without duplicates (of two items
// that differ in case only the first stays).
QStringList CleanListItems(const QStringList &lines, int flags);

// The dialog in which the user edits a list of short items, one per line.
class EditEntriesDialog : public DialogBase {
    Q_OBJECT
public:
    explicit EditEntriesDialog(QWidget *parent = nullptr);

    QLabel *lblHeading;
    QPlainTextEdit *Memo1;
    GlyphButton *btnOK;
    GlyphButton *btnCancel;
};

// Shows the dialog on Items; on OK replaces them with the cleaned list and
// returns true; on Cancel leaves them and returns false.
bool EditListItems(const QString &caption, const QString &heading, QStringList &items, int flags,
                   QWidget *parent = nullptr);
// The same on the comma-separated text of an edit box.
bool EditCommaListItems(const QString &caption, const QString &heading, QLineEdit *edit, int flags,
                        QWidget *parent = nullptr);
