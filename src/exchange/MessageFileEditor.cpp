/*
 * Moves a message between a file and an editor, with the file name choosing the route in both
 * directions. HTML and text files go straight to the editor's own load and save. Other files pass
 * through an OutgoingMessage, filled by one of two readers or built from the editor's state for
 * WriteMessageFile. Opening copies that record into the editor only after the read has succeeded.
 * In the load and save routines a false result is raised as an error, so one catch block logs it
 * and returns false.
 */
#include "exchange/MessageFileEditor.h"

#include "exchange/MessageFile.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"

#include <QFileInfo>
#include "platform/ProgramServices.h"

namespace {

// HTMLFormat sets the mode first and then decides which of the two body setters receives
// Message.Body.
void ApplyMessageToEditor(const OutgoingMessage &Message, QString *Subject, MessageFileEditor &Editor, bool Flag,
                          const QString &HTMLBasePath, bool CustomizedPlainText, const QStringList &EmbeddedImages)
{
    if (Subject)
        *Subject = Message.Subject;
    Editor.SetHTMLMode(Message.HTMLFormat);
    if (Message.HTMLFormat)
        Editor.SetHTMLBody(Message.Body);
    else
        Editor.SetPlainTextBody(Message.Body);
    Editor.SetHTMLBasePath(HTMLBasePath);
    Editor.SetCharSet(Message.CharSet);
    // Foreign mail leaves the flag false, so a custom plain text from the message edited before is
    // switched off.
    if (CustomizedPlainText)
        Editor.SetCustomPlainText(Message.PlainTextBody);
    else
        Editor.SwitchOffCustomPlainText();
    Log(Routine("OpenMessageFromFile2"), QStringLiteral("Set Modified = False"));
    // Must stay after the setters above, or any change flag they raised would make a freshly
    // opened message look edited.
    Editor.SetModified(false);
    if (Flag && Message.HTMLFormat)
        Editor.RegisterEmbeddedImages(EmbeddedImages);
}

} // namespace

bool OpenMessageFromFile2(const QString &FileName, QString *Subject, MessageFileEditor &Editor, bool Flag,
                          QStringList &Attachments, QStringList &EmbeddedImages)
{
    try {
        // Body-only files return early, leaving Subject, Attachments and EmbeddedImages as the
        // caller passed them.
        if (FileMatchesFilter(FileName, QStringLiteral("*.HTM;*.HTML"))) {
            Editor.LoadHTMLFile(FileName, Flag);
            return true;
        }
        if (FileMatchesFilter(FileName, QStringLiteral("*.TXT"))) {
            Editor.LoadPlainTextFile(FileName);
            return true;
        }
        OutgoingMessage message;
        QString basePath;
        bool customized = false;
        bool read = false;
        // The filter constant begins at the dot, so the star completes it: "*" + ".MSG;*.EML;"
        // gives "*.MSG;*.EML;".
        if (FileMatchesFilter(FileName, QStringLiteral("*") + MailMessageFileFilter)) {
            read = LoadMailMessageForEditor(FileName, message, Attachments);
            EmbeddedImages.clear();
        } else {
            read = LoadMessageFileForEditor(FileName, message, customized, false, &Attachments, &EmbeddedImages,
                                            basePath);
        }
        // Raised before the editor is touched, so a failed read of a message file leaves its
        // content alone.
        if (!read)
            throw EError(QStringLiteral("Data read error"));
        ApplyMessageToEditor(message, Subject, Editor, Flag, basePath, customized, EmbeddedImages);
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("OpenMessageFromFile2"), e);
        ShowWarning(QStringLiteral("An error was encountered loading the message, ") + FileName + QLatin1Char('.'));
        return false;
    }
}

bool SaveMessageBody(const QString &FileName, MessageFileEditor &Editor)
{
    try {
        const bool saved = FileMatchesFilter(FileName, QStringLiteral("*.HTML;*.HTM"))
                               ? Editor.SaveHTMLToFile(FileName)
                               : Editor.SavePlainTextToFile(FileName);
        if (!saved)
            throw EError(QStringLiteral("Save Error"));
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("SaveMessageBody"), e);
        return false;
    }
}

bool SaveMessageToFile(const QString &FileName, const QString &Subject, MessageFileEditor &Editor,
                       const QStringList &Attachments, const QStringList &EmbeddedImages)
{
    if (FileName.isEmpty())
        return false;
    try {
        // SaveMessageBody repeats the choice between HTML and plain text; raising on its false
        // result adds the warning it does not show itself.
        if (FileMatchesFilter(FileName, QStringLiteral("*.htm;*.html;*.txt"))) {
            if (!SaveMessageBody(FileName, Editor))
                throw EError(QStringLiteral("Message save error"));
            return true;
        }
        const OutgoingMessage message =
            MakeOutgoingMessage(Subject, Editor.Source(), Editor.PlainText(), Editor.HTMLMode(), Editor.CharSet(), false);
        // An editor's message has no sender, recipients, header or sent date yet; the nullptr
        // lists leave their sections empty.
        if (!WriteMessageFile(FileName, EmptySmtpAddress(), nullptr, &EmbeddedImages, &Attachments,
                              Editor.HTMLBasePath(), Editor.CustomizedPlainText(), message, QString(), QString(), nullptr,
                              nullptr))
            throw EError(QStringLiteral("Message save error"));
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("SaveMessageToFile"), e);
        ShowWarning(QStringLiteral("An error was encountered saving the message to ") + FileName);
        return false;
    }
}

QString AskMessageSaveFileName(bool HTML, const std::function<bool(const QString &)> &CheckOverwriteFile)
{
    QString filter = QStringLiteral("Quorvane Message (*.qvm)|*.QVM");
    filter += HTML ? QStringLiteral("|Message Body Only (*.html)|*.HTML|Message Body Only (*.txt)|*.TXT")
                   : QStringLiteral("|Message Body Only (*.txt)|*.TXT");
    QString name = Services().prompter->SaveFile(QString(), QString(), filter, QString());
    if (name.isEmpty())
        return QString();
    // Extended before the overwrite question, so that it is asked about the final name: "Offer"
    // becomes "Offer.qvm".
    if (QFileInfo(name).suffix().isEmpty())
        name += EditorMessageFileExt;
    if (CheckOverwriteFile && !CheckOverwriteFile(name))
        return QString();
    return name;
}
