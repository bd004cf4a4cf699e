#include "platform/ImageRegistry.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// True when the icon draws something at Size (not an empty or transparent
// pixmap).
bool Draws(const QIcon &icon, QSize size)
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.size() != size)
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

// Every list gives its resource images by number, drawn at the list's size
// and in every other way as icons made of their files; numbers without an
// image give an empty icon; the count is one past the last number.
TEST(ImageRegistryTest, ListsGiveTheirImagesByNumber)
{
    struct Case {
        const char *name;
        ImageList list;
        int count;
        QSize size;
    };
    const Case cases[] = {
        {"buttons", ImageList::Buttons, 10, {16, 16}},
        {"toolbar", ImageList::Toolbar, 19, {24, 24}},
        {"reminder", ImageList::Reminder, 8, {16, 16}},
        {"grid", ImageList::Grid, ImageRegistry::Count(ImageList::Grid), {16, 16}},
        {"tree", ImageList::Tree, ImageRegistry::Count(ImageList::Tree), {16, 16}},
    };
    int images = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.count, 0);
        EXPECT_EQ(ImageRegistry::Count(c.list), c.count);
        EXPECT_EQ(ImageRegistry::IconSize(c.list), c.size);
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const QString file = QStringLiteral(":/icons/%1/%2").arg(QLatin1String(c.name)).arg(i, 2, 10, QLatin1Char('0'));
            // The first lists are numbered without gaps; the others have
            // numbers without an image.
            if (c.list == ImageList::Grid || c.list == ImageList::Tree) {
                EXPECT_EQ(ImageRegistry::HasImage(c.list, i), QFile::exists(file + QStringLiteral(".svg")));
                if (!ImageRegistry::HasImage(c.list, i))
                    continue;
            }
            ++images;
            EXPECT_TRUE(ImageRegistry::HasImage(c.list, i));
            const QIcon icon = ImageRegistry::Icon(c.list, i);
            EXPECT_TRUE(Draws(icon, c.size));
            // As an icon made of the file directly: every size, mode and
            // scale, and drawn by a painter. The sizes the program draws at
            // (16 and 24 pixels, each also doubled) come from pictures
            // rendered from the file at build time; the others from the file.
            const QIcon plain(file + QStringLiteral(".svg"));
            ASSERT_FALSE(plain.isNull());
            EXPECT_FALSE(icon.isNull());
            EXPECT_EQ(icon.availableSizes(), plain.availableSizes());
            for (const int rendered : {16, 24, 32, 48})
                EXPECT_TRUE(QFile::exists(file + QStringLiteral("-%1.rgba").arg(rendered))) << rendered;
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("-20.rgba")));
            for (const QSize size : {c.size, QSize(16, 16), QSize(24, 24), QSize(20, 20), QSize(40, 20)}) {
                SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
                EXPECT_EQ(icon.actualSize(size), plain.actualSize(size));
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected, QIcon::Active})
                    EXPECT_EQ(icon.pixmap(size, mode).toImage(), plain.pixmap(size, mode).toImage()) << mode;
                EXPECT_EQ(icon.pixmap(size, QIcon::Normal, QIcon::On).toImage(),
                          plain.pixmap(size, QIcon::Normal, QIcon::On).toImage());
                EXPECT_EQ(icon.pixmap(size, 2.0).toImage(), plain.pixmap(size, 2.0).toImage());
                EXPECT_EQ(icon.pixmap(size, 2.0).devicePixelRatio(), plain.pixmap(size, 2.0).devicePixelRatio());
                for (const qreal ratio : {1.0, 2.0}) {
                    QImage drawn(size * ratio, QImage::Format_ARGB32), expected(size * ratio, QImage::Format_ARGB32);
                    drawn.setDevicePixelRatio(ratio);
                    expected.setDevicePixelRatio(ratio);
                    drawn.fill(Qt::white);
                    expected.fill(Qt::white);
                    QPainter a(&drawn), b(&expected);
                    icon.paint(&a, QRect(QPoint(0, 0), size));
                    plain.paint(&b, QRect(QPoint(0, 0), size));
                    a.end();
                    b.end();
                    EXPECT_EQ(drawn, expected) << ratio;
                }
            }
        }
        EXPECT_FALSE(ImageRegistry::HasImage(c.list, c.count));
        EXPECT_TRUE(ImageRegistry::Icon(c.list, c.count).isNull());
        EXPECT_TRUE(ImageRegistry::Icon(c.list, -1).isNull());
    }
    // Every image file of the resources was compared.
    int files = 0;
    for (const Case &c : cases)
        files += int(QDir(QStringLiteral(":/icons/") + QLatin1String(c.name))
                         .entryList({QStringLiteral("*.svg")}, QDir::Files)
                         .size());
    EXPECT_EQ(images, files);
    EXPECT_GT(files, 0);
}

// A registered icon replaces the resource image at its number.
TEST(ImageRegistryTest, ARegisteredIconReplacesTheImage)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const int count = ImageRegistry::Count(ImageList::Reminder);
    const QIcon before = ImageRegistry::Icon(ImageList::Reminder, 1);
    ImageRegistry::Register(ImageList::Reminder, 1, QIcon(red));
    EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Reminder, 1));
    EXPECT_EQ(ImageRegistry::Icon(ImageList::Reminder, 1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(ImageRegistry::Count(ImageList::Reminder), count);
    // The process's lists are shared: put it back as it was.
    ImageRegistry::Register(ImageList::Reminder, 1, before);
    EXPECT_NE(ImageRegistry::Icon(ImageList::Reminder, 1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}
