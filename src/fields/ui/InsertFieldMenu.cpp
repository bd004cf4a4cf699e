#include "fields/ui/InsertFieldMenu.h"
#include "settings/HelpTopics.h"

#include "fields/FieldCatalogue.h"
#include "fields/Responses.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/SelectFieldDialog.h"
#include "platform/ImageRegistry.h"
#include "settings/MainServices.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include "platform/ProgramServices.h"

InsertFieldMenu::InsertFieldMenu(QWidget *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("InsertFieldPopup"));
    popInsertField = new QMenu(Owner);
    popInsertField->setObjectName(QStringLiteral("popInsertField"));
    auto add = [this](const char *name, const QString &caption, int image, void (InsertFieldMenu::*handler)()) {
        QAction *a = popInsertField->addAction(ImageRegistry::Icon(ImageList::Grid, image), caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    tbiInsertField = add("tbiInsertField", QStringLiteral("Insert Field..."), 154,
                         &InsertFieldMenu::tbiInsertFieldClick);
    tbiConditionalText = add("tbiConditionalText", QStringLiteral("Insert Conditional Text..."), 164,
                             &InsertFieldMenu::tbiConditionalTextClick);
    popInsertField->addSeparator();
    tbiFieldHelp = add("tbiFieldHelp", QStringLiteral("What are Fields?"), 19, &InsertFieldMenu::tbiFieldHelpClick);
}

InsertFieldMenu::~InsertFieldMenu()
{
    if (!popInsertField->parent())
        delete popInsertField;
}

void InsertFieldMenu::Show(QWidget *Button, QWidget *Target, const QStringList &ExtraNames)
{
    InsertFieldTarget = Target;
    InsertFieldExtraNames = ExtraNames;
    const QPoint at = Button ? Button->mapToGlobal(QPoint(0, Button->height())) : QCursor::pos();
    popInsertField->popup(at);
}

void InsertFieldMenu::tbiInsertFieldClick()
{
    QWidget *owner = InsertFieldTarget ? InsertFieldTarget->window() : nullptr;
    const PersonalizationField field = SelectField(InsertFieldExtraNames, ResponseWizardIsOpen(), owner);
    if (FieldAssigned(field))
        ReplaceSelectedText(InsertFieldTarget, FieldToToken(field));
}

void InsertFieldMenu::tbiConditionalTextClick()
{
    QWidget *owner = InsertFieldTarget ? InsertFieldTarget->window() : nullptr;
    const QString block = ExecuteConditionalTextDialog(InsertFieldExtraNames, owner);
    if (!block.isEmpty())
        ReplaceSelectedText(InsertFieldTarget, block);
}

void InsertFieldMenu::tbiFieldHelpClick() { ShowHelpTopic(HelpTopics::Fields); }

void ReplaceSelectedText(QWidget *Target, const QString &Text)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(Target);
    if (auto *combo = qobject_cast<QComboBox *>(Target))
        edit = combo->lineEdit();
    if (edit)
        edit->insert(Text);
}

void ShowInsertFieldPopup(QWidget *Button, QWidget *Target, const QStringList &ExtraNames)
{
    Services().insertFieldPopup->Show(Button, Target, ExtraNames);
}
