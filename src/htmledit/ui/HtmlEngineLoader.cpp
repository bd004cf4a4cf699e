#include "htmledit/ui/HtmlEngineLoader.h"

namespace {

const char *const ModuleName = "vandor-relay-htmlengine.so";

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
