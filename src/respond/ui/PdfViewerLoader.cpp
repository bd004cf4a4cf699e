/*
 * Loads the PDF viewer module at the first request for a viewer and makes viewers through its
 * factory. Each loader tries once and keeps the outcome for later calls.
 */
#include "respond/ui/PdfViewerLoader.h"

PdfViewerLoader::PdfViewerLoader(const QStringList &folders)
    : m_module(folders, ModuleFileName(), VR_PDF_VIEWER_ENTRY, QStringLiteral("the program's PDF viewer module"))
{
}

PdfViewerLoader &PdfViewerLoader::Program()
{
    static PdfViewerLoader loader(ModuleLoader::ProgramFolders());
    return loader;
}

QString PdfViewerLoader::ModuleFileName() { return QStringLiteral("vandor-relay-pdfviewer.so"); }

PdfViewer *PdfViewerLoader::CreateViewer(QWidget *parent)
{
    if (!m_tried) {
        // Set before the attempt, so a failure is reported once and later calls just return
        // nullptr.
        m_tried = true;
        if (const auto entry = reinterpret_cast<PdfViewerEntry>(m_module.Entry())) {
            // The module gets the seam version this program was built with and answers nullptr
            // when its own differs.
            m_factory = entry(PdfViewerSeamVersion);
            if (!m_factory)
                m_error = QStringLiteral("%1 belongs to another version of the program.").arg(m_module.Path());
        } else {
            m_error = m_module.Error();
        }
        if (!m_factory)
            ModuleLoader::Report("PdfViewerLoader",
                                 QStringLiteral("The PDF viewer could not be loaded: PDF attachments cannot be "
                                                "previewed."),
                                 m_error);
    }
    return m_factory ? m_factory->CreateViewer(parent) : nullptr;
}
