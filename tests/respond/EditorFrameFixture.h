#pragma once
// A message editor frame on screen (offscreen), ready for editing. WaitFor
// and RunProbe come from the engine's own tests.
#include "platform/ProgramServices.h"
#include "respond/RespondHostRegister.h"
#include "../htmledit/EditorFixture.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ResponseComposerHost.h"
#include "respond/ui/MessageEditorFrame.h"
#include "settings/LiveSettings.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <functional>

// The respond window as the editor sees it.
class FakeRespondHost : public ResponseComposerHost {
public:
    // Registered for exactly as long as the object lives, so the register never points to a
    // destroyed host.
    FakeRespondHost() { Services().respondHostRegister->SetShowing(this); }
    ~FakeRespondHost() override { Services().respondHostRegister->SetShowing(nullptr); }
    QStringList &EmbeddedImages() override { return images; }
    void UpdateAttachmentStatusText(const QString &html) override { statusTexts.append(html); }
    void LoadHTMLFromFile(const QString &fileName) override { loadedFiles.append(fileName); }
    void UpdateEditCommands() override { ++commandUpdates; }
    QStringList images;
    QStringList statusTexts;
    QStringList loadedFiles;
    int commandUpdates = 0;
};

class EditorFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options().SendMethod = smSMTP;
        frame = new MessageEditorFrame();
        frame->resize(640, 420);
        cut = new QAction(QStringLiteral("Cut"), frame);
        paste = new QAction(QStringLiteral("Paste"), frame);
        redo = new QAction(QStringLiteral("Redo"), frame);
        frame->InitializeForEditing(cut, nullptr, paste, nullptr, redo, nullptr, nullptr, true, {});
        frame->show();
        ASSERT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady(); }, 40000));
        // Drops whatever was recorded during loading, so tests count only their own questions.
        prompter.clear();
    }
    void TearDown() override
    {
        delete frame;
        // Restored after the frame is gone, so it never sees the options change.
        Options() = saved;
    }
    void WaitIdle() { ASSERT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady(); })); }
    void LoadHtml(const QString &html)
    {
        frame->SetHTMLBody(html);
        WaitIdle();
    }
    QString BodyHtml() { return RunProbe(frame->HTMLEditor, QStringLiteral("document.body.innerHTML")).toString(); }
    void ChooseFormat(int index)
    {
        frame->cmbFormat->setCurrentIndex(index);
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so it is sent by hand.
        Q_EMIT frame->cmbFormat->activated(index);
    }

    LiveSettings saved = Options();
    TestAppServices services;
    ScriptedPrompter prompter;
    MessageEditorFrame *frame = nullptr;
    QAction *cut = nullptr, *paste = nullptr, *redo = nullptr;
};
