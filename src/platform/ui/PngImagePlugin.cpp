#include "platform/ui/PngImagePlugin.h"
#include <QImage>
#include <QVariant>

namespace {

// Set while the handler's own reader picks its handler: told the format and
// not to detect one, that reader asks only the plugin of the format (this
// one), which then declines, and takes Qt's built-in PNG reader.
thread_local bool t_builtInReader = false;

class BuiltInReaderScope {
public:
    BuiltInReaderScope() : m_was(t_builtInReader) { t_builtInReader = true; }
    ~BuiltInReaderScope() { t_builtInReader = m_was; }

private:
    bool m_was;
};

} // namespace

QImageReader &PngImageHandler::Reader() const
{
    if (!m_reader) {
        m_reader = std::make_unique<QImageReader>(device(), QByteArrayLiteral("png"));
        m_reader->setAutoDetectImageFormat(false);
        BuiltInReaderScope scope;
        m_reader->canRead();
    }
    return *m_reader;
}

bool PngImageHandler::canRead() const
{
    if (m_reader)
        return m_reader->canRead();
    if (!device() || !device()->peek(8).startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    const_cast<PngImageHandler *>(this)->setFormat(QByteArrayLiteral("png"));
    return true;
}

bool PngImageHandler::read(QImage *image)
{
    if (!device())
        return false;
    QImage read = Reader().read();
    if (read.isNull())
        return false;
    *image = read;
    return true;
}

bool PngImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == ScaledSize;
}

QVariant PngImageHandler::option(ImageOption option) const
{
    if (!device())
        return QVariant();
    switch (option) {
    case Size: return Reader().size();
    case ImageFormat: return int(Reader().imageFormat());
    case ScaledSize: return Reader().scaledSize();
    default: return QVariant();
    }
}

void PngImageHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize && device())
        Reader().setScaledSize(value.toSize());
}

QImageIOPlugin::Capabilities PngImagePlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    // Reading only: PNG files are written by Qt's own writer as before.
    if (format == "png" && !t_builtInReader && (!device || device->isReadable()))
        return CanRead;
    return {};
}

QImageIOHandler *PngImagePlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new PngImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("png") : format);
    return handler;
}

#include "moc_PngImagePlugin.cpp"
