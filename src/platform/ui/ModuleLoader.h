#pragma once
// Finds and loads one of the program's modules: a shared library beside the
// program holding code (and the libraries under it) that the program needs
// only when a certain window is first used, so that it starts without them.
// A module exports one function, its entry; the loader resolves it once.
#include <QString>
#include <QStringList>

class QLibrary;

class ModuleLoader {
public:
    // Looks for FileName in Folders, in order; Entry is the exported function
    // and What names the module in messages ("the program's PDF viewer
    // module").
    ModuleLoader(const QStringList &folders, const QString &fileName, const char *entry, const QString &what);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    // The folders of the program's modules: the program's folder first, then
    // the folder the build put them in (for programs built elsewhere).
    static QStringList ProgramFolders();

    // The module's entry, loaded on the first call; nullptr, then and on every
    // later call, when the module cannot be loaded (Error() says why).
    void *Entry();
    QString Error() const { return m_error; }
    // Tells the user through the Prompter that the module could not be used
    // (Text, then Error after a blank line) and notes Error in the debug log
    // under Routine.
    static void Report(const char *routine, const QString &text, const QString &error);
    QString FileName() const { return m_fileName; }
    // The file that was found (empty while none was).
    QString Path() const { return m_path; }

private:
    void *Load();

    QStringList m_folders;
    QString m_fileName;
    const char *m_entryName;
    QString m_what;
    QString m_path;
    QLibrary *m_library = nullptr;
    void *m_entry = nullptr;
    bool m_tried = false;
    QString m_error;
};
