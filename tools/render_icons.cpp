// Renders the program's SVG icons into PNG files at the sizes the program
// draws them, so that it draws its icons without loading Qt Svg.
//
//   render_icons OUTPUT_DIR SOURCE_DIR SIZES FILE...
//
// SIZES is a comma-separated list of device sizes in pixels; each FILE (a path
// below SOURCE_DIR, like "tree/02.svg") becomes OUTPUT_DIR/tree/02-<size>.png
// for each size. Each picture is drawn as Qt's SVG icon engine draws an icon
// of that size: the image's own aspect kept within the size, on a transparent
// pixmap, so that the PNG is the very pixmap the SVG would give.
#include <QDir>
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
            const QString png =
                output.filePath(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') +
                                QString::number(size) + QStringLiteral(".png"));
            if (!pm.save(png, "PNG")) {
                std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(png));
                return 1;
            }
        }
    }
    return 0;
}
