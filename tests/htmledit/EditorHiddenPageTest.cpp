// Editors on a page the user does not see yet (a wizard's later step, a
// panel behind another, a window still being built): they load, arm and take
// the documents written into them as a shown editor does, without waiting out
// the time-out of a call to the page, and are ready when their page shows.
#include "EditorFixture.h"
#include "TestAppServices.h"
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Where the editor sits while the test writes into it.
enum class Hidden {
    NeverShownPage,   // a page behind the current one of a shown window
    ShownThenHidden,  // shown first, then another page put in front
    NeverShownWindow, // a window not shown yet
};

struct HiddenCase {
    const char *name;
    Hidden where;
};

// A window with a stack of two pages, the editor on the second.
struct StackWindow {
    QWidget window;
    QStackedWidget *stack = nullptr;
    QWidget *front = nullptr;
    HtmlEditor *editor = nullptr;
    int created = 0;
    int written = 0;

    StackWindow()
    {
        window.resize(520, 360);
        auto *layout = new QVBoxLayout(&window);
        stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        front = new QWidget(stack);
        stack->addWidget(front);
        auto *back = new QWidget(stack);
        new QVBoxLayout(back);
        stack->addWidget(back);
        editor = new HtmlEditor(back);
        back->layout()->addWidget(editor);
        QObject::connect(editor, &HtmlEditor::OnCreate, [this] { ++created; });
        QObject::connect(editor, &HtmlEditor::OnSetSource, [this] { ++written; });
    }
};

bool DesignMode(HtmlEditor *editor)
{
    bool ok = false;
    const QJsonObject d = editor->CallScript(QStringLiteral("document"), {}, &ok).toObject();
    return ok && d.value(QStringLiteral("designMode")).toString() == QLatin1String("on");
}

} // namespace

TEST(EditorHiddenPage, LoadsArmsAndTakesADocumentWithoutWaitingOutTheTimeout)
{
    const HiddenCase cases[] = {
        {"a page behind the current one", Hidden::NeverShownPage},
        {"a page shown, then hidden", Hidden::ShownThenHidden},
        {"a window not shown yet", Hidden::NeverShownWindow},
    };
    for (const HiddenCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        TestAppServices services;
        StackWindow w;
        if (c.where == Hidden::ShownThenHidden)
            w.stack->setCurrentIndex(1);
        if (c.where != Hidden::NeverShownWindow)
            w.window.show();
        // The bound ends a hang only: every step below is one the engine
        // answers at once when its page is reachable.
        ASSERT_TRUE(WaitFor([&] { return w.editor->IsReady(); }, 60000));
        EXPECT_EQ(w.created, 1);
        if (c.where == Hidden::ShownThenHidden)
            w.stack->setCurrentIndex(0);
        ASSERT_FALSE(w.editor->isVisible());

        // Armed: in design mode, its events reported, its state kept.
        EXPECT_TRUE(DesignMode(w.editor));
        EXPECT_FALSE(w.editor->IsDirty());

        // A document written while hidden is taken and armed too.
        w.editor->SetTimeout(60);
        ASSERT_TRUE(w.editor->WriteDocumentSource(QStringLiteral("<p id=p>Written while hidden</p>")));
        EXPECT_EQ(w.written, 1);
        EXPECT_TRUE(w.editor->ReadRawSource().contains(QStringLiteral("Written while hidden")));
        EXPECT_TRUE(DesignMode(w.editor));
        EXPECT_FALSE(w.editor->IsDirty());

        EXPECT_FALSE(services.logContains(QStringLiteral("did not answer"))) << services.log.join('\n').toStdString();
        EXPECT_FALSE(services.logContains(QStringLiteral("not available in the document")));

        // Its page shows: the same document, ready for the user.
        w.window.show();
        w.stack->setCurrentIndex(1);
        ASSERT_TRUE(WaitFor([&] { return w.editor->isVisible(); }));
        EXPECT_TRUE(w.editor->IsReady());
        EXPECT_TRUE(w.editor->GetBodySource().contains(QStringLiteral("Written while hidden")));
        EXPECT_TRUE(DesignMode(w.editor));
    }
}
