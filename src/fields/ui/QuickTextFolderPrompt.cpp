#include "fields/ui/QuickTextFolderPrompt.h"
#include "fields/QuickTexts.h"
#include "fields/ui/QuickTextTreeWidget.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

QuickTextFolderPrompt::QuickTextFolderPrompt(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgQuickTextFolderPrompt"));
    setWindowTitle(QStringLiteral("Select Quick Text Folder"));
    resize(360, 400);
    auto *main = new QVBoxLayout(this);
    lblHeading = Named(new QLabel(QStringLiteral("Select a folder for your quick text item:"), this), "lblHeading");
    main->addWidget(lblHeading);
    trvQTFolders = Named(new QuickTextTreeWidget(this), "trvQTFolders");
    trvQTFolders->setRootIsDecorated(false);
    main->addWidget(trvQTFolders, 1);
    auto *buttons = new QHBoxLayout;
    btnNewFolder = NamedButton(QStringLiteral("New Folder..."), "btnNewFolder", this);
    btnNewFolder->setToolTip(QStringLiteral("Creates a new sub-folder of the currently selected folder"));
    btnOK = Named(new GlyphButton(GlyphButton::bkOK, this), "btnOK");
    btnCancel = Named(new GlyphButton(GlyphButton::bkCancel, this), "btnCancel");
    buttons->addWidget(btnNewFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnNewFolder, &QPushButton::clicked, this, [this] {
        if (!SelectedFolder()) {
            Services().prompter->Message(QStringLiteral("You have not selected a folder"), MsgKind::Error, mbOK);
            return;
        }
        // Under the folder checked above, which is not always the tree's current row.
        trvQTFolders->Tree.Selected = SelectedFolder();
        if (QuickTextNode *folder = CreateQuickTextFolderNode(trvQTFolders->Tree)) {
            AddUserQuickTextFolder(GetQuickTextNodeFolderPath(folder));
            trvQTFolders->SelectNode(folder);
        }
    });

    Hourglass hourglass = ShowHourglass();
    const QStringList userFolders = GetUserQuickTextFolders();
    FillQuickTextTree(trvQTFolders->Tree, false, Options().GuessProductsEnabled(), &userFolders, true, -1, nullptr,
                      QString(), nullptr, false);
    // Even without any quick text the user can pick (or make a folder under) the root.
    trvQTFolders->EnsureRoot();
    trvQTFolders->ShowTree();
}

void QuickTextFolderPrompt::SelectPath(const QString &Path)
{
    QuickTextNode *root = trvQTFolders->Tree.Root();
    QuickTextNode *node = root;
    for (const QString &part : QString(Path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        QuickTextNode *next = nullptr;
        for (int i = 0; node && i < node->ChildCount() && !next; ++i)
            if (IsQuickTextFolderNode(node->Child(i)) && SameText(node->Child(i)->Text, Trim(part)))
                next = node->Child(i);
        if (!next) {
            node = nullptr;   // a folder that is not there: nothing is chosen for the user
            break;
        }
        node = next;
    }
    for (QuickTextNode *up = node ? node->Parent() : nullptr; up; up = up->Parent())
        up->Expanded = true;
    trvQTFolders->Tree.Selected = node;
    trvQTFolders->Tree.ScrolledTo = node;
    trvQTFolders->ShowTree();
    // Nothing chosen stays so when the tree takes the focus (a view would
    // otherwise make its first row current).
    if (!node)
        trvQTFolders->setCurrentItem(nullptr);
}

// The folder the user sees selected. The tree's current row is not enough:
// a tree given the focus makes its first row current without selecting it.
QuickTextNode *QuickTextFolderPrompt::SelectedFolder() const
{
    const QList<QuickTextNode *> nodes = trvQTFolders->SelectedNodes();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

QString QuickTextFolderPrompt::SelectedPath() const { return GetQuickTextNodeFolderPath(SelectedFolder()); }

bool QuickTextFolderPrompt::FormCloseQuery(int result)
{
    if (result == mrOK && !SelectedFolder()) {
        Services().prompter->Message(QStringLiteral("You have not selected a folder"), MsgKind::Error, mbOK);
        return false;
    }
    return true;
}
