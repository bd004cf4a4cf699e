/*
 * Builds the attachment, profile and product pages with their small controls, and converts list
 * contents to and from the stored form. List items keep their value under Qt::UserRole, a file
 * name or a record index, and the code that reads a list uses that value, not the caption. The
 * builders return plain structs of pointers; the widgets themselves belong to their Qt parents. A
 * relevance page is built and filled first, then LoadProfiles or LoadProducts sets its radios and
 * ticks, and CheckedIndexList turns the ticks back into a string.
 */
#include "fields/ui/WizardPageParts.h"
#include "fields/FieldCatalogue.h"
#include "fields/FieldLocations.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/ui/SettingsControls.h"
#include "shared/Desktop.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

// These are positions in ImageList::Grid, the list whose IconSize the pages also give to their
// list widgets.
const int TokenFileImage = 136;
const int ExistingFileImage = 67;
const int MissingFileImage = 79;
const int ProfileImage = 155;
const int ProductImage = 156;

bool HasEntry(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (SameText(list->item(i)->data(Qt::UserRole).toString(), text))
            return true;
    return false;
}

// Files go in one at a time, so HasEntry also catches a name that occurs twice within the same
// batch. Empty names are skipped, and an empty batch changes nothing.
void AddNewFiles(QListWidget *list, const QStringList &files)
{
    for (const QString &f : files)
        if (!f.isEmpty() && !HasEntry(list, f))
            AddFileItem(list, f);
}

// Callers take an empty result as no file given and leave the list alone.
QString SpecifyFile(const QString &start, QWidget *owner)
{
    return ExecuteSpecifyStringDialog(QStringLiteral("Specify Filename"), QStringLiteral("Specify the location of a file:"),
                                      start, owner);
}

// Text dropped on a plain-text edit goes to the character under the mouse.
class TextDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Watches the viewport, because that is the widget of a scroll area that receives drag events;
    // the edit itself is found as the viewport's parent.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QPlainTextEdit *>(watched->parent());
        if (!edit || (event->type() != QEvent::DragMove && event->type() != QEvent::Drop))
            return false;
        // The cast holds for both event types, since QDragMoveEvent derives from QDropEvent.
        auto *drop = static_cast<QDropEvent *>(event);
        QTextCursor at = edit->cursorForPosition(drop->position().toPoint());
        edit->setTextCursor(at);   // the caret follows the mouse
        if (event->type() == QEvent::Drop && drop->mimeData()->hasText()) {
            at.insertText(drop->mimeData()->text());
            drop->acceptProposedAction();
            // Returning true ends the handling here, so the edit does not insert the same text a
            // second time. Drag moves, and drops without text, return false and go on to the
            // edit's normal handling.
            return true;
        }
        return false;
    }
};

// The last radio must be the one that lets the user pick single entries, because it alone enables
// the list and the two links. The radios take one row each: with two of them, the list sits in row
// 2 and the links in row 3.
RelevancePage BuildCheckListPage(QWidget *page, const QList<QRadioButton *> &radios, QListWidget *list)
{
    auto *g = new QGridLayout(page);
    int row = 0;
    for (QRadioButton *r : radios)
        g->addWidget(r, row++, 0, 1, 3);
    g->addWidget(list, row, 0, 1, 3);
    QLabel *all = WizardLink(QStringLiteral("Select All"), "lnkSelectAll", page);
    QLabel *none = WizardLink(QStringLiteral("Deselect All"), "lnkDeselectAll", page);
    g->addWidget(all, row + 1, 0);
    g->addWidget(none, row + 1, 1);
    // The empty third column takes the spare width and keeps both links together at the left.
    g->setColumnStretch(2, 1);
    g->setRowStretch(row, 1);
    const auto checkAll = [list](Qt::CheckState state) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(state);
    };
    QObject::connect(all, &QLabel::linkActivated, list, [checkAll] { checkAll(Qt::Checked); });
    QObject::connect(none, &QLabel::linkActivated, list, [checkAll] { checkAll(Qt::Unchecked); });
    QRadioButton *specify = radios.last();
    const auto enable = [specify, list, all, none] {
        for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(all), static_cast<QWidget *>(none)})
            w->setEnabled(specify->isChecked());
    };
    for (QRadioButton *r : radios)
        QObject::connect(r, &QRadioButton::toggled, list, enable);
    // The toggled signal reports only changes, so the first enabled state has to be set by hand.
    enable();
    RelevancePage parts;
    parts.list = list;
    return parts;
}

