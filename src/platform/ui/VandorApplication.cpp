#include "platform/ui/VandorApplication.h"
#include "platform/ui/ApplicationStyle.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/StartHeap.h"
#include <QBackingStore>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtPlugin>
#include <system_error>

// PNG files are read without loading every image format plugin
// (PngImagePlugin).
Q_IMPORT_PLUGIN(PngImagePlugin)

namespace {
VandorApplication::ExceptionHandler &installedHandler()
{
    static VandorApplication::ExceptionHandler handler;
    return handler;
}

// A window's first paint, made cheaper in two ways from its first showing to
// the end of that paint.
//
// Qt's raster painting hands a fill of more than about a hundred spans (the
// side of a frame, a long separator) to the global thread pool in pieces and
// waits for them, and the pool starts a thread for each piece up to one per
// processor. A window's first paint thus started a thread per processor
// (eight here) to draw a few frame lines: creating them cost the start more
// than they saved. Two threads draw such fills as fast. Later windows find
// the pool as Qt sized it.
//
// The first paint writes every page of the window's buffer, freshly taken
// from the system, and each page's first write costs the kernel (and a
// virtual machine's host) a fault: for a main window of 1000 x 700 pixels,
// 700 pages, several milliseconds of the start on a virtual machine. Once the
// window is shown, its buffer is sized and written on another thread while
// this one lays the window out; the first paint then finds its pages ready.
// Nothing is painted meanwhile: every event that could paint, resize or free
// the buffer first waits for the thread, and the first paint covers the
// whole buffer.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }
    ~FirstPaint() override
    {
        finishBuffer();
        if (m_poolCount > 0)
            QThreadPool::globalInstance()->setMaxThreadCount(m_poolCount);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == m_window && !m_shown) {
                m_shown = true;
                QThreadPool *pool = QThreadPool::globalInstance();
                m_poolCount = pool->maxThreadCount();
                pool->setMaxThreadCount(qMin(m_poolCount, 2));
                startBuffer();
            }
            break;
        case QEvent::Paint:
            finishBuffer();
            // The pool's count comes back once the paint under way has ended.
            if (m_shown && !m_painted) {
                m_painted = true;
                QTimer::singleShot(0, this, &QObject::deleteLater);
            }
            break;
        case QEvent::Expose:
        case QEvent::UpdateRequest:
        case QEvent::Resize:
        case QEvent::PlatformSurface:
        case QEvent::Hide:
        case QEvent::Close:
            finishBuffer();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void startBuffer()
    {
        // Only where the buffer is one image that the window keeps from its
        // sizing to its paints (Qt's X11 and offscreen platforms); a Wayland
        // window's buffers come and go with the compositor, and are only
        // reachable while a paint is under way.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb") && platform != QLatin1String("offscreen"))
            return;
        QBackingStore *store = m_window->backingStore();
        QWindow *handle = m_window->windowHandle();
        if (!store || !handle)
            return;
        handle->installEventFilter(this);
        store->resize(m_window->size());
        QPaintDevice *device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return;
        // Held until the thread is done, so that its pages outlive it even
        // if the buffer were replaced meanwhile.
        m_image = *static_cast<const QImage *>(device);
        auto *bits = const_cast<uchar *>(m_image.constBits());
        const size_t size = size_t(m_image.sizeInBytes());
        if (!bits || size == 0)
            return;
        try {
            m_worker = std::thread([bits, size] { MakePagesReady(bits, size); });
        } catch (const std::system_error &) {
            m_image = QImage();   // painted as it comes
        }
    }

    void finishBuffer()
    {
        if (m_worker.joinable())
            m_worker.join();
        // The buffer is the backing store's alone again: the paint writes
        // into it without copying it.
        m_image = QImage();
    }

    QWidget *m_window;
    int m_poolCount = 0;   // the pool's own, once the window shows
    std::thread m_worker;
    QImage m_image;
    bool m_shown = false;
    bool m_painted = false;
};
}

// OpenGL is not brought up with the application object: the main window
// paints without it, and the HTML engine's loader makes the context it shares
// with the windows when the engine is first needed (HtmlEngineLoader).
VandorApplication::VandorApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The program's name, which a message box without a caption shows. No
    // display name is set: Qt would append it to every window title that
    // does not end with it ("Vandor Relay - Inbox — Vandor Relay"), and the
    // captions already name the program where they should.
    setApplicationName(QStringLiteral("Vandor Relay"));
    ApplicationStyle::Install();
}

VandorApplication::~VandorApplication()
{
    // Before the font database goes with the application object: a run that
    // ends at once (a second copy handing its parameters over) may still be
    // reading the fonts.
    if (m_fontReader.joinable())
        m_fontReader.join();
}

void VandorApplication::ReadFontsInBackground()
{
    // The font database's functions are thread-safe: a widget that needs a
    // font before the list is complete waits for this thread instead of
    // reading the fonts a second time. The thread ends once they are read.
    if (!m_fontReader.joinable())
        m_fontReader = std::thread([] { QFontDatabase::families(); });
}

void VandorApplication::PrepareFirstPaint(QWidget *window)
{
    new FirstPaint(window);
}

bool VandorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(&e);
    } catch (...) {
        HandleException(nullptr);
    }
    return false;
}

QString VandorApplication::ExceptionMessage(const std::exception *e)
{
    if (e)
        return ErrorText(*e);
    return QStringLiteral("Unknown error");
}

void VandorApplication::HandleException(const std::exception *e)
{
    // A handler that fails itself must not take the event loop down.
    const ExceptionHandler handler = installedHandler();
    if (handler) {
        try {
            handler(e);
            return;
        } catch (...) {
        }
    }
    try {
        DefaultHandleException(e);
    } catch (...) {
    }
}

void VandorApplication::DefaultHandleException(const std::exception *e)
{
    const QString text = ExceptionMessage(e);
    LogError(Routine("AppException"), text);
    ShowError(text);
}

void VandorApplication::SetExceptionHandler(ExceptionHandler handler) { installedHandler() = std::move(handler); }
