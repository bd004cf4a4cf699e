#pragma once
// A system library the program opens when it first needs it instead of
// linking it, so that it starts without the library and those under it. Its
// routines are found by name; Error() says why it cannot be used when it
// cannot (not found, or a routine missing).
#include <QLibrary>
#include <QString>

class SystemLibrary {
public:
    // Opens lib<Name>.so.<Version>; the library stays loaded for the rest of
    // the run.
    SystemLibrary(const QString &name, int version);
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // Sets To to the routine Name (nullptr, noted in Error(), when missing).
    template <typename F> void Find(const char *name, F &to)
    {
        to = reinterpret_cast<F>(Routine(name));
    }
    QString Error() const { return m_error; }

    // Throws EFileError: What ("Mail messages") cannot be read or written
    // because the library Library ("libgmime") could not be loaded, and why.
    [[noreturn]] static void RaiseNotLoaded(const QString &what, const QString &library, const QString &error);

private:
    QFunctionPointer Routine(const char *name);

    QLibrary m_library;
    QString m_error;
};
