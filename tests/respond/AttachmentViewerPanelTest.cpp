// The Attachment Viewer panel offscreen: headings, stepping through the
// files, the preview of each kind (pictures, text, web pages without scripts
// or anything remote, PDF) and the no-preview state, launching.
#include "../htmledit/EditorFixture.h"
#include "KeptScreenshot.h"
#include "DataModuleFixture.h"
#include "respond/AttachmentPreview.h"
#include "respond/ui/RespondPanels.h"
#include "shared/FileRoutines.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <memory>

namespace {

TEST(AttachmentPreview, TheKindFollowsTheMasksOfTheSettings)
{
    using K = AttachmentPreviewKind;
    const struct {
        const char *file, *images, *text, *web;
        K kind;
    } cases[] = {
        {"a.png", "", "", "", K::Image},         {"a.TIF", "", "", "", K::Image},
        {"a.txt", "", "", "", K::Text},          {"a.rtf", "", "", "", K::Text},
        {"a.htm", "", "", "", K::Html},          {"a.xml", "", "", "", K::Html},
        {"a.pdf", "", "", "", K::Pdf},           {"a.doc", "", "", "", K::None},   // no office preview here
        {"a.zip", "", "", "", K::None},          {"noextension", "", "", "", K::None},
        {"a.log", "", "*.csv,*.log", "", K::Text}, // "," counts as ";"
        {"a.png", "*.gif", "", "", K::None},     {"a.pdf", "", "", "*.html", K::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentPreviewKindOf(QString::fromLatin1(c.file), QString::fromLatin1(c.images),
                                          QString::fromLatin1(c.text), QString::fromLatin1(c.web)),
                  c.kind)
            << c.file;
}

TEST(AttachmentPreview, RtfShowsItsText)
{
    const struct {
        const char *rtf, *text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}\f0 Hello \b world\b0\par Next line})",
         "Hello world\r\nNext line"},
        {R"({\rtf1 caf\'e9 \{braces\} back\\slash})", "caf\xc3\xa9 {braces} back\\slash"},
        {R"({\rtf1\uc1 snow\u9731?man{\*\generator Writer;}})", "snow\xe2\x98\x83man"},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfToPlainText(QString::fromUtf8(c.rtf)), QString::fromUtf8(c.text)) << c.rtf;
}

class AttachmentViewerPanelTest : public DataModuleFixture {
protected:
    std::unique_ptr<AttachmentViewerDockPanel> panel;
    QStringList opened;

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        Options().PreviewFormatsImages.clear();
        Options().PreviewFormatsText.clear();
        Options().PreviewFormatsIE.clear();
        Options().AttachmentsPreviewWordWrap = true;
        Options().AttachmentsPreviewShinkImages = true;
        panel = std::make_unique<AttachmentViewerDockPanel>();
        panel->Opener = [this](const QString &file) { opened << file; };
        panel->resize(420, 360);
        panel->show();
    }
    void TearDown() override
    {
        panel.reset();
        DataModuleFixture::TearDown();
    }
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    QString picture(const QString &name, int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 110, 200));
        QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::yellow);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    void shot(const QString &name)
    {
        KeepScreenshot(panel.get(), QStringLiteral("attachment_") + name);
    }
    bool shown(const char *name) const
    {
        auto *w = panel->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    }
};

