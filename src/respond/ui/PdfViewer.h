#pragma once
// The seam between the program and the PDF viewer. The viewer and its
// libraries (Qt Pdf, the PDF renderer under it) live in a module of their own
// (PdfViewerModule), loaded the first time an attachment is previewed as
// PDF, so that the program starts without them.
#include <QString>

class QWidget;

// One viewer: a widget that shows a document's pages, one under another,
// fitted to its width. The widget owns the viewer: it goes with its parent.
class PdfViewer {
public:
    virtual QWidget *Widget() = 0;
    // Shows the document in File (the one shown before is closed); false
    // when File is not a document the viewer can show.
    virtual bool Load(const QString &file) = 0;

protected:
    ~PdfViewer() = default;
};

// The module as a whole: makes viewers.
class PdfViewerFactory {
public:
    virtual PdfViewer *CreateViewer(QWidget *parent) = 0;

protected:
    ~PdfViewerFactory() = default;
};

// The module's one exported function: its factory, when it was built against
// the same version of this seam (PdfViewerSeamVersion), else nullptr.
#define VR_PDF_VIEWER_ENTRY "VandorRelayPdfViewer"
constexpr int PdfViewerSeamVersion = 1;
using PdfViewerEntry = PdfViewerFactory *(*)(int seamVersion);
