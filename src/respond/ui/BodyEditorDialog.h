#pragma once
// "Edit Text": the large editor of one body text (the HTML or plain body of a
// response, a quick text, a profile signature or a text snippet). It hosts
// the message editor frame and adds a toolbar for files, fields, images,
// links, encoding, spelling and a preview of the text with its fields filled.
#include "fields/TextEditorContexts.h"
#include "shared/ui/DialogBase.h"

class QAction;
class QMainWindow;
class QMenu;
class MessageEditorFrame;
class PriorityToolBar;

class BodyEditorDialog : public DialogBase {
    Q_OBJECT
public:
    explicit BodyEditorDialog(QWidget *parent = nullptr);
    ~BodyEditorDialog() override;

    // Stores the context, shows the caption and loads the text by body type.
    void Load(const BodyEditorContext &context, const QString &text);
    // The edited text by body type. Raises "HTML Editor is still loading
    // document" while the HTML editor has no document to give.
    QString GetResultText();
    const BodyEditorContext &Context() const { return m_context; }
    // The attachment list as it stands, with the files dropped as attachments.
    QStringList Attachments() const;
    // The user saved (Save Changes, or Yes to "Do you want to save changes?").
    bool Saved() const { return m_saved; }

    // The commands.
    void SaveChangesClick();
    void CancelClick();
    void PreviewClick();
    void LoadFromFileClick();
    void SaveToFileClick();
    void OtherFieldsClick();
    void ConditionalTextClick();
    void DefaultFieldValuesClick();
    void LinkToImageClick();
    // A file dropped from the desktop (only the first of a drop is taken).
    void DropFiles(const QStringList &files);
    void InsertString(const QString &text);
    void UpdateCommands();
    void UpdateHeading();

    MessageEditorFrame *Editor;
    QMainWindow *dckTop;
    PriorityToolBar *tbrSending;
    QAction *tbitSaveChanges, *tbitCancel, *tbitPreview;
    QMenu *tbiEdit;
    QAction *tbiOpen, *tbiSave, *tbiPrint;
    QMenu *tbiEncoding;
    QAction *tbiCut, *tbiCopy, *tbiPaste, *tbiUndo, *tbiRedo;
    QMenu *tbiInsertFields;
    QMenu *tbiWebFormFields;
    QAction *tbiOtherFields, *tbiConditionalText, *tbiEditDefaultFields, *tbiPersHelp;
    QMenu *mnuImage;
    QAction *tbiImage, *tbiInsertImage, *tbiLinkToImage, *tbiImageProps;
    QAction *tbiLink;
    QMenu *mnuSpell;
    QAction *tbiSpell, *tbiLiveSpellCheck, *tbiAutoCorrect, *tbiSpelling, *tbiSpellingOptions;
    QAction *tbiHelp;
    bool FieldsMenuBuilt = false;
    QString LastImageURL = QStringLiteral("http://");

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolbar();
    void BuildFieldsMenu();
    // The body as a whole: in HTML mode a complete document.
    QString CompletedBody();

    BodyEditorContext m_context;
    bool m_saved = false;
    bool m_byCommand = false;   // Save Changes or Cancel closes without asking
    bool m_acceptDrops = false;
    bool m_shownOnce = false;
};
