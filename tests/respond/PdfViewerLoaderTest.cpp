#include "ScriptedPrompter.h"
#include "respond/ui/PdfViewerLoader.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

// Without its module the viewer cannot be made: the user is told once why,
// whichever attachment asks next, and no viewer comes.
TEST(PdfViewerLoaderTest, AModuleThatCannotBeUsedIsReportedOnceAndGivesNoViewer)
{
    struct Case {
        const char *name;
        QString copyOf; // empty: no file of the module's name
        QString errorPart;
    };
    const Case cases[] = {
        {"missing", QString(), QStringLiteral("was not found in")},
        {"a library without the entry", QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
         QStringLiteral("is not the program's PDF viewer module")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        if (!c.copyOf.isEmpty()) {
            ASSERT_TRUE(QFile::copy(c.copyOf, QDir(dir.path()).filePath(PdfViewerLoader::ModuleFileName())));
        }
        PdfViewerLoader loader({dir.path()});
        QWidget parent;
        EXPECT_EQ(loader.CreateViewer(&parent), nullptr);
        EXPECT_EQ(loader.CreateViewer(&parent), nullptr);
        EXPECT_TRUE(loader.Error().contains(c.errorPart)) << loader.Error().toStdString();
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Error);
        EXPECT_EQ(prompter.calls().at(0).text,
                  QStringLiteral("The PDF viewer could not be loaded: PDF attachments cannot be previewed.\n\n") +
                      loader.Error());
    }
}

// The module of the build, beside the test program as beside the program:
// loaded without a word; its viewers live under their parent and show a PDF
// and refuse what is not one.
TEST(PdfViewerLoaderTest, TheModuleBesideTheProgramMakesViewers)
{
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter p(&writer);
        p.drawText(QRect(0, 0, 2000, 500), QStringLiteral("Page"));
    }
    const QString other = dir.filePath(QStringLiteral("b.pdf"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 not really");
    }
    PdfViewerLoader loader({QStringLiteral("/nonexistent"), QCoreApplication::applicationDirPath()});
    auto parent = std::make_unique<QWidget>();
    PdfViewer *viewer = loader.CreateViewer(parent.get());
    ASSERT_NE(viewer, nullptr) << loader.Error().toStdString();
    ASSERT_NE(viewer->Widget(), nullptr);
    EXPECT_EQ(viewer->Widget()->parentWidget(), parent.get());
    EXPECT_TRUE(viewer->Load(pdf));
    EXPECT_FALSE(viewer->Load(other));
    EXPECT_TRUE(viewer->Load(pdf));
    EXPECT_NE(loader.CreateViewer(parent.get()), viewer);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_TRUE(loader.Error().isEmpty());
}
