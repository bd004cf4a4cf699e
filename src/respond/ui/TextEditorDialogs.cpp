#include "respond/ui/TextEditorDialogs.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"

bool TextEditorDialogs::EditBody(BodyEditorContext &, QString &, QWidget *)
{
    Services().prompter->Message(QStringLiteral("The text editor is not available yet in this version."),
                                 MsgKind::Information, mbOK);
    return false;
}

void TextEditorDialogs::ShowPreview(const PreviewContext &, QWidget *)
{
    Services().prompter->Message(QStringLiteral("The preview is not available yet in this version."),
                                 MsgKind::Information, mbOK);
}
