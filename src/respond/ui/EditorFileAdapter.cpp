#include "respond/ui/EditorFileAdapter.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "respond/ui/AttachmentsFrame.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"

#include <QFileInfo>

void EditorFileAdapter::LoadPlainTextFile(const QString &FileName) { e.SetPlainTextBody(LoadFileToString(FileName)); }

bool EditorFileAdapter::SaveHTMLToFile(const QString &FileName)
{
    return SaveStringToFile(FileName, e.GetMessageBody(false));
}

namespace {

// The folder of a message file chosen is where the next choice starts.
QString RememberMessageFolder(const QString &file)
{
    if (!file.isEmpty())
        Options().DefaultMessageFolder = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

QString AskMessageOpenFileName()
{
    const QString folder = QFileInfo(Options().DefaultMessageFolder).isDir() ? Options().DefaultMessageFolder : QString();
    return RememberMessageFolder(Services().prompter->OpenFile(
        QStringLiteral("Open Message"), folder,
        QStringLiteral("All Supported Formats|*.kmsg;*.qvm;*.htm;*.html;*.txt;*.msg;*.eml|Vandor Relay Messages "
                       "(*.kmsg)|*.kmsg|Quorvane Messages (*.qvm)|*.qvm|Outlook Messages (*.msg)|*.msg|E-mail "
                       "Messages (*.eml)|*.eml|HTML Files (*.htm;*.html)|*.htm;*.html|Text Files "
                       "(*.txt)|*.txt|All Files|*.*")));
}

QString AskMessageSaveFileNameConfirmed(bool html)
{
    return RememberMessageFolder(AskMessageSaveFileName(html, [](const QString &name) {
        if (!QFileInfo::exists(name))
            return true;
        return Services().prompter->Message(QStringLiteral("Are you sure you want to overwrite the file, %1?").arg(name),
                                            MsgKind::Confirmation, mbYesNo) == mrYes;
    }));
}

void DropFileIntoEditor(MessageEditorFrame &editor, const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toUpper();
    const bool image = ext == QLatin1String("GIF") || ext == QLatin1String("JPEG") || ext == QLatin1String("JPG");
    if (image && Services().prompter->Message(
                     QStringLiteral("You have dropped an image (%1) onto the window.  Do you want to insert the "
                                    "image into your message?")
                             .arg(ExtractFileName(file)) +
                         CRLF + CRLF + QStringLiteral("YES: Insert the image into the message") + CRLF +
                         QStringLiteral("NO: Add the file as an attachment"),
                     MsgKind::Confirmation, mbYesNo) == mrYes) {
        editor.InsertImage(file);
        return;
    }
    editor.Attachments->AddFile(file, true);
}
