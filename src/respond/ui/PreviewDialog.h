#pragma once
// The preview window: an example customer message on the left, which the
// user may type, paste or open, and on the right, read-only, the text being
// previewed with its fields filled in for that message, the chosen profile
// and the chosen products. The preview is rebuilt 333 ms after the last
// change of the example, the profile or the products.
#include "fields/TextEditorContexts.h"
#include "shared/ui/DialogBase.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class CheckedComboBox;
class GlyphButton;
class MessageEditorFrame;
class ProfileCombo;
class RecipientsFrame;

class PreviewDialog : public DialogBase {
    Q_OBJECT
public:
    explicit PreviewDialog(QWidget *parent = nullptr);
    ~PreviewDialog() override;

    // Heading, profile and product lists, the context and the example
    // message; the first update follows 333 ms later.
    void Open(const PreviewContext &context);
    // Rebuilds the preview (what the timer runs).
    void UpdatePreview();
    // Shows or hides the example side.
    void ExpandExample(bool expand);
    const PreviewContext &Context() const { return m_context; }
    // The profile the fields are filled in with.
    int SelectedProfile() const;

    QLabel *lblHeading;
    QWidget *pnlProfile, *pnlProduct;
    ProfileCombo *cmbProfile;
    CheckedComboBox *cmbProduct;
    QToolButton *btnProfile, *btnProduct;
    QWidget *pnlExampleMessage, *pnlPreviewMessage;
    QLabel *lblExampleMessage, *lblPreviewMessage, *imgCollapse, *imgExpand;
    RecipientsFrame *ExampleMsgRecipients, *PreviewMsgRecipients;
    MessageEditorFrame *ExampleMsgEditor, *PreviewMsgEditor;
    QSplitter *splPreview;
    GlyphButton *btnClose;
    QTimer *tmrUpdate;
    QMenu *popEdit, *popOriginalMessage;
    QAction *tbiEditProfile, *tbiNewProfile, *tbiEditProduct, *tbiNewProduct;
    QAction *tbiOpenMessage, *tbiSaveMessage, *tbiPaste, *tbiAttach;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildExampleMessage();
    QString ExamplePlainBody();
    void MarkChange();
    void RestartTimer();
    void FillProfileList();
    void FillProductList();
    void ShowEditMenu(bool profiles, QToolButton *button);
    void OpenMessage();
    void SaveMessage();
    QString FillText(const QString &text, bool html, QStringList *files);
    void PersonalizeQuickText(QString &plain, QStringList &files, QString &html);

    PreviewContext m_context;
    bool m_ready = false;
    bool m_productsDirty = false;
    SmtpAddress m_personalizationSender;
    bool m_expanded = true;
};
