#pragma once
// The response composer: the panel of the respond window in which the reply
// is written. The user picks a profile, products and a stored response; the
// panel merges the response into the editor, and its toolbar queues the reply
// and acts on the original.
#include "shared/KMailRoutine.h"
#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;
class TfraEditor;
class TrfmMessageRecipients;
class TRespondContext;

class TrfmResponsePanel : public QWidget {
    Q_OBJECT
public:
    explicit TrfmResponsePanel(TRespondContext *context, QWidget *parent = nullptr);
    ~TrfmResponsePanel() override;

    TrfmMessageRecipients *RecipientsPanel = nullptr;
    TfraEditor *Editor = nullptr;
    // The File menu; the respond window adds its "Layout" submenu to it.
    QMenu *tbiEdit = nullptr;

    // Starts the composition of a newly loaded message.
    void UpdateSelection(int profileIndex, const QString &productNames);
    // Set by the respond window before UpdateSelection in mode 3.
    void SetOutboxEdit(bool value);
    // Merges the selected response.
    void SetReplyToResponse(bool keepFormat);
    void SelectResponse(int index);
    // Selects the response with this Index and merges it at once.
    void ApplyResponse(int index);
    int GetResponseIndex() const;
    int GetProfileIndex() const;
    QString GetProductText() const;
    // The selected products as Index texts; empty when products are not used
    // (ProductsUsed tells the two apart).
    QStringList GetProductIndexList() const;
    bool ProductsUsed() const;
    // The address the reply goes to, set by every merge.
    TSmtpAddress ReplyAddress() const;
    // Next and Previous: shown only when navigation is possible.
    void SetNavigationItems(bool visible, bool nextEnabled, bool previousEnabled);
    void UpdateCommands();
    void UpdateHeading();
    // "You have modified this message.  Are you sure you want to %s?"
    bool ConfirmDiscardChanges(const QString &action);
    // Fills the fields of a text for this reply (quick texts use it).
    void PersonalizeText(const QString &text, bool isHTML, QString &result, bool isShortText, QStringList *fileList,
                         bool noAttach);
    void FocusResponseCombo();
};