TEST_F(AttachmentViewerPanelTest, StepsThroughTheFilesWithTheirHeadingsAndPreviews)
{
    const QString png = picture(QStringLiteral("photo.png"), 1200, 800, "PNG");
    const QString txt = file(QStringLiteral("notes.txt"), QByteArray("Line one\r\nLine two\r\n"));
    const QString zip = file(QStringLiteral("archive.zip"), QByteArray(2048, 'z'));
    panel->SetFiles({png, txt, zip}, false);
    EXPECT_EQ(panel->lblHeading->text(), QStringLiteral("Attachments: 3"));
    EXPECT_FALSE(shown("scrPreview"));

    panel->ShowPreview();
    EXPECT_EQ(panel->lblHeading->text(),
              QStringLiteral("Attachment 1 of 3: photo.png (%1)").arg(FormatFileSize(QFileInfo(png).size())));
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::Image);
    EXPECT_TRUE(shown("scrPreview"));
    EXPECT_FALSE(panel->btnPrior->isEnabled());
    EXPECT_TRUE(panel->btnNext->isEnabled());
    EXPECT_TRUE(panel->btnView->isEnabled());
    // Shrunk to the box less 6 pixels each side, aspect kept, centred across, at the top.
    const QSize box = panel->scrPreview->viewport()->size();
    const QRect image = panel->imgPreview->geometry();
    EXPECT_EQ(image.top(), 6);
    EXPECT_LE(image.width(), box.width() - 12);
    EXPECT_NEAR(double(image.width()) / image.height(), 1.5, 0.02);
    EXPECT_NEAR(image.left() + image.width() / 2.0, 6 + (box.width() - 12) / 2.0, 1.0);
    shot(QStringLiteral("image"));
    // Full size: the picture as it is, in the scroll box.
    panel->SetShrinkImages(false);
    EXPECT_EQ(panel->imgPreview->size(), QSize(1200, 800));
    EXPECT_FALSE(Options().AttachmentsPreviewShinkImages);

    QTest::mouseClick(panel->btnNext, Qt::LeftButton);
    EXPECT_TRUE(panel->lblHeading->text().startsWith(QStringLiteral("Attachment 2 of 3: notes.txt (")));
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::Text);
    EXPECT_TRUE(shown("memPreview"));
    EXPECT_FALSE(shown("scrPreview"));
    EXPECT_EQ(panel->memPreview->toPlainText(), QStringLiteral("Line one\nLine two\n"));
    // The View menu offers the wrap items for text only.
    panel->btnView->click();
    EXPECT_TRUE(panel->tbipWordWrapOn->isVisible());
    EXPECT_FALSE(panel->tbipShrinkImagesOn->isVisible());
    EXPECT_TRUE(panel->tbipWordWrapOn->isChecked());
    panel->popView->hide();
    // Word wrap off: both scroll bars.
    panel->tbipWordWrapOff->trigger();
    EXPECT_EQ(panel->memPreview->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(panel->memPreview->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(panel->memPreview->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(Options().AttachmentsPreviewWordWrap);

    // An unknown type: its heading and no preview; Launch still opens it.
    QTest::mouseClick(panel->btnNext, Qt::LeftButton);
    EXPECT_EQ(panel->lblHeading->text(), QStringLiteral("Attachment 3 of 3: archive.zip (%1)").arg(FormatFileSize(2048)));
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::None);
    EXPECT_FALSE(shown("scrPreview") || shown("memPreview") || shown("prfPreview") || shown("pdfPreview"));
    EXPECT_FALSE(panel->btnView->isEnabled());
    EXPECT_FALSE(panel->btnNext->isEnabled());
    shot(QStringLiteral("none"));
    // Next on the last file keeps it.
    panel->ShowNext();
    EXPECT_EQ(panel->CurrentIndex(), 2);
    Options().SetBlockedAttachmentExtensions(QString());   // confirm every attachment
    prompter.answer(mrYes);
    panel->btnLaunch->click();
    EXPECT_EQ(opened, QStringList{zip});
    EXPECT_EQ(prompter.calls().size(), 1);   // asked first
    prompter.clear();
    prompter.answer(mrYes);
    panel->btnLaunchAll->click();
    EXPECT_EQ(opened, (QStringList{zip, png, txt, zip}));

    QTest::mouseClick(panel->btnPrior, Qt::LeftButton);
    EXPECT_EQ(panel->CurrentIndex(), 1);
}

TEST_F(AttachmentViewerPanelTest, MissingFilesUnreadablePicturesAndTif)
{
    const QString gone = dir.filePath(QStringLiteral("gone.png"));
    const QString broken = file(QStringLiteral("broken.jpg"), QByteArray("not a picture"));
    const QString tif = picture(QStringLiteral("scan.tif"), 300, 200, "TIFF");
    panel->SetFiles({gone, broken, tif}, true);
    EXPECT_EQ(panel->lblHeading->text(), QStringLiteral("Attachment 1 of 3: gone.png (?\?\?)"));
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::None);
    panel->ShowNext();
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::None);   // the picture box is hidden
    EXPECT_FALSE(shown("scrPreview"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    panel->ShowNext();
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::Image);
    EXPECT_EQ(panel->imgPreview->size(), QSize(300, 200));   // never enlarged
    // No files: the count and nothing to launch.
    panel->SetFiles({}, true);
    EXPECT_EQ(panel->lblHeading->text(), QStringLiteral("Attachments: 0"));
    EXPECT_FALSE(panel->btnLaunch->isEnabled());
    EXPECT_FALSE(panel->btnLaunchAll->isEnabled());
}

TEST_F(AttachmentViewerPanelTest, WebPagesShowWithoutScriptsOrAnythingRemote)
{
    QTcpServer remote;
    ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(remote.serverPort());
    const QString html = file(QStringLiteral("page.html"),
                              QStringLiteral("<html><head><title>Page</title><link rel=stylesheet href='%1s.css'></head>"
                                             "<body><p id=p>Order confirmed</p><img src='%1pixel.png'>"
                                             "<script>document.title = 'ran';</script></body></html>")
                                  .arg(url)
                                  .toUtf8());
    const QString xml = file(QStringLiteral("data.xml"), QByteArray("<order><id>55</id></order>"));
    panel->SetFiles({html, xml}, true);
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::Html);
    ASSERT_TRUE(panel->prfPreview);
    EXPECT_TRUE(panel->prfPreview->BrowseMode());
    ASSERT_TRUE(WaitFor([&] { return !panel->prfPreview->IsLoading() && panel->prfPreview->GetBodySource().contains(QStringLiteral("Order confirmed")); }, 40000));
    Pump(300);
    EXPECT_EQ(RunProbe(panel->prfPreview, QStringLiteral("document.title")).toString(), QStringLiteral("Page"));
    EXPECT_FALSE(remote.hasPendingConnections());
    EXPECT_FALSE(remote.waitForNewConnection(200));
    shot(QStringLiteral("html"));

    panel->ShowNext();
    ASSERT_TRUE(WaitFor([&] { return !panel->prfPreview->IsLoading() && RunProbe(panel->prfPreview, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("<order>")); }, 20000));
}

TEST_F(AttachmentViewerPanelTest, PdfDocumentsShowTheirPages)
{
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("Sans"), 24));
        p.drawText(QRect(0, 0, 4000, 1000), QStringLiteral("Invoice 55"));
    }
    const QString bad = file(QStringLiteral("bad.pdf"), QByteArray("%PDF-1.4 not really"));
    panel->SetFiles({pdf, bad}, true);
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::Pdf);
    EXPECT_TRUE(shown("pdfPreview"));
    EXPECT_FALSE(panel->btnView->isEnabled());
    if (qEnvironmentVariableIsSet("VR_SCREENSHOTS")) {
        Pump(1500);   // the pages are rendered in the background
        shot(QStringLiteral("pdf"));
    }
    // A file that does not load as PDF shows no preview.
    panel->ShowNext();
    EXPECT_EQ(panel->ShownPreview(), AttachmentPreviewKind::None);
    EXPECT_FALSE(shown("pdfPreview"));
}

} // namespace
