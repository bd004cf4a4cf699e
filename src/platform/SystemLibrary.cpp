/*
 * Loads a shared library at run time and looks up its routines, keeping the first error met in
 * m_error.
 */
#include "platform/SystemLibrary.h"
#include "platform/Errors.h"

SystemLibrary::SystemLibrary(const QString &name, int version) : m_library(name, version)
{
    if (!m_library.load())
        m_error = m_library.errorString();
}

QFunctionPointer SystemLibrary::Routine(const char *name)
{
    if (!m_error.isEmpty() && !m_library.isLoaded())
        return nullptr;
    const QFunctionPointer routine = m_library.resolve(name);
    // Later misses keep the first message, so Error() names the routine that was missing first.
    if (!routine && m_error.isEmpty())
        m_error = QStringLiteral("%1 has no %2").arg(m_library.fileName(), QString::fromLatin1(name));
    return routine;
}

void SystemLibrary::RaiseNotLoaded(const QString &what, const QString &library, const QString &error)
{
    throw EFileError(QStringLiteral("%1 cannot be read or written: the library %2 could not be loaded (%3)")
                         .arg(what, library, error));
}
