#include "platform/ui/ModuleLoader.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

ModuleLoader::ModuleLoader(const QStringList &folders, const QString &fileName, const char *entry,
                           const QString &what)
    : m_folders(folders), m_fileName(fileName), m_entryName(entry), m_what(what)
{
}

// The library stays loaded: the objects it made live until the application
// ends.
ModuleLoader::~ModuleLoader() { delete m_library; }

QStringList ModuleLoader::ProgramFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef VR_MODULE_BUILD_DIR
    folders << QStringLiteral(VR_MODULE_BUILD_DIR);
#endif
    folders.removeDuplicates();
    return folders;
}

void *ModuleLoader::Entry()
{
    if (!m_tried) {
        m_tried = true;
        m_entry = Load();
    }
    return m_entry;
}

void *ModuleLoader::Load()
{
    for (const QString &folder : std::as_const(m_folders)) {
        const QString candidate = QDir(folder).filePath(m_fileName);
        if (QFileInfo(candidate).isFile()) {
            m_path = candidate;
            break;
        }
    }
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("%1 was not found in %2.").arg(m_fileName, m_folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    m_library = new QLibrary(m_path);
    if (!m_library->load()) {
        m_error = m_library->errorString();
        return nullptr;
    }
    void *entry = reinterpret_cast<void *>(m_library->resolve(m_entryName));
    if (!entry)
        m_error = QStringLiteral("%1 is not %2.").arg(m_path, m_what);
    return entry;
}

void ModuleLoader::Report(const char *routine, const QString &text, const QString &error)
{
    Log(Routine(routine), QStringLiteral("ERROR: ") + error);
    Services().prompter->Message(text + QStringLiteral("\n\n") + error, MsgKind::Error, mbOK);
}
