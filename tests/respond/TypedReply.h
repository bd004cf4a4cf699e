#pragma once
// Text typed into a reply where its caret is, as a user types it: keys to the
// plain editor, or to the HTML editor's document window.

#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/MessageEditorFrame.h"
#include "shared/ui/UrlTextEdit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

inline void TypeIntoReply(MessageEditorFrame &editor, const QString &text)
{
    if (!editor.HTMLMode()) {
        editor.TextEditor->setFocus();
        QTest::keyClicks(editor.TextEditor, text);
        return;
    }
    editor.window()->activateWindow();
    editor.HTMLEditor->setFocus();
    QWidget *document = editor.HTMLEditor->GetDocumentWindow();
    ASSERT_TRUE(document);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(document, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(document, &release);
    }
}
