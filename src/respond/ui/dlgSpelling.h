#pragma once
// "Spelling": what to do about one word that is not in the dictionary.
#include "respond/EditorSpelling.h"
#include "shared/ui/DialogBase.h"

class QLabel;
class QLineEdit;
class QListWidget;
class GlyphButton;

class TdlgSpelling : public DialogBase {
    Q_OBJECT
public:
    explicit TdlgSpelling(QWidget *parent = nullptr);

    void SetWord(const QString &word, const QStringList &suggestions);
    TSpellDecision Decision() const { return m_decision; }

    QLabel *lblNotInDictionary, *lblChangeTo;
    QLineEdit *edtNotInDictionary, *edtWord;
    QLabel *lblSuggestions;
    QListWidget *lstSuggestions;
    GlyphButton *btnIgnore, *btnIgnoreAll, *btnAdd, *btnChange, *btnChangeAll, *btnAutoCorrect, *btnCancel;

private:
    void Decide(TSpellAction action);
    QString m_word;
    TSpellDecision m_decision;
};

// Asks about each word in the dialog, which stays up for the whole check.
class TSpellingDialogAsk {
public:
    explicit TSpellingDialogAsk(QWidget *parent) : m_parent(parent) {}
    TSpellingDialogAsk(const TSpellingDialogAsk &) = delete;
    TSpellingDialogAsk &operator=(const TSpellingDialogAsk &) = delete;
    ~TSpellingDialogAsk();
    TSpellDecision operator()(const QString &word, const QStringList &suggestions);

private:
    QWidget *m_parent;
    TdlgSpelling *m_dialog = nullptr;
};
