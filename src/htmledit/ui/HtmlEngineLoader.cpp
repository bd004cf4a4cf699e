#include "htmledit/ui/HtmlEngineLoader.h"
#include <QCoreApplication>
#include <QOpenGLContext>

// Qt Gui's setter of the context that every OpenGL context of the program
// shares its resources with. Qt Gui exports it without declaring it in a
// public header; the engine's own libraries declare it the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

const char *const ModuleName = "vandor-relay-htmlengine.so";

QOpenGLContext *sharedContext = nullptr;

void DeleteSharedContext()
{
    if (QOpenGLContext::globalShareContext() == sharedContext)
        qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

// The engine draws pages with OpenGL in contexts that share their resources
// with the windows'. That shared context is made here, just before the
// engine's libraries are loaded, instead of with the application object:
// bringing up OpenGL (the driver and its libraries) took more time at start
// than the rest of the main window. No window has an OpenGL context before
// the engine's first view, so every one made after this shares with it.
// Where OpenGL is missing (the offscreen display) the context cannot be made;
// it is set all the same, as the application object sets its own: the engine
// then draws its pages in software, where without one it fails as it starts.
void ShareGraphicsContextsWithTheEngine()
{
    if (QOpenGLContext::globalShareContext())
        return;
    sharedContext = new QOpenGLContext;
    sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    sharedContext->create();
    qt_gl_set_global_share_context(sharedContext);
    // Run while the application object still has its display.
    qAddPostRoutine(DeleteSharedContext);
}

} // namespace

HtmlEngineLoader::HtmlEngineLoader(const QStringList &folders)
    : m_module(folders, ModuleFileName(), VR_HTML_ENGINE_ENTRY, QStringLiteral("the program's HTML engine module"))
{
}

HtmlEngineLoader &HtmlEngineLoader::Program()
{
    static HtmlEngineLoader loader(ModuleLoader::ProgramFolders());
    return loader;
}

QString HtmlEngineLoader::ModuleFileName() { return QString::fromLatin1(ModuleName); }

HtmlEngine *HtmlEngineLoader::Engine()
{
    if (m_tried)
        return m_engine;
    m_tried = true;
    m_engine = Load();
    if (!m_engine)
        ModuleLoader::Report("HtmlEngineLoader",
                             QStringLiteral("The HTML engine could not be loaded: HTML messages cannot be shown or "
                                            "edited."),
                             m_error);
    return m_engine;
}

HtmlEngine *HtmlEngineLoader::Load()
{
    ShareGraphicsContextsWithTheEngine();
    const auto entry = reinterpret_cast<HtmlEngineEntry>(m_module.Entry());
    if (!entry) {
        m_error = m_module.Error();
        return nullptr;
    }
    HtmlEngine *engine = entry(HtmlEngineSeamVersion);
    if (!engine)
        m_error = QStringLiteral("%1 belongs to another version of the program.").arg(m_module.Path());
    return engine;
}
