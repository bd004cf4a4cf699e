// Renders the program's SVG icons into pixel files at the sizes the program
// draws them, so that it draws its icons without loading Qt Svg or decoding
// an image file.
//
//   render_icons OUTPUT_DIR SOURCE_DIR SIZES FILE...
//
// SIZES is a comma-separated list of device sizes in pixels; each FILE (a path
// below SOURCE_DIR, like "tree/02.svg") becomes OUTPUT_DIR/tree/02-<size>.rgba
// for each size. Each picture is drawn as Qt's SVG icon engine draws an icon
// of that size: the image's own aspect kept within the size, on a transparent
// pixmap, so that the file holds the very pixmap the SVG would give.
//
// A pixel file (read by ImageRegistry): "RGBA", the width and the height as
// 32-bit little-endian numbers, then the rows top to bottom, each pixel four
// bytes red, green, blue and alpha, the colours premultiplied by the alpha.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icons OUTPUT_DIR SOURCE_DIR SIZES FILE...\n");
        return 2;
    }
    // No screen is needed to draw into pixmaps.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QDir source(QString::fromLocal8Bit(argv[2]));
    QList<int> sizes;
    for (const QString &s : QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes << s.toInt();
    for (int i = 4; i < argc; ++i) {
        const QString file = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer renderer(source.filePath(file));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "render_icons: %s is not a valid SVG file\n", argv[i]);
            return 1;
        }
        const QFileInfo info(file);
        if (!output.mkpath(info.path())) {
            std::fprintf(stderr, "render_icons: cannot make %s\n", qPrintable(output.filePath(info.path())));
            return 1;
        }
        for (int size : sizes) {
            QSize actual = renderer.defaultSize();
            actual.scale(QSize(size, size), Qt::KeepAspectRatio);
            QPixmap pm(actual);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            renderer.render(&p);
            p.end();
            const QImage image = pm.toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            QByteArray bytes("RGBA");
            for (const int n : {image.width(), image.height()})
                for (int shift = 0; shift < 32; shift += 8)
                    bytes.append(char((quint32(n) >> shift) & 0xff));
            for (int y = 0; y < image.height(); ++y)
                bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
            const QString name =
                output.filePath(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                                QString::number(size) + QStringLiteral(".rgba"));
            QFile out(name);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
                std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}
