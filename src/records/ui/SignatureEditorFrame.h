#pragma once
// The signature editor frame: a text in two forms, plain (a memo) and HTML
// (the HTML editor control). While "Use custom signature ..." is cleared the
// HTML side follows the plain text. A text set before the HTML editor has
// created its document is kept and loaded once it has.
//
// The links "Preview" and "Open in Editor" of each side are the owner's to
// bind.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class HtmlEditor;

class SignatureEditorFrame : public QWidget {
    Q_OBJECT
public:
    explicit SignatureEditorFrame(QWidget *parent = nullptr);

    bool GetCustomHTML() const;
    void SetHTMLText(const QString &Text);
    QString GetHTMLText();
    void SetPlainText(const QString &Text);
    void AssignPlainText(const QString &Text) { SetPlainText(Text); }
    QString GetPlainText() const;
    // Sets the memo, the check box and, when it is checked, the HTML text.
    void LoadSignature(const QString &Plain, bool CustomHTML, const QString &HTML);
    bool EditorReady() const { return m_editorReady; }

    // Handlers.
    void chkCustomHTMLClick();
    void HTMLEditorChange();
    void HTMLEditorCreate();
    void TextEditorChange();

    QLabel *lblHeading;
    QPlainTextEdit *TextEditor;
    QCheckBox *chkCustomHTML;
    HtmlEditor *HTMLEditor;
    QLabel *lnkPreviewPlain, *lnkOpenPlaininEditor, *lnkPreviewHTML, *lnkOpenHTMLinEditor;

private:
    // Loads a whole document into the editor; its own change events do not
    // count as the user's.
    void WriteEditor(const QString &Document);

    bool m_editorReady = false;
    bool m_htmlChanged = false;
    bool m_writing = false;
    QString m_lastSet;
    QString m_pending;
    bool m_hasPending = false;
    QString m_queued;
    bool m_hasQueued = false;
};
