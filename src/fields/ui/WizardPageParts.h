#pragma once
// The parts the response and quick-text wizards share: the attachment list
// with its buttons, the profile and product pages, the shortcut edit, links
// and small list helpers.
#include <QString>
#include <QStringList>

class GlyphButton;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

QWidget *NewWizardPage(const char *name, QWidget *parent);
// A link label ("Preview", "Edit Text" ...); linkActivated is its click.
QLabel *WizardLink(const QString &caption, const char *name, QWidget *parent);
// A one-key shortcut edit (the first key pressed is kept).
QKeySequenceEdit *NewShortcutEdit(const char *name, QWidget *parent);

// A list item showing Text with an image; Text is also its value (UserRole).
void AddFieldItem(QListWidget *list, const QString &text, int image);
// The values (UserRole) of the list's items, first to last.
QStringList ListItemValues(const QListWidget *list);
// An attachment entry: a field token (image 136), an existing file (67) or a
// missing one (79, bold italic).
void AddFileItem(QListWidget *list, const QString &file);
// Selects the entry whose value (UserRole) is Value; a missing value is
// added first. Empty selects the first (empty) entry.
void SelectComboValue(QComboBox *combo, const QString &value);

struct FileListPage {
    QListWidget *list;
    GlyphButton *add, *addCustom, *modify, *remove;
};
// The attachment page: "Add File(s)...", "Add Custom File...", "Modify
// Filename...", "Remove File", a double click opens the file, dropped files
// are added.
FileListPage BuildFileListPage(QWidget *page, QWidget *owner);

struct RelevancePage {
    QRadioButton *all = nullptr, *specify = nullptr;            // profiles
    QRadioButton *none = nullptr, *any = nullptr;                // products (specify too)
    QListWidget *list = nullptr;
};
RelevancePage BuildProfilesPage(QWidget *page, const QString &allCaption, const QString &specifyCaption);
RelevancePage BuildProductsPage(QWidget *page, const QString &noneCaption);
// "/3/7/" of the checked items; empty when none is checked.
QString CheckedIndexList(const QListWidget *list);
// The stored relevance into the radios and check lists.
void LoadProfiles(QRadioButton *all, QRadioButton *specify, QListWidget *list, const QString &stored);
void LoadProducts(QRadioButton *none, QRadioButton *any, QRadioButton *specify, QListWidget *list,
                  const QString &stored);

// Text dropped on the edit goes where the mouse is.
void AcceptTextDropsAtMouse(QPlainTextEdit *edit);
