#pragma once
// One HTML editor control for the whole test program: the engine is slow to
// start, so every engine test shares it and leaves it in design mode.
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "htmledit/ui/HtmlEditor.h"
#include "WaitFor.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs test code in the editor's own isolated world (page scripts are off) and
// returns its value.
inline QVariant RunProbe(HtmlEditor *editor, const QString &code)
{
    bool done = false;
    QVariant result;
    editor->engine()->RunScript(code, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// The family and the whole point size the element (the body when there is
// none) is drawn in, as "family|points".
inline QString DrawnFont(HtmlEditor *editor, const QString &selector)
{
    return RunProbe(editor, QStringLiteral("(function(){var e=document.querySelector('%1')||document.body;"
                                           "var s=getComputedStyle(e);return s.fontFamily.replace(/[\"']/g,'')+'|'+"
                                           "Math.round(parseFloat(s.fontSize)*0.75);})()")
                                .arg(selector))
        .toString();
}

// What a reader of the message sees: the HTML in an engine of no settings of ours.
inline QString FontInAnotherReader(const QString &html, const QString &selector)
{
    HtmlEditor reader;
    reader.resize(400, 300);
    reader.show();
    if (!WaitFor([&] { return reader.IsReady(); }, 40000) || !reader.WriteDocumentSource(html))
        return QStringLiteral("<no reader>");
    return DrawnFont(&reader, selector);
}

class SharedEditor {
public:
    static HtmlEditor *Get()
    {
        if (!s_editor) {
            s_editor = new HtmlEditor();
            s_editor->resize(640, 400);
            s_editor->show();
            QObject::connect(s_editor, &HtmlEditor::OnCreate, [] { ++s_created; });
            QObject::connect(s_editor, &HtmlEditor::OnCanGetDOM, [] {
                if (s_created == 1 && s_canGetDomAfterCreate == 0)
                    ++s_canGetDomAfterCreate;
            });
            WaitFor([] { return s_editor->IsReady(); }, 30000);
        }
        return s_editor;
    }
    static void Release()
    {
        delete s_editor;
        s_editor = nullptr;
    }
    static inline int s_created = 0;
    static inline int s_canGetDomAfterCreate = 0;

private:
    static inline HtmlEditor *s_editor = nullptr;
};

class SharedEditorEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedEditor::Release(); }
};

// Tests that use the shared editor: each starts from a fresh design-mode
// document with a scripted prompter.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = SharedEditor::Get();
        ASSERT_TRUE(editor->IsReady());
        editor->SetTimeout(30);
        editor->SetBrowseMode(false);
    }
    void TearDown() override
    {
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        editor->SetBrowseMode(false);
    }
    // Writes Body as the document and selects the text of the element with Id
    // (the whole element when Whole), or collapses the caret into it.
    void Write(const QString &html)
    {
        // A load still running (a mode switch, the end of the test before)
        // answers "busy": wait until the editor is idle, as a user would.
        ASSERT_TRUE(WaitFor([this] { return !editor->IsLoading(); }, 30000)) << "the editor stays busy loading";
        ASSERT_TRUE(editor->WriteDocumentSource(html));
        ASSERT_TRUE(editor->IsReady());
    }
    // Selects characters Start to End of the text of the element with Id (all
    // of it when Start is -1), across its text nodes.
    void Select(const QString &id, int start = -1, int end = -1)
    {
        const QString code = QStringLiteral(
                                 "(function(id,a,b){var n=document.getElementById(id);var r=document.createRange();"
                                 "if(a<0){r.selectNodeContents(n);}else{"
                                 "var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT),t,at=0;"
                                 "while((t=w.nextNode())){var len=t.data.length;"
                                 "if(a>=at&&a<=at+len&&!r.__s){r.setStart(t,a-at);r.__s=1;}"
                                 "if(b>=at&&b<=at+len){r.setEnd(t,b-at);break;}at+=len;}}"
                                 "var s=document.getSelection();s.removeAllRanges();s.addRange(r);return true;})"
                                 "(%1,%2,%3)")
                                 .arg(QStringLiteral("'") + id + QStringLiteral("'"))
                                 .arg(start)
                                 .arg(end);
        ASSERT_TRUE(RunProbe(editor, code).toBool());
    }
    QString Body() { return RunProbe(editor, QStringLiteral("document.body.innerHTML")).toString(); }

    HtmlEditor *editor = nullptr;
    ScriptedPrompter prompter;
};
