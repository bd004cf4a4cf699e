#pragma once
// Reads PNG files through Qt's own PNG reader without loading every image
// format plugin installed.
//
// Given a file whose suffix no plugin claims, Qt asks each image format
// plugin in turn whether it reads that format, loading them all (TIFF, WebP,
// MNG, JPEG ... with their libraries), before it falls back on its built-in
// PNG reader. A style's standard icon (a bar's extension arrow, a message
// box's icon) did that: once a fifth of the libraries the program loaded at
// start. This plugin, built into
// the program, claims the suffix .png and hands the file to the built-in
// reader, so a PNG loads nothing; other formats find their plugins as before.
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <memory>

class PngImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

private:
    QImageReader &Reader() const;

    mutable std::unique_ptr<QImageReader> m_reader;
};

class PngImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "PngImagePlugin.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
