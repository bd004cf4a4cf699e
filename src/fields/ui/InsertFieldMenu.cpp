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

namespace {
QLineEdit *TargetEdit(QWidget *Target)
{
    if (auto *combo = qobject_cast<QComboBox *>(Target))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(Target);
}
} // namespace

void InsertFieldMenu::Show(QWidget *Button, QWidget *Target, const QStringList &ExtraNames)
{
    InsertFieldTarget = Target;
    InsertFieldExtraNames = ExtraNames;
    m_selectionStart = -1;
    m_selectionLength = 0;
    if (QLineEdit *edit = TargetEdit(Target); edit && edit->hasSelectedText()) {
        m_textAtShow = edit->text();
        m_selectionStart = edit->selectionStart();
        m_selectionLength = edit->selectionLength();
    }
    const QPoint at = Button ? Button->mapToGlobal(QPoint(0, Button->height())) : QCursor::pos();
    popInsertField->popup(at);
}

void InsertFieldMenu::tbiInsertFieldClick()
{
    QWidget *owner = InsertFieldTarget ? InsertFieldTarget->window() : nullptr;
    const PersonalizationField field = SelectField(InsertFieldExtraNames, ResponseWizardIsOpen(), owner);
    if (FieldAssigned(field)) {
        restoreSelection();
        ReplaceSelectedText(InsertFieldTarget, FieldToToken(field));
    }
}

void InsertFieldMenu::tbiConditionalTextClick()
{
    QWidget *owner = InsertFieldTarget ? InsertFieldTarget->window() : nullptr;
    const QString block = ExecuteConditionalTextDialog(InsertFieldExtraNames, owner);
    if (!block.isEmpty()) {
        restoreSelection();
        ReplaceSelectedText(InsertFieldTarget, block);
    }
}

void InsertFieldMenu::tbiFieldHelpClick() { ShowHelpTopic(HelpTopics::Fields); }

void InsertFieldMenu::restoreSelection()
{
    QLineEdit *edit = TargetEdit(InsertFieldTarget);
    if (edit && m_selectionStart >= 0 && !edit->hasSelectedText() && edit->text() == m_textAtShow)
        edit->setSelection(m_selectionStart, m_selectionLength);
}

void ReplaceSelectedText(QWidget *Target, const QString &Text)
{
    if (QLineEdit *edit = TargetEdit(Target))
        edit->insert(Text);
}

void ShowInsertFieldPopup(QWidget *Button, QWidget *Target, const QStringList &ExtraNames)
{
    Services().insertFieldPopup->Show(Button, Target, ExtraNames);
}
