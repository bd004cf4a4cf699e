#pragma once
// Finds and loads the PDF viewer module. The program starts without Qt Pdf;
// the first PDF attachment previewed loads it.
#include "platform/ui/ModuleLoader.h"
#include "respond/ui/PdfViewer.h"

class PdfViewerLoader {
public:
    // Looks for the module in Folders, in order.
    explicit PdfViewerLoader(const QStringList &folders);
    PdfViewerLoader(const PdfViewerLoader &) = delete;
    PdfViewerLoader &operator=(const PdfViewerLoader &) = delete;

    // The loader of the program (ModuleLoader::ProgramFolders).
    static PdfViewerLoader &Program();
    static QString ModuleFileName();

    // A new viewer under Parent, the module loaded on the first call. Where
    // it cannot be loaded the user is told once, through the Prompter, and
    // the debug log says why; nullptr then and on every later call.
    PdfViewer *CreateViewer(QWidget *parent);
    // Why the module could not be loaded (empty while nothing failed).
    QString Error() const { return m_error; }

private:
    ModuleLoader m_module;
    PdfViewerFactory *m_factory = nullptr;
    bool m_tried = false;
    QString m_error;
};
