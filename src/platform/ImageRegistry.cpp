#include "platform/ImageRegistry.h"
#include <QHash>
#include <QImage>
#include <QIconEngine>
#include <QPainter>
#include <QResource>
#include <QMap>

// The resources live in a static library; referencing their initialiser
// keeps them linked in.
static void InitImageResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(icon_pixmaps);
}

namespace {
// The image of a pixel file written by the build (tools/render_icons.cpp):
// "RGBA", the width and the height as 32-bit little-endian numbers, then the
// premultiplied pixels row by row, four bytes each (red, green, blue, alpha).
// A file of any other form gives a null image.
QImage PixelFileImage(const QByteArray &bytes)
{
    constexpr qsizetype header = 12;
    const auto number = [&bytes](int at) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i)
            n = n << 8 | quint8(bytes[at + i]);
        return n;
    };
    if (bytes.size() < header || !bytes.startsWith("RGBA"))
        return QImage();
    const quint32 width = number(4), height = number(8);
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        bytes.size() != header + qsizetype(width) * height * 4)
        return QImage();
    // The raster engine's own form, as an icon of the SVG file gives it.
    return QImage(reinterpret_cast<const uchar *>(bytes.constData() + header), int(width), int(height),
                  int(width) * 4, QImage::Format_RGBA8888_Premultiplied)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const char *FolderOf(ImageList list)
{
    switch (list) {
    case ImageList::Buttons: return "buttons";
    case ImageList::Grid: return "grid";
    case ImageList::Tree: return "tree";
    case ImageList::Toolbar: return "toolbar";
    case ImageList::Reminder: return "reminder";
    }
    return "";
}

// An icon of an image file that reads the file only when it is first drawn
// or measured. A plain icon of an SVG file reads and parses it when made, and
// the program makes its menus' and toolbars' icons at start, before it shows
// the few it draws first.
//
// The build renders each SVG file into pixel files beside it in the resources
// (":/icons/tree/02-16.rgba" for ":/icons/tree/02.svg" at 16 pixels), at the
// sizes the program draws, just as the SVG would be drawn. A pixmap of such a
// size is made from its file's pixels, so that the program draws its icons
// without loading Qt Svg and without an image reader (whose first use looks
// through every image format plugin installed); another size is drawn from
// the SVG file. A start-up measure that stays because it is worth it: with
// plain icons of the SVG files the start to the main window painted on an X
// display took 9-14 % longer (median 12 %, four runs of 41-61 alternated
// starts), most of it the rendering the pixel files spare.
class FileIconEngine : public QIconEngine {
public:
    explicit FileIconEngine(const QString &file) : m_file(file) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize device = rect.size() * ratio;
        if (HasPixmapFile(device)) {
            // As an icon of the SVG file draws: its pixmap, of its own aspect,
            // centred in the rectangle.
            const QPixmap pm = pixmap(device, mode, state);
            const QSize shown = (QSizeF(pm.size()) / ratio).toSize();
            painter->drawPixmap(CentredRect(rect, shown), pm);
            return;
        }
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (HasPixmapFile(size))
            return pixmap(size, mode, state).size();
        return Real().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (HasPixmapFile(size))
            return FilePixmap(size.width(), mode, state);
        return Real().pixmap(size, mode, state);
    }
    // Size is in device pixels already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    // The program's own image files, which are all sound.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("VandorRelayFileIcon"); }
    QIconEngine *clone() const override { return new FileIconEngine(*this); }

