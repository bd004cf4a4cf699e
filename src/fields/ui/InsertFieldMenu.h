#pragma once
// The insert-field popup the main window lends to other windows: "Insert
// Field..." and "Insert Conditional Text..." put a field token or a
// conditional-text block in place of the selected text of an edit or an
// editable combo box; "What are Fields?" opens the help on fields.
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

class InsertFieldMenu : public QObject {
    Q_OBJECT
public:
    // The menu belongs to Owner; without one, to the popup. The program's
    // popup is Services().insertFieldPopup.
    explicit InsertFieldMenu(QWidget *Owner = nullptr);
    ~InsertFieldMenu() override;

    QMenu *popInsertField;
    QAction *tbiInsertField, *tbiConditionalText, *tbiFieldHelp;
    // Where the chosen text goes, and the web-form field names offered; kept
    // until the next Show.
    QPointer<QWidget> InsertFieldTarget;
    QStringList InsertFieldExtraNames;

    // Pops the menu up at the button's left edge, just below it, for Target.
    void Show(QWidget *Button, QWidget *Target, const QStringList &ExtraNames);
    void tbiInsertFieldClick();
    void tbiConditionalTextClick();
    void tbiFieldHelpClick();

private:
    // The target's selection when the menu was shown: the text goes in its
    // place even when a focus change on the way to the picker has cleared it.
    void restoreSelection();
    QString m_textAtShow;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// Replaces the selected text (or inserts at the cursor) of an edit box or an
// editable combo box; other widgets are left alone.
void ReplaceSelectedText(QWidget *Target, const QString &Text);

// Shows the program's popup for Target under Button.
void ShowInsertFieldPopup(QWidget *Button, QWidget *Target, const QStringList &ExtraNames);
