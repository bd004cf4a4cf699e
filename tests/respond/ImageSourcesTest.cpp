#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "respond/ImageSources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
class ImageSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Mail/");
        QDir().mkpath(base + QStringLiteral("images"));
        QDir().mkpath(dir.path() + QStringLiteral("/Pics"));
        QDir().mkpath(dir.path() + QStringLiteral("/Other"));
    }
    QString Touch(const QString &relative)
    {
        const QString path = dir.path() + QLatin1Char('/') + relative;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GIF89a");
        return path;
    }
    QTemporaryDir dir;
    QString base;
    TestAppServices services;
    ScriptedPrompter prompter;
};

TEST_F(ImageSources, EachReferenceResolvesToAnExistingFile)
{
    const QString absolute = Touch(QStringLiteral("Pics/a.gif"));
    const QString spaced = Touch(QStringLiteral("Mail/images/my logo.gif"));
    const QString bare = Touch(QStringLiteral("Mail/only-here.gif"));
    const QString relative = Touch(QStringLiteral("Mail/images/rel.gif"));
    struct Case {
        QString reference;
        QString expected; // empty: not listed
    } cases[] = {
        {QStringLiteral("file://") + absolute, absolute},
        {QStringLiteral("file:///") + absolute.mid(1), absolute},
        {absolute, absolute},
        {QStringLiteral("images/my%20logo.gif"), spaced},
        {QStringLiteral("images\\rel.gif"), relative},
        {QStringLiteral("somewhere/else/only-here.gif"), bare},
        {QStringLiteral("%PRODUCT_IMAGE_FILENAME%"), QString()},
        {QStringLiteral("http://example.com/x.gif"), QString()},
        {QStringLiteral("https://example.com/x.gif"), QString()},
        {QStringLiteral("ab"), QString()},
        {QStringLiteral("missing.gif"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        QString path = base;
        QStringList images;
        EXPECT_TRUE(ListImageSources(QStringLiteral("<p><img src=\"") + c.reference + QStringLiteral("\"></p>"), path,
                                     images, ImageBrowser(), true, true));
        EXPECT_EQ(images, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
        EXPECT_EQ(path, base);
    }
    EXPECT_TRUE(prompter.calls().isEmpty()) << "no browser: nobody is asked";
}

TEST_F(ImageSources, RewritingReplacesWholeAttributeValuesOnce)
{
    const QString a = Touch(QStringLiteral("Mail/a.gif"));
    const QString data = Touch(QStringLiteral("Mail/data.gif"));
    QString html = QStringLiteral("<body background=a.gif><img src=\"a.gif\"><img src=\"data.gif\"><img src=\"a.gif\">"
                                  "<p>a.gif is named in the text</p></body>");
    ASSERT_TRUE(ResolveImageSources(html, base, false, ImageBrowser()));
    EXPECT_EQ(html, QStringLiteral("<body background=\"") + a + QStringLiteral("\"><img src=\"") + a +
                        QStringLiteral("\"><img src=\"") + data + QStringLiteral("\"><img src=\"") + a +
                        QStringLiteral("\"><p>a.gif is named in the text</p></body>"));
}

TEST_F(ImageSources, ReplacingAnAttributeValueLeavesLongerValuesAlone)
{
    struct Case {
        const char *html, *expected;
    } cases[] = {
        {"<img src=\"a.gif\">", "<img src=\"X\">"},
        {"<img src='a.gif'>", "<img src=\"X\">"},
        {"<img src=a.gif>", "<img src=\"X\">"},
        {"<img SRC = \"a.gif\" alt=\"a.gif\">", "<img SRC = \"X\" alt=\"a.gif\">"},
        {"<img src=\"data.gif\">", "<img src=\"data.gif\">"},
        {"<img src=\"a.gif.bak\">", "<img src=\"a.gif.bak\">"},
        {"<img src=a.gifx>", "<img src=a.gifx>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ReplaceImageAttributeValue(QString::fromLatin1(c.html), QStringLiteral("a.gif"), QStringLiteral("X")),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(ReplaceImageAttributeValue(QStringLiteral("<img src=\"a.gif\">"), QStringLiteral("a.gif"),
                                         QStringLiteral("/tmp/say \"x\".gif")),
              QStringLiteral("<img src=\"/tmp/say &quot;x&quot;.gif\">"));
}

TEST_F(ImageSources, BrowsingForAMissingImage)
{
    const QString first = Touch(QStringLiteral("Mail/first.gif"));
    const QString chosen = Touch(QStringLiteral("Other/found.gif"));
    const QString html = QStringLiteral("<img src=\"first.gif\"><img src=\"lost.gif\"><img src=\"lost2.gif\">");
    int browsed = 0;
    QString proposedFolder, proposedName;
    const ImageBrowser browser = [&](const QString &folder, const QString &name, QString &out) {
        ++browsed;
        proposedFolder = folder;
        proposedName = name;
        out = chosen;
        return true;
    };

    // Cancel at the first missing image ends the run: the images before it stay listed.
    {
        QString path = base;
        QStringList images;
        prompter.answer(mrCancel);
        EXPECT_FALSE(ListImageSources(html, path, images, browser, true, true));
        EXPECT_EQ(images, QStringList{first});
        EXPECT_EQ(prompter.messages(), QStringList{MissingImageQuestion(QStringLiteral("lost.gif"))});
        EXPECT_EQ(prompter.messages().first(), QStringLiteral("The image, lost.gif, cannot be located.  Would you like "
                                                              "to browse for the image now?"));
        EXPECT_EQ(browsed, 0);
    }
    // No skips one; Yes takes the chosen file and its folder becomes the base path.
    {
        prompter.clear();
        QString path = base;
        QStringList images;
        prompter.answer(mrNo);
        prompter.answer(mrYes);
        EXPECT_TRUE(ListImageSources(html, path, images, browser, true, true));
        EXPECT_EQ(images, (QStringList{first, chosen}));
        EXPECT_EQ(browsed, 1);
        EXPECT_EQ(proposedFolder, base);
        EXPECT_EQ(proposedName, QStringLiteral("lost2.gif"));
        EXPECT_EQ(path, dir.path() + QStringLiteral("/Other/"));
    }
    // Without permission to browse nothing is asked.
    {
        prompter.clear();
        QString path = base;
        QStringList images{QStringLiteral("kept")};
        EXPECT_TRUE(ListImageSources(html, path, images, browser, false, false));
        EXPECT_EQ(images, (QStringList{QStringLiteral("kept"), first}));
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
}

TEST(CleanImageFileName, GivesAComparableName)
{
    const char *cases[][2] = {
        {"../my pic.gif", "my_pic.gif"},
        {"C:\\x\\my pic.gif", "my_pic.gif"},
        {"C:my pic.gif", "my_pic.gif"},
        {"/home/ann/images/my pic.gif", "my_pic.gif"},
        {"images/logo.gif", "logo.gif"},
        {"..\\..\\logo.gif", "logo.gif"},
        {"logo.gif", "logo.gif"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanImageFileName(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

} // namespace