private:
    static QRect CentredRect(const QRect &rect, const QSize &size)
    {
        const QSize shown = size.boundedTo(rect.size());
        return QRect(QPoint(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2),
                     shown);
    }

    QString PixmapFile(int size) const
    {
        QString file = m_file;
        file.chop(4); // ".svg"
        return file + QLatin1Char('-') + QString::number(size) + QStringLiteral(".rgba");
    }
    bool HasPixmapFile(const QSize &size)
    {
        if (size.width() != size.height() || size.width() <= 0 || !m_file.endsWith(QLatin1String(".svg")))
            return false;
        const auto it = m_hasFile.constFind(size.width());
        if (it != m_hasFile.constEnd())
            return *it;
        const bool has = QResource(PixmapFile(size.width())).isValid();
        m_hasFile.insert(size.width(), has);
        return has;
    }
    // The pixmap of the PNG file, in the mode asked for (a disabled icon
    // greyed as the style greys any icon's pixmap).
    QPixmap FilePixmap(int size, QIcon::Mode mode, QIcon::State state)
    {
        const int key = size * 8 + int(mode) * 2 + int(state);
        const auto it = m_pixmaps.constFind(key);
        if (it != m_pixmaps.constEnd())
            return *it;
        const QImage image = PixelFileImage(QResource(PixmapFile(size)).uncompressedData());
        QPixmap pm;
        if (image.isNull())
            pm = Real().pixmap(QSize(size, size), mode, state); // a damaged file: the SVG's own
        else if (mode == QIcon::Normal)
            pm = QPixmap::fromImage(image);
        else
            pm = QIcon(QPixmap::fromImage(image)).pixmap(image.size(), 1.0, mode, state);
        m_pixmaps.insert(key, pm);
        return pm;
    }
    QIcon &Real()
    {
        if (!m_read) {
            m_read = true;
            m_real = QIcon(m_file);
        }
        return m_real;
    }

    QString m_file;
    QIcon m_real;
    bool m_read = false;
    QHash<int, bool> m_hasFile;
    QHash<int, QPixmap> m_pixmaps;
};

// A folder of the resources, with the names it holds.
class ResourceFolder : private QResource {
public:
    explicit ResourceFolder(const QString &path) : QResource(path) {}
    QStringList Names() const { return isValid() && isDir() ? children() : QStringList(); }
};

// An image of a list: the resource file it comes from, made into an icon
// when first asked for.
struct Image {
    QString file;
    QIcon icon;
    bool made = false;

    const QIcon &Made()
    {
        if (!made) {
            made = true;
            icon = QIcon(new FileIconEngine(file));
        }
        return icon;
    }
};

QHash<int, QMap<int, Image>> &lists()
{
    static QHash<int, QMap<int, Image>> l;
    return l;
}

// The list, with the resource images found on first use.
QMap<int, Image> &list(ImageList which)
{
    static QHash<int, bool> loaded;
    QMap<int, Image> &m = lists()[int(which)];
    if (!loaded.value(int(which))) {
        loaded[int(which)] = true;
        InitImageResources();
        // The folder's names are read from the resource tree at once and its
        // SVG files picked by their suffix: a directory listing would look up
        // every entry again (is it hidden, a file?) and a name filter compile
        // a wildcard regular expression each time. The folders hold only
        // image files named by their number, distinct in a folder.
        const QString folder = QStringLiteral(":/icons/") + QLatin1String(FolderOf(which));
        for (const QString &name : ResourceFolder(folder).Names()) {
            if (!name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const int index = QStringView(name).chopped(4).toInt(&ok);
            if (ok && !m.contains(index))
                m.insert(index, Image{folder + QLatin1Char('/') + name, QIcon(), false});
        }
    }
    return m;
}
}

QIcon ImageRegistry::Icon(ImageList which, int index)
{
    auto &m = list(which);
    const auto it = m.find(index);
    return it == m.end() ? QIcon() : it->Made();
}

int ImageRegistry::Count(ImageList which)
{
    const auto &m = list(which);
    return m.isEmpty() ? 0 : m.lastKey() + 1;
}

void ImageRegistry::Register(ImageList which, int index, const QIcon &icon)
{
    list(which)[index] = Image{QString(), icon, true};
}

QSize ImageRegistry::IconSize(ImageList which)
{
    return which == ImageList::Toolbar ? QSize(24, 24) : QSize(16, 16);
}

bool ImageRegistry::HasImage(ImageList which, int index)
{
    auto &m = list(which);
    const auto it = m.find(index);
    return it != m.end() && !it->Made().isNull();
}
