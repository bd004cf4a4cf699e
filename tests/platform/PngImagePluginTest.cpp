#include "platform/ui/PngImagePlugin.h"
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <link.h>

namespace {

// The image format plugins loaded into the process.
QStringList LoadedImageFormatPlugins()
{
    QStringList found;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name);
            if (name.contains(QStringLiteral("/imageformats/")))
                static_cast<QStringList *>(data)->append(name);
            return 0;
        },
        &found);
    return found;
}

QImage Picture(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(0, 0), size / 2), QColor(200, 30, 40, 128));
    p.setPen(Qt::blue);
    p.drawLine(0, size.height() - 1, size.width() - 1, 0);
    p.end();
    return image.convertToFormat(format);
}

} // namespace

// PNG files of every kind read through the plugin exactly as Qt's own reader
// reads them, by file name, by reader and as icons; a broken or missing file
// stays unread; PNG files are still written; other formats still find their
// plugins.
TEST(PngImagePluginTest, ReadsPngFilesAsQtsOwnReaderAndLeavesOtherFormatsAlone)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {"colour", {40, 30}, QImage::Format_RGB32},
        {"alpha", {16, 16}, QImage::Format_ARGB32},
        {"palette", {33, 7}, QImage::Format_Indexed8},
        {"grey 16 bit", {5, 9}, QImage::Format_Grayscale16},
        {"one pixel", {1, 1}, QImage::Format_ARGB32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        const QImage source = Picture(c.size, c.format);
        ASSERT_TRUE(source.save(path));
        QImageReader builtIn(path, "png");
        builtIn.setAutoDetectImageFormat(false);
        const QImage expected = builtIn.read();
        ASSERT_FALSE(expected.isNull());

        const QImage byName(path);
        EXPECT_EQ(byName, expected);
        EXPECT_EQ(byName.format(), expected.format());
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        EXPECT_EQ(reader.size(), c.size);
        EXPECT_TRUE(reader.canRead());
        EXPECT_EQ(reader.read(), expected);
        // One image in the file, as QIcon reads them all.
        EXPECT_TRUE(reader.read().isNull());
        QImageReader scaled(path);
        scaled.setScaledSize(QSize(2, 2));
        EXPECT_EQ(scaled.read().size(), QSize(2, 2));
        // From memory, told the format or not.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(QImage::fromData(bytes, "PNG"), expected);
        EXPECT_EQ(QImage::fromData(bytes), expected);
        const QIcon icon(path);
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{c.size});
        EXPECT_EQ(icon.pixmap(c.size).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
    }

    const QImage picture = Picture({20, 20}, QImage::Format_RGB32);
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(picture.save(jpeg));
    EXPECT_EQ(QImage(jpeg).size(), QSize(20, 20));
    const QString named = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(QFile::copy(jpeg, named));
    QByteArray truncated;
    {
        QFile file(dir.filePath(QStringLiteral("colour.png")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        truncated = file.read(60);
    }
    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(truncated);
    }
    // A JPEG named .png is read by its content, as Qt reads it.
    EXPECT_EQ(QImage(named).size(), QSize(20, 20));
    EXPECT_EQ(QIcon(named).pixmap(20).size(), QSize(20, 20));
    for (const QString &path : {cut, dir.filePath(QStringLiteral("none.png"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QImage(path).isNull());
        EXPECT_TRUE(QIcon(path).pixmap(16).isNull());
    }
}

// Runs in a process of its own: the menu bar's first icon, and the program's
// own PNG glyphs, load no image format plugin; a GIF loads its own alone.
TEST(PngImagePluginTest, APngLoadsNoImageFormatPlugin)
{
    ASSERT_EQ(LoadedImageFormatPlugins(), QStringList());
    QTemporaryDir dir;
    // A red square of 4 by 4 pixels (writing a PNG through Qt would load the
    // plugins: Qt asks each of them whether it writes PNG).
    const QString path = dir.filePath(QStringLiteral("glyph.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAEklEQVR4nGP4z8DwHxkzkC4AADxAH+HggXe0AAAAAElFTkSuQmCC"));
    }
    const QImage image = QIcon(path).pixmap(4).toImage();
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(QPixmap(path).size(), QSize(4, 4));
    EXPECT_EQ(LoadedImageFormatPlugins(), QStringList());

    // A one-pixel GIF.
    const QString gif = dir.filePath(QStringLiteral("dot.gif"));
    {
        QFile file(gif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    }
    EXPECT_EQ(QImage(gif).size(), QSize(1, 1));
    const QStringList loaded = LoadedImageFormatPlugins();
    ASSERT_EQ(loaded.size(), 1) << loaded.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(loaded.at(0).endsWith(QStringLiteral("/libqgif.so"))) << loaded.at(0).toStdString();
}
