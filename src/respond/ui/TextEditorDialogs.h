#pragma once
// The body editor and the preview window as the program's service: each
// call shows its window modally and frees it.
#include "fields/ui/TextEditorWindows.h"

class TextEditorDialogs : public TextEditorWindows {
public:
    bool EditBody(BodyEditorContext &Context, QString &Text, QWidget *Parent) override;
    void ShowPreview(const PreviewContext &Context, QWidget *Parent) override;
};
