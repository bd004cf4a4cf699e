#pragma once
// "Spelling": what to do about one word that is not in the dictionary.
#include "respond/EditorSpelling.h"
#include "shared/ui/DialogBase.h"

class QLabel;
class QLineEdit;
class QListWidget;
class GlyphButton;

class SpellingDialog : public DialogBase {
    Q_OBJECT
public:
    explicit SpellingDialog(QWidget *parent = nullptr);

    void SetWord(const QString &word, const QStringList &suggestions);
    SpellDecision Decision() const { return m_decision; }

    QLabel *lblNotInDictionary, *lblChangeTo;
    QLineEdit *edtNotInDictionary, *edtWord;
    QLabel *lblSuggestions;
    QListWidget *lstSuggestions;
    GlyphButton *btnIgnore, *btnIgnoreAll, *btnAdd, *btnChange, *btnChangeAll, *btnAutoCorrect, *btnCancel;

private:
    void Decide(SpellAction action);
    QString m_word;
    SpellDecision m_decision;
};

// Asks about each word in the dialog, which stays up for the whole check.
class SpellingDialogAsk {
public:
    explicit SpellingDialogAsk(QWidget *parent) : m_parent(parent) {}
    SpellingDialogAsk(const SpellingDialogAsk &) = delete;
    SpellingDialogAsk &operator=(const SpellingDialogAsk &) = delete;
    ~SpellingDialogAsk();
    SpellDecision operator()(const QString &word, const QStringList &suggestions);

private:
    QWidget *m_parent;
    SpellingDialog *m_dialog = nullptr;
};
