#include "respond/ui/TextEditorDialogs.h"
#include "respond/ui/BodyEditorDialog.h"
#include "respond/ui/PreviewDialog.h"

bool TextEditorDialogs::EditBody(BodyEditorContext &Context, QString &Text, QWidget *Parent)
{
    BodyEditorDialog dialog(Parent);
    dialog.Load(Context, Text);
    dialog.exec();
    if (!dialog.Saved())
        return false;
    Text = dialog.GetResultText();
    Context.Attachments = dialog.Attachments();
    return true;
}

void TextEditorDialogs::ShowPreview(const PreviewContext &Context, QWidget *Parent)
{
    PreviewDialog dialog(Parent);
    dialog.Open(Context);
    dialog.exec();
}