// Passing the list to the item's constructor appends the item and gives the list ownership. A
// record without a name still gets a row, without an icon, so its index stays in the list.
void FillCheckList(QListWidget *list, const QStringList &indexes, bool products)
{
    for (const QString &index : indexes) {
        const QString name = products ? GetProductName(index.toInt()) : GetProfileName(index.toInt());
        auto *item = new QListWidgetItem(name.isEmpty() ? QIcon() : ImageRegistry::Icon(ImageList::Grid,
                                                                                        products ? ProductImage : ProfileImage),
                                         name, list);
        item->setData(Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Sets every item one way or the other, so ticks from an earlier load do not survive.
void CheckStored(QListWidget *list, const QString &stored, bool all)
{
    for (int i = 0; i < list->count(); ++i) {
        const QString index = list->item(i)->data(Qt::UserRole).toString();
        // The slashes on both sides make whole indexes match: in "/3/17/" the index 17 is found,
        // but 7 is not, because "/7/" does not occur there.
        const bool on = all || stored.contains(QLatin1Char('/') + index + QLatin1Char('/'), Qt::CaseInsensitive);
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

QWidget *NewWizardPage(const char *name, QWidget *parent) { return Named(new QWidget(parent), name); }

// The caption is placed inside an anchor, which makes the label rich text and lets QLabel emit
// linkActivated. The "#" target is only a placeholder: a QLabel does not open links itself unless
// told to.
QLabel *WizardLink(const QString &caption, const char *name, QWidget *parent)
{
    auto *l = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption), parent), name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

namespace {
// A shortcut is one key chord: the edit ends as soon as a chord is typed
// (instead of waiting for more, showing "Ctrl+Alt+1, ..."); the next chord
// typed replaces it.
class ShortcutEdit : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Backspace or Delete alone leaves no shortcut.
        if (event->modifiers() == Qt::NoModifier &&
            (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
            setKeySequence(QKeySequence());
            event->accept();
            return;
        }
        // The base class records the key first. If the sequence is still empty, as when only Ctrl
        // is down, the focus must stay so that the rest of the chord can follow.
        QKeySequenceEdit::keyPressEvent(event);
        if (keySequence().isEmpty())
            return;
        // Losing the focus finishes the edit (the chord shown alone, the
        // change told); the focus comes straight back.
        clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
};
} // namespace

QKeySequenceEdit *NewShortcutEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new ShortcutEdit(parent), name);
    // Cuts a longer sequence, for instance one set from code, to its first chord: "Ctrl+A, Ctrl+B"
    // becomes "Ctrl+A". Setting it signals again, but the count is then 1 and the handler stops
    // there.
    QObject::connect(edit, &QKeySequenceEdit::keySequenceChanged, edit, [edit](const QKeySequence &keys) {
        if (keys.count() > 1)
            edit->setKeySequence(QKeySequence(keys[0]));
    });
    return edit;
}

void AddFieldItem(QListWidget *list, const QString &text, int image)
{
    auto *item = new QListWidgetItem(ImageRegistry::Icon(ImageList::Grid, image), text, list);
    item->setData(Qt::UserRole, text);
}

QStringList ListItemValues(const QListWidget *list)
{
    QStringList values;
    for (int i = 0; i < list->count(); ++i)
        values << list->item(i)->data(Qt::UserRole).toString();
    return values;
}

void AddFileItem(QListWidget *list, const QString &file)
{
    auto *item = new QListWidgetItem(file, list);
    item->setData(Qt::UserRole, file);
    // The percent sign is tested before the disk, because a name with a field token is not yet a
    // real path and would otherwise be shown as missing.
    if (file.contains(QLatin1Char('%'))) {
        item->setIcon(ImageRegistry::Icon(ImageList::Grid, TokenFileImage));
    } else if (QFileInfo::exists(file)) {
        item->setIcon(ImageRegistry::Icon(ImageList::Grid, ExistingFileImage));
    } else {
        item->setIcon(ImageRegistry::Icon(ImageList::Grid, MissingFileImage));
        // Starting from the list's own font keeps its family and size, so only weight and slant
        // differ.
        QFont f = list->font();
        f.setBold(true);
        f.setItalic(true);
        item->setFont(f);
    }
}

void SelectComboValue(QComboBox *combo, const QString &value)
{
    int at = combo->findData(value);
    // The new entry goes last, so its index is the new count less one: in a combo of four entries
    // it becomes index 4. The caption gets the "Field: " prefix, while the data stays the bare
    // value that findData will match next time.
    if (at < 0) {
        combo->addItem(QStringLiteral("Field: ") + value, value);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at);
}

namespace {
// The chooser of the attachment page, named and filtered as the respond
// window's own "Attach File" chooser.
const QString AttachFileCaption = QStringLiteral("Attach File");
const QString AttachFileFilter = QStringLiteral("All Files (*.*)|*.*");
} // namespace

// The button handlers capture the list pointer and use the list as their connection context, so Qt
// drops them when the list is destroyed. The owner is used only as the parent of the dialog for
// typed file names.
FileListPage BuildFileListPage(QWidget *page, QWidget *owner)
{
    FileListPage parts;
    auto *g = new QGridLayout(page);
    parts.list = Named(new QListWidget(page), "lbxFiles");
    parts.list->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    parts.list->setAcceptDrops(true);
    parts.list->viewport()->setAcceptDrops(true);
    QListWidget *dropList = parts.list;
    AcceptFileDrops(
        dropList->viewport(), [] { return true; }, [dropList](const QStringList &files) { AddNewFiles(dropList, files); });
    g->addWidget(parts.list, 0, 0, 5, 1);
    parts.add = NamedButton(QStringLiteral("Add File(s)..."), "btnAddFiles", page);
    parts.addCustom = NamedButton(QStringLiteral("Add Custom File..."), "btnAddCustomFile", page);
    parts.modify = NamedButton(QStringLiteral("Modify Filename..."), "btnModifyFile", page);
    parts.remove = NamedButton(QStringLiteral("Remove File"), "btnRemoveFile", page);
    g->addWidget(parts.add, 0, 1);
    g->addWidget(parts.addCustom, 1, 1);
    g->addWidget(parts.modify, 2, 1);
    g->addWidget(parts.remove, 3, 1);
    // The empty fifth row takes the spare height, which keeps the four buttons at the top beside
    // the list.
    g->setRowStretch(4, 1);
    g->setColumnStretch(0, 1);
    QListWidget *list = parts.list;
    QObject::connect(parts.add, &QPushButton::clicked, list, [list] {
        AddNewFiles(list, Services().prompter->OpenFiles(AttachFileCaption, QString(), AttachFileFilter));
    });
    QObject::connect(parts.addCustom, &QPushButton::clicked, list, [list, owner] {
        const QString file = SpecifyFile(QString(), owner);
        if (!file.isEmpty())
            AddFileItem(list, file);
    });
    QObject::connect(parts.modify, &QPushButton::clicked, list, [list, owner] {
        QListWidgetItem *item = list->currentItem();
        if (!item) {
            Services().prompter->Message(QStringLiteral("Please select a file."), MsgKind::Error, mbOK);
            return;
        }
        const QString old = item->data(Qt::UserRole).toString();
        // A name with a field token is edited as text, since a file chooser could not show it; a
        // plain name opens the chooser at the old file.
        const QString file = ContainsFieldToken(old)
                                 ? SpecifyFile(old, owner)
                                 : Services().prompter->OpenFile(AttachFileCaption, old, AttachFileFilter);
        // An empty result or an unchanged name leaves the entry as it is.
        if (file.isEmpty() || file == old)
            return;
        const int row = list->row(item);
        // takeItem hands ownership to the caller, hence the delete. The row was read beforehand,
        // as item may not be used after this.
        delete list->takeItem(row);
        AddFileItem(list, file);
        // AddFileItem can only append, but it picks the icon and font for the new name, so the
        // entry is rebuilt at the end and moved back. With three files and row 0 modified, two
        // remain, the new one lands at row 2, and it is taken from there and inserted at row 0.
        list->insertItem(row, list->takeItem(list->count() - 1));
        list->setCurrentRow(row);
    });
    // "Remove File" only while a file is selected.
    GlyphButton *remove = parts.remove;
    // The current item and the selection can change separately in Qt, so both signals are
    // followed. The model's signals cover entries that are removed or cleared from code.
    auto updateRemove = [list, remove] {
        QListWidgetItem *item = list->currentItem();
        remove->setEnabled(item && item->isSelected());
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, remove, updateRemove);
    QObject::connect(list, &QListWidget::currentItemChanged, remove, updateRemove);
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, remove, updateRemove);
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, remove, updateRemove);
    updateRemove();
    QObject::connect(parts.remove, &QPushButton::clicked, list, [list] {
        QListWidgetItem *item = list->currentItem();
        if (item && item->isSelected())
            delete list->takeItem(list->row(item));
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [](QListWidgetItem *item) {
        const QString name = item->data(Qt::UserRole).toString();
        // Folder fields are expanded only for the lookup and for opening; the error message shows
        // the name as it stands in the list.
        const QString file = ExpandFolderFields(name);
        if (QFileInfo::exists(file))
            Services().desktop->OpenUrl(QUrl::fromLocalFile(file));
        else
            Services().prompter->Message(QStringLiteral("The file, %1, could not be located!").arg(name), MsgKind::Error,
                                         mbOK);
    });
    return parts;
}

// The specify radio is passed last, as BuildCheckListPage requires. Checking the first radio
// leaves the list disabled, and its items stay unticked until LoadProfiles runs. The none and any
// pointers of the result remain null.
RelevancePage BuildProfilesPage(QWidget *page, const QString &allCaption, const QString &specifyCaption)
{
    auto *all = Named(new QRadioButton(allCaption, page), "rdbAllProfiles");
    auto *specify = Named(new QRadioButton(specifyCaption, page), "rdbSpecifyProfiles");
    auto *list = Named(new QListWidget(page), "cbxProfiles");
    list->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    QStringList indexes;
    GetProfileIndexList(indexes);
    FillCheckList(list, indexes, false);
    RelevancePage parts = BuildCheckListPage(page, {all, specify}, list);
    parts.all = all;
    parts.specify = specify;
    all->setChecked(true);
    return parts;
}

RelevancePage BuildProductsPage(QWidget *page, const QString &noneCaption)
{
    auto *none = Named(new QRadioButton(noneCaption, page), "rdbNotProduct");
    auto *any = Named(new QRadioButton(QStringLiteral("Relevant to Any Product: Shown when any product is selected"), page),
                      "rdbAnyProduct");
    auto *specify = Named(new QRadioButton(QStringLiteral("Only Relevant to the following Products:"), page),
                          "rdbSpecifiedProducts");
    auto *list = Named(new QListWidget(page), "cbxProducts");
    list->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    QStringList indexes;
    GetProductList(indexes, false);
    FillCheckList(list, indexes, true);
    // Again the specify radio comes last, so the list is enabled for it and disabled for both none
    // and any.
    RelevancePage parts = BuildCheckListPage(page, {none, any, specify}, list);
    parts.none = none;
    parts.any = any;
    parts.specify = specify;
    none->setChecked(true);
    return parts;
}

QString CheckedIndexList(const QListWidget *list)
{
    QStringList checked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->data(Qt::UserRole).toString();
    // The outer slashes let CheckStored find the first and last index like the others: ticks on 3
    // and 7 give "/3/7/". Without the special case, no ticks would give "//", which is not empty
    // and would load as a specific choice.
    return checked.isEmpty() ? QString() : QLatin1Char('/') + checked.join(QLatin1Char('/')) + QLatin1Char('/');
}

// An empty string stands for all profiles. The items are then ticked too, so a user who switches
// to the specific choice starts from a full list and removes entries.
void LoadProfiles(QRadioButton *all, QRadioButton *specify, QListWidget *list, const QString &stored)
{
    (stored.isEmpty() ? all : specify)->setChecked(true);
    CheckStored(list, stored, stored.isEmpty());
}

// Three stored forms are told apart: "Any_Product" checks any, an empty string checks none, and an
// index list such as "/2/5/" checks specify. In the first two cases the disabled list is ticked
// throughout, ready for a switch to specify.
void LoadProducts(QRadioButton *none, QRadioButton *any, QRadioButton *specify, QListWidget *list, const QString &stored)
{
    const bool anyProduct = stored == QLatin1String("Any_Product");
    (anyProduct ? any : stored.isEmpty() ? none : specify)->setChecked(true);
    CheckStored(list, stored, anyProduct || stored.isEmpty());
}

void AcceptTextDropsAtMouse(QPlainTextEdit *edit)
{
    AcceptRichAndPlainText(edit);
    // The viewport is also the filter's parent, so the filter is destroyed together with it.
    edit->viewport()->installEventFilter(new TextDropFilter(edit->viewport()));
}
