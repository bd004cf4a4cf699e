// The PDF viewer module (vandor-relay-pdfviewer.so): the one place that uses
// Qt Pdf. The program loads it the first time it previews a PDF attachment
// (PdfViewerLoader).
#include "respond/ui/PdfViewer.h"
#include <QPdfDocument>
#include <QPdfView>

namespace {

class PdfViewerWidget : public QPdfView, public PdfViewer {
public:
    explicit PdfViewerWidget(QWidget *parent) : QPdfView(parent), m_document(new QPdfDocument(this))
    {
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        setDocument(m_document);
    }

    // The document, a child, outlives the view's own destructor: it is let
    // go first, so that closing it signals no half-destroyed view.
    ~PdfViewerWidget() override { setDocument(nullptr); }

    QWidget *Widget() override { return this; }

    bool Load(const QString &file) override
    {
        m_document->close();
        return m_document->load(file) == QPdfDocument::Error::None;
    }

private:
    QPdfDocument *m_document;
};

class Factory : public PdfViewerFactory {
public:
    PdfViewer *CreateViewer(QWidget *parent) override { return new PdfViewerWidget(parent); }
};

} // namespace

extern "C" Q_DECL_EXPORT PdfViewerFactory *VandorRelayPdfViewer(int seamVersion)
{
    if (seamVersion != PdfViewerSeamVersion)
        return nullptr;
    static Factory factory;
    return &factory;
}
