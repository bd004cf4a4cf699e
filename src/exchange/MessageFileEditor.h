#pragma once
// Opening and saving the message of an editor as a file: an HTML or text
// body file, the program's own message file, or mail saved by other
// programs (".msg", ".eml"). The routines see the editor only through
// MessageFileEditor, which the editor frame implements, so that they work
// (and are tested) without a window.

#include <QString>
#include <QStringList>
#include <functional>

// What the routines use of an editor frame.
class MessageFileEditor {
public:
    virtual ~MessageFileEditor() = default;
    // The HTML editor loads an HTML file (Flag as the editor's own load takes it).
    virtual void LoadHTMLFile(const QString &FileName, bool Flag) = 0;
    // Switches to plain text and loads the file into the text editor.
    virtual void LoadPlainTextFile(const QString &FileName) = 0;
    virtual bool HTMLMode() const = 0;
    virtual void SetHTMLMode(bool HTML) = 0;
    virtual void SetHTMLBody(const QString &Source) = 0;
    virtual void SetPlainTextBody(const QString &Text) = 0;
    // The HTML source, and the plain text, as they stand.
    virtual QString Source() const = 0;
    virtual QString PlainText() const = 0;
    virtual QString HTMLBasePath() const = 0;
    virtual void SetHTMLBasePath(const QString &Path) = 0;
    virtual QString CharSet() const = 0;
    virtual void SetCharSet(const QString &CharSet) = 0;
    // The plain-text body edited apart from the HTML: in use or not.
    virtual bool CustomizedPlainText() const = 0;
    virtual void SetCustomPlainText(const QString &Text) = 0;   // and marks it in use
    virtual void SwitchOffCustomPlainText() = 0;
    virtual void SetModified(bool Modified) = 0;
    virtual void RegisterEmbeddedImages(const QStringList &Images) = 0;
    // False when the file cannot be written.
    virtual bool SaveHTMLToFile(const QString &FileName) = 0;
    virtual bool SavePlainTextToFile(const QString &FileName) = 0;
};

// Opens FileName into the editor: ".htm"/".html" as the HTML body, ".txt"
// as the plain body, ".msg"/".eml" through the foreign-mail reader (the
// embedded-image list is emptied), any other file as a message file. The
// subject (when Subject is given), attachments and embedded images come
// with it. A failure shows "An error was encountered loading the message,
// <file>." and gives false.
bool OpenMessageFromFile2(const QString &FileName, QString *Subject, MessageFileEditor &Editor, bool Flag,
                          QStringList &Attachments, QStringList &EmbeddedImages);

// Saves the editor's body alone: HTML for ".htm"/".html", else plain text.
// False on any failure.
bool SaveMessageBody(const QString &FileName, MessageFileEditor &Editor);

// Saves the message: ".htm", ".html" and ".txt" names save the body only,
// others a message file with subject, bodies, attachments and embedded
// images. An empty name gives false; a failure shows "An error was
// encountered saving the message to <file>" and gives false.
bool SaveMessageToFile(const QString &FileName, const QString &Subject, MessageFileEditor &Editor,
                       const QStringList &Attachments, const QStringList &EmbeddedImages);

// Asks for the name to save a message under (the body-only choices offer
// ".html" when HTML is set); CheckOverwriteFile is the main window's question
// before an existing file is replaced. A name without extension gets
// ".qvm". Empty when cancelled or not to be overwritten.
QString AskMessageSaveFileName(bool HTML, const std::function<bool(const QString &)> &CheckOverwriteFile);
