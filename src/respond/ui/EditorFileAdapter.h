#pragma once
// The message editor frame as the message-file routines see it, and the file
// questions of the windows that open and save messages in one.
#include "exchange/MessageFileEditor.h"
#include "respond/ui/MessageEditorFrame.h"

class EditorFileAdapter : public MessageFileEditor {
public:
    explicit EditorFileAdapter(MessageEditorFrame &editor) : e(editor) {}
    MessageEditorFrame &e;
    QStringList Images;
    void LoadHTMLFile(const QString &FileName, bool Flag) override { e.LoadHTMLFile(FileName, Flag); }
    void LoadPlainTextFile(const QString &FileName) override;
    bool HTMLMode() const override { return e.HTMLMode(); }
    void SetHTMLMode(bool HTML) override { e.SetHTMLMode(HTML); }
    void SetHTMLBody(const QString &Source) override { e.SetHTMLBody(Source); }
    void SetPlainTextBody(const QString &Text) override { e.SetPlainTextBody(Text); }
    QString Source() const override { return e.GetMessageBody(false); }
    QString PlainText() const override { return e.GetPlainTextBody(); }
    QString HTMLBasePath() const override { return e.GetHTMLBasePath(); }
    void SetHTMLBasePath(const QString &Path) override { e.SetHTMLBasePath(Path); }
    QString CharSet() const override { return e.CharSetOverride(); }
    void SetCharSet(const QString &CharSet) override { e.SetCharSet(CharSet); }
    bool CustomizedPlainText() const override { return e.HasCustomPlainTextBody(); }
    void SetCustomPlainText(const QString &Text) override
    {
        e.SetCustomPlainTextBody(Text);
        e.SetUseCustomPlainTextBody(true);
    }
    void SwitchOffCustomPlainText() override { e.SetUseCustomPlainTextBody(false); }
    void SetModified(bool Modified) override { e.SetModified(Modified); }
    void RegisterEmbeddedImages(const QStringList &List) override { Images.append(List); }
    bool SaveHTMLToFile(const QString &FileName) override;
    bool SavePlainTextToFile(const QString &FileName) override { return e.SavePlainTextToFile(FileName); }
};

// "Open Message": a message, HTML or text file to open, starting in the
// folder DefaultMessageFolder when it exists; empty when cancelled. The
// chosen file's folder becomes DefaultMessageFolder.
QString AskMessageOpenFileName();
// A file to save a message to (HTML or text by the format), asking before an
// existing file is overwritten; empty when cancelled. The chosen file's
// folder becomes DefaultMessageFolder.
QString AskMessageSaveFileNameConfirmed(bool html);
// A file dropped onto a window with the editor: an image (GIF, JPEG) goes
// into the body when the user says so, any other file (or an image the user
// does not want inline) onto the attachment list.
void DropFileIntoEditor(MessageEditorFrame &editor, const QString &file);
