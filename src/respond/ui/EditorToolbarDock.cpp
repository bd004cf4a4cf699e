#include "respond/ui/EditorToolbarDock.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/SpellingOptionsDialog.h"
#include "settings/LiveSettings.h"
#include "settings/SettingsFile.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/PriorityToolBar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

QMainWindow *NewToolbarDock(QWidget *Owner)
{
    auto *dock = new QMainWindow(Owner);
    dock->setWindowFlags(Qt::Widget);
    dock->setObjectName(QStringLiteral("dckTop"));
    dock->setContextMenuPolicy(Qt::PreventContextMenu);
    return dock;
}

PriorityToolBar *NewSendingToolbar(QMainWindow *Dock, Qt::ToolButtonStyle Style)
{
    auto *bar = new PriorityToolBar(QStringLiteral("Message Sending"), Dock);
    bar->setObjectName(QStringLiteral("tbrSending"));
    bar->setToolButtonStyle(Style);
    bar->setIconSize(QSize(16, 16));
    bar->setFloatable(false);
    Dock->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void DockEditingToolbar(QMainWindow *Dock, MessageEditorFrame *Editor, const QString &PositionsName)
{
    Editor->tbrEditing->setFloatable(false);
    Dock->addToolBarBreak(Qt::TopToolBarArea);
    Dock->addToolBar(Qt::TopToolBarArea, Editor->tbrEditing);
    const QByteArray positions = LoadToolbarPositions(PositionsName);
    if (!positions.isEmpty() && !Dock->restoreState(positions))
        Log(Routine("FormCreate"), QStringLiteral("Toolbar positions not restored"));
}

void SaveDockedToolbars(QMainWindow *Dock, const QString &PositionsName)
{
    if (!SaveToolbarPositions(Dock->saveState(), PositionsName))
        LogError(Routine("FormDestroy"), RegistrySaveError(RegRoot::HKEY_CURRENT_USER));
}

void ConnectImageItems(MessageEditorFrame *Editor, QMenu *ImageMenu, QAction *Image, QAction *Properties,
                       const std::function<void()> &ShowProperties)
{
    const auto imageSelected = [Editor] { return Editor->HTMLMode() && Editor->HTMLEditor->IsImageSelected(); };
    QObject::connect(ImageMenu, &QMenu::aboutToShow, Editor,
                     [Properties, imageSelected] { Properties->setEnabled(imageSelected()); });
    QObject::connect(Image, &QAction::triggered, Editor, [Editor, imageSelected, ShowProperties] {
        if (imageSelected())
            ShowProperties();
        else
            Editor->InsertImageFromDialog();
    });
    QObject::connect(Properties, &QAction::triggered, Editor, ShowProperties);
}

void FollowImageFromFile(QAction *FromFile, QAction *FromWeb)
{
    FromWeb->setEnabled(FromFile->isEnabled());
    QObject::connect(FromFile, &QAction::enabledChanged, FromWeb, &QAction::setEnabled);
}

QMenu *BuildSpellingMenu(QWidget *Owner, QAction *Button, QAction *&LiveSpellCheck, QAction *&AutoCorrect,
                         QAction *&Spelling, QAction *&SpellingOptions)
{
    auto *menu = Named(new QMenu(Owner), "mnuSpell");
    const auto add = [Owner, menu](const QString &caption, const char *name) {
        QAction *a = Named(new QAction(caption, Owner), name);
        menu->addAction(a);
        return a;
    };
    LiveSpellCheck = add(QStringLiteral("Live Spell Checking"), "tbiLiveSpellCheck");
    AutoCorrect = add(QStringLiteral("Auto-Correct Text"), "tbiAutoCorrect");
    menu->addSeparator();
    Spelling = add(QStringLiteral("Check for Spelling Errors..."), "tbiSpelling");
    menu->addSeparator();
    SpellingOptions = add(QStringLiteral("Spelling Options..."), "tbiSpellingOptions");
    LiveSpellCheck->setCheckable(true);
    AutoCorrect->setCheckable(true);
    Button->setMenu(menu);
    return menu;
}

void ShowSpellingOptions(MessageEditorFrame *Editor, QWidget *Owner)
{
    SpellingOptionsDialog dlg(Owner);
    if (dlg.exec() != mrOK)
        return;
    // The editor follows the options at once (the marks with them).
    Editor->SetAutoCorrect(Options().UseLiveAutoCorrect);
    Editor->SetLiveSpelling(Options().UseLiveSpellChecking);
}

void ApplyCharSetItem(MessageEditorFrame *Editor, const QAction *Item)
{
    const QString set = Item->statusTip();
    Editor->SetCharSet(set);
    Log(Routine("tbiSetCharSet"), QStringLiteral("Set to: %1 (%2)").arg(Editor->CharSetOverride(), set));
}

QString AskWebImageAddress(QString &LastImageURL)
{
    QString url = LastImageURL;
    if (!Services().prompter->InputQuery(QStringLiteral("Insert Web Image"),
                                         QStringLiteral("Specify the Internet URL of the image to display"), url))
        return QString();
    LastImageURL = url;
    url = url.trimmed();
    return url == QLatin1String("http://") ? QString() : url;
}
