#pragma once
// The respond window as its panels see it: insertions and key-ups are
// recorded, "%NAME%" is personalized as name ("Ann"), and the reply's response and
// contact are what the test sets.
#include "respond/ui/RespondPanels.h"

class RecordingPanelHost : public RespondPanelHost {
public:
    QList<int> inserted;
    int focusCount = 0;
    QList<int> responsesAdded;
    QList<int> keysUp;
    QString layoutFile;
    int responseIndex = -1;
    int contactIndex = -1;
    bool html = false;
    QString name = QStringLiteral("Ann");   // what "%NAME%" gives
    SmtpAddress sender;

    void InsertQuickText(int index) override { inserted << index; }
    void PersonalizeQuickText(const QString &text, bool, QString &result, bool) override
    {
        result = QString(text).replace(QStringLiteral("%NAME%"), name);
    }
    void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText,
                              QStringList &) override
    {
        PersonalizeQuickText(text, isHTML, result, isShortText);
    }
    void FocusEditor() override { ++focusCount; }
    QString TextForNewItem() override { return QString(); }
    void ResponseAdded(int index) override { responsesAdded << index; }
    QString LayoutFileName() const override { return layoutFile; }
    int GetResponseIndex() const override { return responseIndex; }
    SmtpAddress GetOriginalSender() const override { return sender; }
    int GetOriginalSenderContactIndex() const override { return contactIndex; }
    bool ReplyIsHTML() const override { return html; }
    void FormKeyUp(int key, Qt::KeyboardModifiers) override { keysUp << key; }
};
