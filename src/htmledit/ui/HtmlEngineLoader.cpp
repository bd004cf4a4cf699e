#include "htmledit/ui/HtmlEngineLoader.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

const char *const ModuleName = "vandor-relay-htmlengine.so";

} // namespace

HtmlEngineLoader::HtmlEngineLoader(const QStringList &folders) : m_folders(folders) {}

// The library stays loaded: the engine's objects live until the application
// ends.
HtmlEngineLoader::~HtmlEngineLoader() { delete m_library; }

HtmlEngineLoader &HtmlEngineLoader::Program()
{
    static HtmlEngineLoader loader([] {
        QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef VR_HTML_ENGINE_BUILD_DIR
        folders << QStringLiteral(VR_HTML_ENGINE_BUILD_DIR);
#endif
        folders.removeDuplicates();
        return folders;
    }());
    return loader;
}

QString HtmlEngineLoader::ModuleFileName() { return QString::fromLatin1(ModuleName); }

HtmlEngine *HtmlEngineLoader::Engine()
{
    if (m_tried)
        return m_engine;
    m_tried = true;
    m_engine = Load();
    if (!m_engine) {
        Log(Routine("HtmlEngineLoader"), QStringLiteral("ERROR: ") + m_error);
        Services().prompter->Message(QStringLiteral("The HTML engine could not be loaded: HTML messages cannot be "
                                                    "shown or edited.\n\n") +
                                         m_error,
                                     MsgKind::Error, mbOK);
    }
    return m_engine;
}

HtmlEngine *HtmlEngineLoader::Load()
{
    QString path;
    for (const QString &folder : std::as_const(m_folders)) {
        const QString candidate = QDir(folder).filePath(ModuleFileName());
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_error = QStringLiteral("%1 was not found in %2.").arg(ModuleFileName(), m_folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    m_library = new QLibrary(path);
    if (!m_library->load()) {
        m_error = m_library->errorString();
        return nullptr;
    }
    const auto entry = reinterpret_cast<HtmlEngineEntry>(m_library->resolve(VR_HTML_ENGINE_ENTRY));
    if (!entry) {
        m_error = QStringLiteral("%1 is not the program's HTML engine module.").arg(path);
        return nullptr;
    }
    HtmlEngine *engine = entry(HtmlEngineSeamVersion);
    if (!engine)
        m_error = QStringLiteral("%1 belongs to another version of the program.").arg(path);
    return engine;
}
