#include "records/ui/SignatureEditorFrame.h"
#include "htmledit/ui/HtmlEditor.h"
#include "settings/ui/SettingsControls.h"
#include "shared/HtmlText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *label = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption), parent), name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

QHBoxLayout *LinkRow(QLabel *preview, QLabel *open)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(preview);
    row->addSpacing(12);
    row->addWidget(open);
    return row;
}
} // namespace

SignatureEditorFrame::SignatureEditorFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraSnippetEditor"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    lblHeading = Named(new QLabel(QStringLiteral("The Signature added to the footer of messages when using this profile:"),
                                  this),
                       "lblHeading");
    l->addWidget(lblHeading);
    TextEditor = Named(new QPlainTextEdit(this), "TextEditor");
    TextEditor->setTabChangesFocus(true);
    l->addWidget(TextEditor, 1);
    lnkPreviewPlain = Link(QStringLiteral("Preview"), "lnkPreviewPlain", this);
    lnkOpenPlaininEditor = Link(QStringLiteral("Open in Editor"), "lnkOpenPlaininEditor", this);
    l->addLayout(LinkRow(lnkPreviewPlain, lnkOpenPlaininEditor));
    chkCustomHTML = Named(new QCheckBox(QStringLiteral("Use custom signature for Rich Text (HTML) messages:"), this),
                          "chkCustomHTML");
    l->addWidget(chkCustomHTML);
    HTMLEditor = Named(new HtmlEditor(this), "HTMLEditor");
    HTMLEditor->setMinimumHeight(120);
    l->addWidget(HTMLEditor, 1);
    lnkPreviewHTML = Link(QStringLiteral("Preview"), "lnkPreviewHTML", this);
    lnkOpenHTMLinEditor = Link(QStringLiteral("Open in Editor"), "lnkOpenHTMLinEditor", this);
    l->addLayout(LinkRow(lnkPreviewHTML, lnkOpenHTMLinEditor));

    connect(chkCustomHTML, &QCheckBox::toggled, this, &SignatureEditorFrame::chkCustomHTMLClick);
    connect(TextEditor, &QPlainTextEdit::textChanged, this, &SignatureEditorFrame::TextEditorChange);
    connect(HTMLEditor, &HtmlEditor::OnCreate, this, &SignatureEditorFrame::HTMLEditorCreate);
    connect(HTMLEditor, &HtmlEditor::OnChange, this, &SignatureEditorFrame::HTMLEditorChange);
    chkCustomHTMLClick();
}

bool SignatureEditorFrame::GetCustomHTML() const { return chkCustomHTML->isChecked(); }

void SignatureEditorFrame::chkCustomHTMLClick()
{
    const bool on = chkCustomHTML->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(HTMLEditor), static_cast<QWidget *>(lnkOpenHTMLinEditor),
                       static_cast<QWidget *>(lnkPreviewHTML)})
        w->setEnabled(on);
}

void SignatureEditorFrame::TextEditorChange()
{
    if (!chkCustomHTML->isChecked() && m_editorReady)
        SetHTMLText(TextToHtml(GetPlainText(), false, QString(), 0));
}

void SignatureEditorFrame::WriteEditor(const QString &Document)
{
    // The write waits for the document in an event loop, where more typing
    // may arrive: the latest text then follows once this write is done.
    if (m_writing) {
        m_queued = Document;
        m_hasQueued = true;
        return;
    }
    m_writing = true;
    QString next = Document;
    for (;;) {
        HTMLEditor->WriteDocumentSource(next);
        if (!m_hasQueued)
            break;
        next = m_queued;
        m_hasQueued = false;
    }
    m_writing = false;
    m_htmlChanged = false;
}

void SignatureEditorFrame::SetHTMLText(const QString &Text)
{
    m_lastSet = Text;
    if (m_editorReady) {
        WriteEditor(WrapHtmlDocument(Text, QString(), 0));
    } else {
        m_pending = Text;
        m_hasPending = true;
    }
}

void SignatureEditorFrame::HTMLEditorCreate()
{
    m_editorReady = true;
    if (m_hasPending)
        WriteEditor(QStringLiteral("<HTML><BODY>") + m_pending + QStringLiteral("</BODY></HTML>"));
    else
        TextEditorChange();
    m_pending.clear();
    m_hasPending = false;
    m_htmlChanged = false;
}

void SignatureEditorFrame::HTMLEditorChange()
{
    if (!m_writing)
        m_htmlChanged = true;
}

QString SignatureEditorFrame::GetHTMLText()
{
    if (!m_htmlChanged)
        return m_lastSet;
    if (m_hasPending)
        return m_pending;
    if (m_editorReady && HTMLEditor->SelectAll()) {
        const QString source = HTMLEditor->GetSelectionSource();
        if (source != QLatin1String("BUSY") && source != QLatin1String("ERROR"))
            return source;
    }
    return m_lastSet;
}

// The memo holds lines; the signature keeps its CR LF line breaks.
void SignatureEditorFrame::SetPlainText(const QString &Text)
{
    QString lines = Text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TextEditor->setPlainText(lines);
}

QString SignatureEditorFrame::GetPlainText() const
{
    QString text = TextEditor->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void SignatureEditorFrame::LoadSignature(const QString &Plain, bool CustomHTML, const QString &HTML)
{
    chkCustomHTML->setChecked(CustomHTML);
    SetPlainText(Plain);
    if (CustomHTML)
        SetHTMLText(HTML);
}
