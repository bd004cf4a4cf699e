#pragma once
// Finds and loads the HTML engine module. The program starts without the
// engine's libraries; the first control that shows HTML (or the warm-up after
// the main window shows) loads them.
#include "htmledit/ui/HtmlEngine.h"
#include "platform/ui/ModuleLoader.h"
#include <QStringList>

class HtmlEngineLoader {
public:
    // Looks for the module in Folders, in order.
    explicit HtmlEngineLoader(const QStringList &folders);
    HtmlEngineLoader(const HtmlEngineLoader &) = delete;
    HtmlEngineLoader &operator=(const HtmlEngineLoader &) = delete;

    // The loader of the program: the program's folder first, then the
    // folder the build put the module in.
    static HtmlEngineLoader &Program();
    // The module's file name.
    static QString ModuleFileName();

    // The engine, loaded on the first call. Where it cannot be loaded the
    // user is told once, through the Prompter, and the debug log says why;
    // nullptr then and on every later call.
    HtmlEngine *Engine();
    // The engine if it is loaded already, else nullptr (loads nothing).
    HtmlEngine *Loaded() const { return m_engine; }
    // Why the module could not be loaded (empty while nothing failed).
    QString Error() const { return m_error; }

private:
    HtmlEngine *Load();

    ModuleLoader m_module;
    HtmlEngine *m_engine = nullptr;
    bool m_tried = false;
    QString m_error;
};
