#include "respond/ui/MessageEditorFrame.h"
#include "platform/ProgramServices.h"
#include "settings/HelpTopics.h"

#include "fields/Personalization.h"
#include "fields/QuickTexts.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "respond/ImageSources.h"
#include "respond/ResponseComposerHost.h"
#include "respond/RespondHostRegister.h"
#include "respond/ui/EditTextDialog.h"
#include "respond/ui/InsertLinkDialog.h"
#include "respond/ui/SpellingDialog.h"
#include "respond/ui/AttachmentsFrame.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ReplyFont.h"
#include "shared/ClipboardBlocks.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlPlainText.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "shared/RegexRoutines.h"
#include "shared/ui/ImageOpenDialog.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/FontComboBox.h"
#include "shared/ui/UrlTextEdit.h"
#include "respond/ui/CharsetMenu.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QEventLoop>
#include <QImage>
#include <QPageLayout>
#include <QKeyEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>
#include "shared/ui/ControlRoutines.h"

namespace {
const QString PlainTextItem = QStringLiteral("Plain Text");
const QString HtmlItem = QStringLiteral("HTML (Rich Text)");
const QString LoadingDocumentText = QStringLiteral("HTML Editor is still loading document");
const QString LoseFormattingQuestion =
    QStringLiteral("If you change to Plain Text you will lose all of your formatting and embedded images.  Are you "
                   "sure you want to continue?");
const QString PastedHtmlQuestion = QStringLiteral(
    "You appear to have pasted an HTML body. Do you want to replace your current message with the pasted one?");
const QString StationeryFormatQuestion = QStringLiteral(
    "To use stationery your message needs to be in rich text (HTML) format.  Do you want to change your message "
    "format?");
const QString StationeryError = QStringLiteral("Error encountered setting your stationery.");
const QString PrintError = QStringLiteral("An error was encountered printing your document.");
const QString CharsetQuestion = QStringLiteral("Override the default character set with: ");
const QString ImageFilter =
    QStringLiteral("HTML Supported Images (*.jpg;*.jpeg;*.gif)|*.jpg;*.jpeg;*.gif|All Files|*.*");

bool IsBusy(const QString &text) { return text == EditorBusyText; }

// The family the engine shows for a font value ("Verdana, Arial, sans-serif",
// "\"Times New Roman\""): the first one of the list that the font combo
// offers, else the first one.
QString InstalledFontOf(const QString &value, const QComboBox *fonts)
{
    QStringList families;
    for (QString f : value.split(QLatin1Char(','))) {
        f = f.trimmed();
        if (f.size() >= 2 && (f.startsWith(QLatin1Char('"')) || f.startsWith(QLatin1Char('\''))) && f.back() == f.front())
            f = f.mid(1, f.size() - 2);
        if (!f.isEmpty())
            families << f;
    }
    for (const QString &f : families)
        if (fonts->findText(f, Qt::MatchFixedString) >= 0)
            return fonts->itemText(fonts->findText(f, Qt::MatchFixedString));
    return families.value(0);
}

// Keys that end the word before the caret.
bool IsWordDelimiterKey(int key)
{
    switch (key) {
    case Qt::Key_Space: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Tab: case Qt::Key_Comma:
    case Qt::Key_Period: case Qt::Key_Exclam: case Qt::Key_Question: case Qt::Key_Semicolon: case Qt::Key_Colon:
    case Qt::Key_ParenRight:
        return true;
    default:
        return false;
    }
}

const QString SpellingCompleteText = QStringLiteral("The spelling check is complete.");

// A formatting glyph drawn in Ink.
QPixmap FormatGlyphPixmap(const QString &kind, const QColor &ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ink);
    auto lines = [&](const QList<QPair<int, int>> &spans, int top = 2, int step = 4) {
        int y = top;
        for (const auto &span : spans) {
            p.drawLine(span.first, y, span.second, y);
            y += step;
        }
    };
    if (kind.size() == 1) {
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(kind == QLatin1String("B"));
        f.setItalic(kind == QLatin1String("I"));
        f.setUnderline(kind == QLatin1String("U"));
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, kind);
    } else if (kind == QLatin1String("left")) {
        lines({{1, 14}, {1, 9}, {1, 14}, {1, 9}});
    } else if (kind == QLatin1String("center")) {
        lines({{1, 14}, {4, 11}, {1, 14}, {4, 11}});
    } else if (kind == QLatin1String("right")) {
        lines({{1, 14}, {6, 14}, {1, 14}, {6, 14}});
    } else if (kind == QLatin1String("justify")) {
        lines({{1, 14}, {1, 14}, {1, 14}, {1, 14}});
    } else if (kind == QLatin1String("indent") || kind == QLatin1String("outdent")) {
        lines({{1, 14}, {7, 14}, {7, 14}, {1, 14}});
        const bool in = kind == QLatin1String("indent");
        p.drawLine(1, 8, 5, 8);
        p.drawLine(in ? 5 : 1, 8, in ? 3 : 3, 6);
        p.drawLine(in ? 5 : 1, 8, in ? 3 : 3, 10);
    } else if (kind == QLatin1String("bullets") || kind == QLatin1String("numbers")) {
        for (int i = 0; i < 3; ++i) {
            const int y = 3 + i * 5;
            if (kind == QLatin1String("bullets"))
                p.fillRect(1, y - 1, 3, 3, ink);
            else
                p.drawLine(2, y - 2, 2, y + 1);
            p.drawLine(6, y, 14, y);
        }
    } else if (kind == QLatin1String("line")) {
        p.fillRect(1, 7, 14, 2, ink);
    } else if (kind == QLatin1String("background")) {
        p.drawRect(1, 1, 13, 13);
        p.fillRect(3, 3, 10, 10, QColor(0xFF, 0xE0, 0x90));
    }
    return pm;
}

// The formatting glyphs, drawn in the palette's text colour, and greyed in
// its disabled text colour where they cannot act (a plain-text message): the
// style's own greying leaves a black glyph looking as dark as ever.
QIcon FormatGlyph(const QString &kind, const QPalette &palette)
{
    QIcon icon;
    icon.addPixmap(FormatGlyphPixmap(kind, palette.color(QPalette::Active, QPalette::WindowText)), QIcon::Normal);
    icon.addPixmap(FormatGlyphPixmap(kind, palette.color(QPalette::Disabled, QPalette::WindowText)), QIcon::Disabled);
    return icon;
}
} // namespace

// ---- construction --------------------------------------------------------------

MessageEditorFrame::MessageEditorFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraEditor"));
    resize(560, 410);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splAttach = new QSplitter(Qt::Vertical, this);
    splAttach->setObjectName(QStringLiteral("splAttach"));
    splAttach->setChildrenCollapsible(false);
    auto *top = new QWidget(splAttach);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    dckEditorTop = new QWidget(top);
    dckEditorTop->setObjectName(QStringLiteral("dckEditorTop"));
    auto *dockLayout = new QVBoxLayout(dckEditorTop);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    tbrEditing = new QToolBar(QStringLiteral("Message Editing"), dckEditorTop);
    tbrEditing->setObjectName(QStringLiteral("tbrEditing"));
    tbrEditing->setIconSize(QSize(16, 16));
    tbrEditing->setToolButtonStyle(Qt::ToolButtonIconOnly);
    dockLayout->addWidget(tbrEditing);
    topLayout->addWidget(dckEditorTop);

    pnlEditor = new QFrame(top);
    pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    auto *stack = new QStackedLayout(pnlEditor);
    stack->setStackingMode(QStackedLayout::StackAll);
    HTMLEditor = new HtmlEditor(pnlEditor);
    HTMLEditor->setObjectName(QStringLiteral("HTMLEditor"));
    HTMLEditor->UseDivOnCarriageReturn = true;
    TextEditor = new UrlTextEdit(pnlEditor);
    TextEditor->setObjectName(QStringLiteral("TextEditor"));
    TextEditor->setAcceptRichText(false);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPixelSize(13);
    courier.setStyleHint(QFont::Monospace);
    TextEditor->setFont(courier);
    TextEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextEditor->setTabChangesFocus(false);
    TextEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    TextEditor->installEventFilter(this);
    TextEditor->hide();
    stack->addWidget(HTMLEditor);
    stack->addWidget(TextEditor);
    topLayout->addWidget(pnlEditor, 1);
    splAttach->addWidget(top);

    Attachments = new AttachmentsFrame(splAttach);
    Attachments->setObjectName(QStringLiteral("Attachments"));
    Attachments->setMinimumHeight(54);
    splAttach->addWidget(Attachments);
    Attachments->installEventFilter(this);
    splAttach->setStretchFactor(0, 1);
    splAttach->setStretchFactor(1, 0);
    layout->addWidget(splAttach, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(31);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 8, 2);
    lblFormat = new QLabel(QStringLiteral("Text Format:"), pnlBottom);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    cmbFormat = new QComboBox(pnlBottom);
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    cmbFormat->addItems({PlainTextItem, HtmlItem});
    cmbFormat->setToolTip(QStringLiteral("The format of the message.  Select Rich Text to allow you to specify font "
                                         "colors and sizes"));
    lblStatus = new QLabel(pnlBottom);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->hide();
    btnOptions = new QPushButton(QStringLiteral("Options..."), pnlBottom);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->hide();
    btnFile = new QPushButton(QStringLiteral("File..."), pnlBottom);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    btnFile->hide();
    bottom->addWidget(lblFormat);
    bottom->addWidget(cmbFormat);
    bottom->addStretch();
    bottom->addWidget(lblStatus);
    bottom->addWidget(btnOptions);
    bottom->addWidget(btnFile);
    layout->addWidget(pnlBottom);

    tmrLiveCheck = new QTimer(this);
    tmrLiveCheck->setObjectName(QStringLiteral("tmrLiveCheck"));
    tmrLiveCheck->setSingleShot(true);
    tmrLiveCheck->setInterval(2500);
    dlgOpenPic = new ImageOpenDialog(this);
    dlgOpenPic->setObjectName(QStringLiteral("dlgOpenPic"));
    dlgOpenPic->Title = QStringLiteral("Insert Image");
    dlgOpenPic->Filter = ImageFilter;
    dlgOpenPic->AllowMultiSelect = true;
    dlgOpenPic->SetShowPlacesBar(true);
    dlgOpenPic->SetDefaultView(ImageOpenDialog::ovThumbnails);

    BuildToolbar();
    BuildMenus();

    connect(HTMLEditor, &HtmlEditor::OnCreate, this, &MessageEditorFrame::HTMLEditorCreate);
    connect(HTMLEditor, &HtmlEditor::OnCanGetDOM, this, &MessageEditorFrame::HTMLEditorCanGetDOM);
    connect(HTMLEditor, &HtmlEditor::OnChange, this, [this] { HTMLEditorChange("HTMLEditorChange", true); });
    connect(HTMLEditor, &HtmlEditor::OnLoadFromFile, this, [this] { HTMLEditorChange("HTMLEditorChange", false); });
    connect(HTMLEditor, &HtmlEditor::OnDisplayChanged, this, &MessageEditorFrame::HTMLEditorDisplayChanged);
    connect(HTMLEditor, &HtmlEditor::OnSetSource, this, &MessageEditorFrame::DocumentArrived);
    connect(HTMLEditor, &HtmlEditor::OnNewDocument, this, &MessageEditorFrame::DocumentArrived);
    connect(HTMLEditor, &HtmlEditor::OnKeyDown, this, &MessageEditorFrame::HTMLEditorKeyDown);
    connect(HTMLEditor, &HtmlEditor::OnContextPopup, this, [this](const QPoint &pos) {
        if (!ShowSpellingMenuAt(pos))
            popEditor->popup(HTMLEditor->mapToGlobal(pos));
    });
    connect(TextEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!ShowSpellingMenuAt(pos))
            popEditor->popup(TextEditor->viewport()->mapToGlobal(pos));
    });
    connect(tmrLiveCheck, &QTimer::timeout, this, &MessageEditorFrame::LiveCheckTimer);
    m_textTarget.Text = [this] { return TextEditor->toPlainText(); };
    m_textTarget.GetSel = [this](int &start, int &end) {
        const QTextCursor c = TextEditor->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
    };
    m_textTarget.SetSel = [this](int start, int end) {
        QTextCursor c = TextEditor->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        TextEditor->setTextCursor(c);
    };
    m_textTarget.Replace = [this](const QString &text) { TextEditor->textCursor().insertText(text); };
    m_textTarget.ShowMarks = [this](const QList<QPair<int, int>> &marks) {
        QList<QTextEdit::ExtraSelection> selections;
        for (const auto &m : marks) {
            QTextEdit::ExtraSelection e;
            e.cursor = QTextCursor(TextEditor->document());
            e.cursor.setPosition(m.first);
            e.cursor.setPosition(m.second, QTextCursor::KeepAnchor);
            e.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            e.format.setUnderlineColor(Qt::red);
            selections.append(e);
        }
        TextEditor->setExtraSelections(selections);
    };
    connect(TextEditor, &QTextEdit::textChanged, this, [this] {
        if (m_liveSpelling && !m_htmlMode && m_liveTag != 12345)
            StartLiveTimer(0, 750);
        if (m_updatingToolbar)
            return;
        Modified = true;
        LogLine("TextEditorChange", QStringLiteral("Set Modified = True"));
        // The user's change stands: the HTML editor's next display change
        // does not take it back.
        m_resetModifiedPending = false;
    });
    // The host's Undo and Redo follow the plain-text editor as the user types.
    for (auto signal : {&QTextDocument::undoAvailable, &QTextDocument::redoAvailable})
        connect(TextEditor->document(), signal, this, [this] {
            if (!m_htmlMode)
                UpdateEditCommands();
        });
    connect(cmbFormat, &QComboBox::activated, this, &MessageEditorFrame::FormatChosen);
    connect(btnOptions, &QPushButton::clicked, this, &MessageEditorFrame::ShowOptionsMenu);
    connect(btnFile, &QPushButton::clicked, this, [this] {
        if (m_fileClick)
            m_fileClick();
        else
            ShowOptionsMenu();
    });
    UpdateToolbarVisibility();
    UpdateBottomPanel();
}

MessageEditorFrame::~MessageEditorFrame() = default;

void MessageEditorFrame::BuildToolbar()
{
    cmbFontName = new FontComboBox(tbrEditing);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontName->setToolTip(QStringLiteral("The text font"));
    cmbFontName->setMaxVisibleItems(16);
    // Sized by a typical name, not the longest installed one, so that the
    // whole toolbar fits a narrow window; the list itself is as wide as it needs.
    cmbFontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbFontName->setMinimumContentsLength(13);
    cmbFontName->view()->setMinimumWidth(220);
    tbrEditing->addWidget(cmbFontName);
    cmbFontSize = new QComboBox(tbrEditing);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setToolTip(QStringLiteral("The font size"));
    cmbFontSize->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    cmbFontSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbFontSize->setMinimumContentsLength(2);
    tbrEditing->addWidget(cmbFontSize);
    cmbFontColour = new ColorComboBox(tbrEditing);
    cmbFontColour->setObjectName(QStringLiteral("cmbFontColour"));
    cmbFontColour->setToolTip(QStringLiteral("The color of the selected text"));
    cmbFontColour->SetHTMLcolor(QStringLiteral("#000000"));
    cmbFontColour->SetShowText(false);
    // A swatch and the arrow; the list shows the colours' names at full width.
    cmbFontColour->setMinimumWidth(0);
    cmbFontColour->setFixedWidth(56);
    cmbFontColour->view()->setMinimumWidth(150);
    tbrEditing->addWidget(cmbFontColour);

    auto action = [this](const char *name, const char *caption, const char *hint, bool checkable) {
        QAction *a = tbrEditing->addAction(QString::fromLatin1(caption));
        static const QHash<QString, QString> glyphs = {
            {QStringLiteral("tbiBold"), QStringLiteral("B")},       {QStringLiteral("tbiItalics"), QStringLiteral("I")},
            {QStringLiteral("tbiUnderline"), QStringLiteral("U")},  {QStringLiteral("tbiAlignLeft"), QStringLiteral("left")},
            {QStringLiteral("tbiAlignCenter"), QStringLiteral("center")},
            {QStringLiteral("tbiAlignRight"), QStringLiteral("right")},
            {QStringLiteral("tbiAlignFull"), QStringLiteral("justify")},
            {QStringLiteral("tbiUnIndent"), QStringLiteral("outdent")}, {QStringLiteral("tbiIndent"), QStringLiteral("indent")},
            {QStringLiteral("tbiBullets"), QStringLiteral("bullets")}, {QStringLiteral("tbiNumber"), QStringLiteral("numbers")},
            {QStringLiteral("tbiLine"), QStringLiteral("line")}};
        a->setIcon(FormatGlyph(glyphs.value(QString::fromLatin1(name)), palette()));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint ? hint : caption));
        a->setCheckable(checkable);
        return a;
    };
    tbiBold = action("tbiBold", "Bold", nullptr, true);
    tbiItalics = action("tbiItalics", "Italics", "Italic", true);
    tbiUnderline = action("tbiUnderline", "Underline", nullptr, true);
    tbrEditing->addSeparator();
    tbiAlignLeft = action("tbiAlignLeft", "Align Left", nullptr, true);
    tbiAlignCenter = action("tbiAlignCenter", "Center", nullptr, true);
    tbiAlignRight = action("tbiAlignRight", "Align Right", nullptr, true);
    tbiAlignFull = action("tbiAlignFull", "Justify text", nullptr, true);
    auto *alignment = new QActionGroup(this);
    for (QAction *a : {tbiAlignLeft, tbiAlignCenter, tbiAlignRight, tbiAlignFull})
        alignment->addAction(a);
    tbrEditing->addSeparator();
    tbiUnIndent = action("tbiUnIndent", "Unindent", "Unindents the selected text", false);
    tbiIndent = action("tbiIndent", "Indent", "Indents the selected text", false);
    tbrEditing->addSeparator();
    tbiBullets = action("tbiBullets", "Bullets", "Apply bullets to the selected text", true);
    tbiNumber = action("tbiNumber", "Numbering", "Apply numbering to the selection", true);
    tbiLine = action("tbiLine", "Insert Line", "Insert a horizontal line", false);
    tbibackground = new QToolButton(tbrEditing);
    tbibackground->setObjectName(QStringLiteral("tbibackground"));
    tbibackground->setText(QStringLiteral("Background"));
    tbibackground->setIcon(FormatGlyph(QStringLiteral("background"), palette()));
    tbibackground->setToolTip(QStringLiteral("Specify a background color or image"));
    tbibackground->setPopupMode(QToolButton::InstantPopup);
    auto *backgroundMenu = new QMenu(tbibackground);
    tbibackgroundColor = Named(backgroundMenu->addAction(QStringLiteral("Set Background Color...")),
                               "tbibackgroundColor");
    tbibackgroundImage = Named(backgroundMenu->addAction(QStringLiteral("Use Texture File as Background...")),
                               "tbibackgroundImage");
    tbibackgroundColor->setCheckable(true);
    tbibackgroundImage->setCheckable(true);
    tbibackground->setMenu(backgroundMenu);
    tbrEditing->addWidget(tbibackground);
    connect(backgroundMenu, &QMenu::aboutToShow, this, &MessageEditorFrame::UpdateBackgroundMenu);

    auto guarded = [this](const std::function<void()> &f) {
        return [this, f] {
            if (!m_updatingToolbar)
                f();
        };
    };
    // A font chosen here is the selection's, in this message: the default
    // font of every message is the one the Options set.
    connect(cmbFontName, &QComboBox::activated, this, guarded([this] {
                HTMLEditor->SetFontName(cmbFontName->FontName());
                FocusEditor();
            }));
    connect(cmbFontSize, &QComboBox::activated, this, guarded([this] {
                bool ok = false;
                const int points = cmbFontSize->currentText().toInt(&ok);
                HTMLEditor->SetFontSize(PointSizeToHtmlFontSize(ok ? points : 0));
                FocusEditor();
            }));
    connect(cmbFontColour, &ColorComboBox::OnChange, this, guarded([this] {
                HTMLEditor->SetFontColor(cmbFontColour->ColorValue());
                FocusEditor();
            }));
    connect(tbiBold, &QAction::triggered, this, guarded([this] { HTMLEditor->Bold(); }));
    connect(tbiItalics, &QAction::triggered, this, guarded([this] { HTMLEditor->Italic(); }));
    connect(tbiUnderline, &QAction::triggered, this, guarded([this] { HTMLEditor->Underline(); }));
    connect(tbiAlignLeft, &QAction::triggered, this, guarded([this] { HTMLEditor->SetAlignment(1); }));
    connect(tbiAlignCenter, &QAction::triggered, this, guarded([this] { HTMLEditor->SetAlignment(2); }));
    connect(tbiAlignRight, &QAction::triggered, this, guarded([this] { HTMLEditor->SetAlignment(3); }));
    connect(tbiAlignFull, &QAction::triggered, this, guarded([this] { HTMLEditor->SetAlignment(4); }));
    connect(tbiIndent, &QAction::triggered, this, guarded([this] { HTMLEditor->Indent(); }));
    connect(tbiUnIndent, &QAction::triggered, this, guarded([this] { HTMLEditor->Outdent(); }));
    connect(tbiBullets, &QAction::triggered, this, guarded([this] { HTMLEditor->InsertUnorderedList(); }));
    connect(tbiNumber, &QAction::triggered, this, guarded([this] { HTMLEditor->InsertOrderedList(); }));
    connect(tbiLine, &QAction::triggered, this, guarded([this] { HTMLEditor->InsertHorizontalLine(QString()); }));
    connect(tbibackgroundColor, &QAction::triggered, this, guarded([this] { SetBackgroundColour(); }));
    connect(tbibackgroundImage, &QAction::triggered, this, guarded([this] { SetBackgroundTexture(); }));
}

void MessageEditorFrame::BuildMenus()
{
    popEditor = new QMenu(this);
    popEditor->setObjectName(QStringLiteral("popEditor"));
    pukCut = Named(popEditor->addAction(QStringLiteral("Cut")), "pukCut");
    pukCopy = Named(popEditor->addAction(QStringLiteral("Copy")), "pukCopy");
    pukPaste = Named(popEditor->addAction(QStringLiteral("Paste")), "pukPaste");
    popEditor->addSeparator();
    pukUndo2 = Named(popEditor->addAction(QStringLiteral("Undo")), "pukUndo2");
    popEditor->addSeparator();
    tbiSaveAsResponse = Named(popEditor->addAction(QStringLiteral("Save as Response...")), "tbiSaveAsResponse");
    tbiSaveAsQuickText = Named(popEditor->addAction(QStringLiteral("Save as Quick Text...")), "tbiSaveAsQuickText");
    tbiSaveAsAutoText =
        Named(popEditor->addAction(QStringLiteral("Add AutoText/Keyboard Shortcut")), "tbiSaveAsAutoText");
    tbiSaveAsProduct = Named(popEditor->addAction(QStringLiteral("New Product...")), "tbiSaveAsProduct");
    connect(pukCut, &QAction::triggered, this, &MessageEditorFrame::CutToClipboard);
    connect(pukCopy, &QAction::triggered, this, &MessageEditorFrame::CopyToClipboard);
    connect(pukUndo2, &QAction::triggered, this, &MessageEditorFrame::Undo);
    connect(pukPaste, &QAction::triggered, this, &MessageEditorFrame::OrdinaryPaste);
    connect(tbiSaveAsResponse, &QAction::triggered, this, [this] { if (m_saveAsResponse) m_saveAsResponse(); });
    connect(tbiSaveAsQuickText, &QAction::triggered, this, [this] { if (m_saveAsQuickText) m_saveAsQuickText(); });
    connect(tbiSaveAsAutoText, &QAction::triggered, this, [this] { if (m_saveAsAutoText) m_saveAsAutoText(); });
    connect(tbiSaveAsProduct, &QAction::triggered, this, [this] { if (m_saveAsProduct) m_saveAsProduct(); });
    connect(popEditor, &QMenu::aboutToShow, this, &MessageEditorFrame::UpdateContextMenu);
    popSpelling = new QMenu(this);
    popSpelling->setObjectName(QStringLiteral("popSpelling"));

    popOptions = new QMenu(this);
    popOptions->setObjectName(QStringLiteral("popOptions"));
    tbiInsertLink = Named(popOptions->addAction(QStringLiteral("Insert Link...")), "tbiInsertLink");
    tbiInsertImage = Named(popOptions->addAction(QStringLiteral("Insert Image...")), "tbiInsertImage");
    tbiShowInsertField = new QMenu(QStringLiteral("Personalization"), popOptions);
    tbiShowInsertField->setObjectName(QStringLiteral("tbiShowInsertField"));
    tbiShowInsertField->setToolTip(QStringLiteral(
        "Insert a custom field.  For example, add the recipients name or e-mail address to the message"));
    tbiShowInsertFieldItem = popOptions->addMenu(tbiShowInsertField);
    for (const auto &item : PersonalizationFieldItems()) {
        QAction *a = tbiShowInsertField->addAction(item.first);
        a->setToolTip(item.second);
        const QString text = item.second;
        connect(a, &QAction::triggered, this, [this, text] { InsertFieldText(text); });
        FieldItems.append(a);
    }
    tbiShowInsertField->addSeparator();
    tbiEditDefaultFieldValues = Named(tbiShowInsertField->addAction(QStringLiteral("Edit Default Field Values...")),
                                      "tbiEditDefaultFieldValues");
    tbiInsertConditionalText = Named(tbiShowInsertField->addAction(QStringLiteral("Insert Conditional Text...")),
                                     "tbiInsertConditionalText");
    tbiShowInsertField->addSeparator();
    tbiPersonalizationHelp = Named(
        tbiShowInsertField->addAction(QStringLiteral("Help with personalization of messages...")),
        "tbiPersonalizationHelp");
    connect(tbiEditDefaultFieldValues, &QAction::triggered, this, &MessageEditorFrame::EditDefaultFieldValues);
    connect(tbiInsertConditionalText, &QAction::triggered, this, &MessageEditorFrame::InsertConditionalText);
    connect(tbiPersonalizationHelp, &QAction::triggered, this,
            [this] { ShowHelpTopic(HelpTopics::Fields); });
    tbiShowEditAttachments = Named(popOptions->addAction(QStringLiteral("Attach Files...")), "tbiShowEditAttachments");
    tbiShowSetEncoding = new QMenu(QStringLiteral("Encoding"), popOptions);
    tbiShowSetEncoding->setObjectName(QStringLiteral("tbiShowSetEncoding"));
    tbiShowSetEncodingItem = popOptions->addMenu(tbiShowSetEncoding);
    tbiSpellChecker = Named(popOptions->addAction(QStringLiteral("Check Spelling...")), "tbiSpellChecker");
    connect(tbiInsertLink, &QAction::triggered, this, &MessageEditorFrame::InsertLink);
    connect(tbiInsertImage, &QAction::triggered, this, &MessageEditorFrame::InsertImageFromDialog);
    connect(tbiShowEditAttachments, &QAction::triggered, Attachments, &AttachmentsFrame::BrowseForAttachments);
    connect(tbiShowSetEncoding, &QMenu::aboutToShow, this, [this] {
        BuildCharsetMenu(tbiShowSetEncoding, HTMLEditor->GetCharset(),
                         [this](QAction *item) { SetCharSet(item->data().toString()); }, this);
    });
}

// ---- set-up -------------------------------------------------------------------------

void MessageEditorFrame::Initialize(bool bottomPanelAllowed, const QuickTextPersonalizer &onPersonalize)
{
    m_bottomPanelAllowed = bottomPanelAllowed;
    m_onPersonalize = onPersonalize;
    LiveSettings &o = Options();
    if (!o.UnformattedTextSetFontName.isEmpty()) {
        o.DefaultFontName = o.UnformattedTextSetFontName;
        o.DefaultFontSize = o.UnformattedTextSetFontSize;
    }
    Attachments->OnVisibilityChange = [this] { FitAttachmentPane(); };
    cmbFormat->setCurrentIndex(0);
    HTMLEditor->SourceCodePreservation = true;
    HTMLEditor->UseDivOnCarriageReturn = true;
    setFocusPolicy(Qt::NoFocus);
    m_charSetOverride = o.OverrideCharSet;
    m_pendingCharSet = o.OverrideCharSet.isEmpty() ? QStringLiteral("-") : o.OverrideCharSet;
    m_hasPendingSource = false;
    m_pendingHTMLSource.clear();
    m_hasPendingBodyText = false;
    m_pendingBodyText.clear();
    m_pendingCaretPos = -1;
    m_pendingBasePath.clear();
    m_pendingStartMarker = m_pendingWordCheck = m_pendingLiveOptions = false;
    m_toolbarAllowed = true;
    m_pendingDefaultFont = true;
    m_stationeryApplied = false;
    if (FolderExists(o.DefaultImageFolder))
        dlgOpenPic->InitialDir = o.DefaultImageFolder;
    _SetHTMLMode(false, false, false, true);
    ApplyReadOnly();
}

void MessageEditorFrame::InitializeForEditing(QAction *cutItem, QAction *copyItem, QAction *pasteItem, QAction *undoItem,
                                      QAction *redoItem, QAction *insertImageItem, QAction *insertLinkItem,
                                      bool bottomPanelAllowed, const QuickTextPersonalizer &onPersonalize)
{
    m_hostCut = cutItem;
    m_hostCopy = copyItem;
    m_hostPaste = pasteItem;
    m_hostUndo = undoItem;
    m_hostRedo = redoItem;
    m_hostInsertImage = insertImageItem;
    m_hostInsertLink = insertLinkItem;
    const auto onTrigger = [this](QAction *item, const std::function<void()> &act) {
        if (item)
            connect(item, &QAction::triggered, this, act);
    };
    onTrigger(cutItem, [this] { CutToClipboard(); });
    onTrigger(copyItem, [this] { CopyToClipboard(); });
    onTrigger(pasteItem, [this] { Paste(true); });
    onTrigger(undoItem, [this] { Undo(); });
    onTrigger(redoItem, [this] { Redo(); });
    onTrigger(insertImageItem, [this] { InsertImageFromDialog(); });
    onTrigger(insertLinkItem, [this] { InsertLink(); });
    Initialize(bottomPanelAllowed, onPersonalize);
}

void MessageEditorFrame::InitializeReadOnly(const QuickTextPersonalizer &onPersonalize)
{
    m_readOnly = true;
    Initialize(true, onPersonalize);
}

void MessageEditorFrame::SetOptionItems(unsigned bits)
{
    m_optionItems = bits;
    UpdateOptionsMenu();
}

void MessageEditorFrame::SetEditingToolbarVisible(bool visible)
{
    m_toolbarAllowed = visible;
    UpdateToolbarVisibility();
}

void MessageEditorFrame::SetFormatSelectorVisible(bool visible)
{
    m_formatSelectorVisible = visible;
    cmbFormat->setVisible(visible);
    lblFormat->setVisible(visible);
    UpdateBottomPanel();
}

void MessageEditorFrame::SetFileButton(bool visible, const std::function<void()> &onClick)
{
    m_fileClick = onClick;
    btnFile->setVisible(visible);
    UpdateOptionsMenu();
}

void MessageEditorFrame::SetDetectURLs(bool value)
{
    if (value == m_urlDetection)
        return;
    m_urlDetection = value;
    TextEditor->SetUrlDetect(value);
}

void MessageEditorFrame::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    ApplyReadOnly();
}

bool MessageEditorFrame::IsReadOnly() const { return !cmbFormat->isEnabled(); }

void MessageEditorFrame::ApplyReadOnly()
{
    cmbFormat->setEnabled(!m_readOnly);
    lblFormat->setEnabled(!m_readOnly);
    TextEditor->setReadOnly(m_readOnly);
    if (HTMLEditor->IsReady())
        HTMLEditor->SetBrowseMode(m_readOnly);
    TextEditor->setFocusPolicy(m_readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    HTMLEditor->setFocusPolicy(m_readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    if (splAttach->handle(1))
        splAttach->handle(1)->setVisible(!m_readOnly);
    if (m_readOnly) {
        SetLiveSpelling(false);
        SetAutoCorrect(false);
    }
    UpdateToolbarVisibility();
    UpdateBottomPanel();
}

void MessageEditorFrame::SetSaveAsHandlers(const std::function<void()> &response, const std::function<void()> &quickText,
                                   const std::function<void()> &autoText, const std::function<void()> &product)
{
    m_saveAsResponse = response;
    m_saveAsQuickText = quickText;
    m_saveAsAutoText = autoText;
    m_saveAsProduct = product;
}

// ---- logging ---------------------------------------------------------------------------

bool MessageEditorFrame::DebugLogging() const { return Services().respondHostRegister->Showing() && !m_readOnly; }

void MessageEditorFrame::LogLine(const char *routine, const QString &text, bool always) const
{
    if (always || DebugLogging())
        Log(Routine(routine), text);
}

QStringList *MessageEditorFrame::EmbeddedImageList() const
{
    ResponseComposerHost *host = Services().respondHostRegister->Showing();
    return host ? &host->EmbeddedImages() : nullptr;
}

// ---- format --------------------------------------------------------------------------------

void MessageEditorFrame::SetHTMLMode(bool html)
{
    if (html == m_htmlMode)
        return;
    LogLine("SetHTMLMode", QStringLiteral("HTML: ") + BooleanToString(html));
    _SetHTMLMode(html, false, false, true);
}

void MessageEditorFrame::FormatChosen(int index) { _SetHTMLMode(index == 1, true, false, true); }

void MessageEditorFrame::_SetHTMLMode(bool html, bool byUser, bool keepStartMarker, bool confirm)
{
    const bool wasModified = Modified;
    if (html && byUser && confirm && !m_readOnly && !CheckSendMethodSupportsHTML(true)) {
        cmbFormat->setCurrentIndex(m_htmlMode ? 1 : 0);
        return;
    }
    if (m_htmlMode && !html && !m_readOnly && byUser && confirm && Modified) {
        const QString text = HTMLEditor->IsReady() ? HTMLEditor->GetBodyText() : QString();
        if (!IsBusy(text) && !text.trimmed().isEmpty() &&
            Services().prompter->Message(LoseFormattingQuestion, MsgKind::Confirmation, mbYesNo) != mrYes) {
            cmbFormat->setCurrentIndex(1);
            return;
        }
    }
    m_updatingToolbar = true;
    // The caret's place is kept across the conversion by a mark that takes no
    // room on the screen. The conversion is the program's: the flag stays as
    // it was.
    const HtmlEditorBase::QuietChanges quiet(*HTMLEditor);
    if (keepStartMarker) {
        if (m_htmlMode && HTMLEditor->IsReady() && HTMLEditor->GetSelStart() > 0) {
            HTMLEditor->SetSelLength(0);
            HTMLEditor->SetSelectedText(CaretMarker);
        } else {
            TextEditor->textCursor().insertText(CaretMarker);
        }
    }
    const bool wasHtml = m_htmlMode;
    m_htmlMode = html;
    cmbFormat->setCurrentIndex(html ? 1 : 0);
    // The HTML editor stays shown underneath, so that its loads go on.
    TextEditor->setVisible(!html);
    if (!html)
        TextEditor->raise();
    static_cast<QFrame *>(pnlEditor)->setFrameStyle(html ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
    UpdateLiveControl();
    if (byUser && wasHtml != html) {
        if (html) {
            const QString text = TextEditor->toPlainText();
            if (!text.isEmpty() && m_stationeryApplied) {
                ApplyDefaultStationeryNow();
                HTMLEditor->SetSelStart(0);
            }
            if (!text.isEmpty()) {
                // An editor still loading takes the text once its document
                // can be written.
                m_hasPendingBodyText = !IsHTMLEditorReady();
                m_pendingBodyText = m_hasPendingBodyText ? text : QString();
                if (!m_hasPendingBodyText)
                    HTMLEditor->SetBodyText(text);
                TextEditor->clear();
            }
        } else {
            QString text = m_customPlainTextBody;
            if (text.isEmpty() && m_hasPendingBodyText)
                text = m_pendingBodyText;
            else if (text.isEmpty())
                text = DocumentPlainText();
            // The plain-text editor holds the text now.
            m_hasPendingBodyText = false;
            m_pendingBodyText.clear();
            if (!text.isEmpty() && !IsBusy(text))
                TextEditor->setPlainText(text);
        }
        FocusEditor();
    }
    m_updatingToolbar = false;
    if (keepStartMarker)
        PlaceCursorAtStartMarker();
    UpdateOptionsMenu();
    UpdateToolbarVisibility();
    Modified = wasModified;
    LogLine("_SetHTMLMode", QStringLiteral("Restore Modified State = ") + BooleanToString(wasModified));
    Q_EMIT OnFormatChange(this, byUser);
}

void MessageEditorFrame::UpdateToolbarVisibility()
{
    dckEditorTop->setVisible(!m_readOnly && m_htmlMode && m_toolbarAllowed);
}

void MessageEditorFrame::UpdateOptionsMenu()
{
    const EditorOptionVisibility v = OptionItemVisibility(m_optionItems, m_htmlMode);
    tbiShowSetEncodingItem->setVisible(v.Encoding);
    tbiShowInsertFieldItem->setVisible(v.Personalization);
    tbiInsertConditionalText->setVisible(v.ConditionalText);
    tbiShowEditAttachments->setVisible(v.AttachFiles);
    tbiInsertImage->setVisible(v.InsertImage);
    tbiInsertLink->setVisible(v.InsertLink);
    tbiSpellChecker->setVisible(false);
    btnOptions->setVisible(v.OptionsButton && btnFile->isHidden());
    UpdateBottomPanel();
}

void MessageEditorFrame::UpdateBottomPanel()
{
    pnlBottom->setVisible(BottomPanelVisible(m_bottomPanelAllowed, m_formatSelectorVisible && cmbFormat->isEnabled(),
                                             !btnOptions->isHidden(), !btnFile->isHidden()));
}

void MessageEditorFrame::ShowOptionsMenu()
{
    popOptions->popup(btnOptions->mapToGlobal(QPoint(0, btnOptions->height())));
}

// ---- readiness ------------------------------------------------------------------------

bool MessageEditorFrame::IsHTMLEditorReady() const { return m_editorCreated && HTMLEditor->IsReady(); }

void MessageEditorFrame::HTMLEditorCreate()
{
    Hourglass hourglass = ShowHourglass();
    m_pendingDefaultFont = true;
    if (Options().RightToLeftMode) {
        HTMLEditor->setLayoutDirection(Qt::RightToLeft);
        TextEditor->setLayoutDirection(Qt::RightToLeft);
    }
    try {
        const HtmlEditorBase::QuietChanges quiet(*HTMLEditor);
        if (!m_hasPendingSource && m_defaultStationeryPending) {
            m_defaultStationeryPending = false;
            ApplyDefaultStationeryNow();
        }
        HTMLEditor->SetBrowseMode(m_readOnly);
        // The editor coming up is no change, and takes none back either: what
        // the user typed into the plain-text editor meanwhile stays a change.
        LogLine("HTMLEditorCreate", QStringLiteral("Modified = ") + BooleanToString(Modified), true);
        m_pendingLiveOptions = true;
        LogLine("WMEditorVisible",
                QStringLiteral("End, doc editable=") + BooleanToString(!HTMLEditor->BrowseMode()), true);
        m_editorCreated = true;
        if (HTMLEditor->IsReady())
            HTMLEditorCanGetDOM();
        UpdateOptionsMenu();
    } catch (const std::exception &e) {
        LogError(Routine("HTMLEditorCreate"), e);
    }
}

void MessageEditorFrame::HTMLEditorCanGetDOM()
{
    if (!m_editorCreated)
        return;
    LogLine("HTMLEditorCanGetDOM", QStringLiteral("Start"), true);
    auto ready = [this] { return HTMLEditor->IsReady(); };
    try {
        // What was kept for the document is the program's doing, not the user's.
        const HtmlEditorBase::QuietChanges quiet(*HTMLEditor);
        if (m_hasPendingSource && ready()) {
            const QString text = m_pendingHTMLSource;
            m_hasPendingSource = false;
            m_pendingHTMLSource.clear();
            LogLine("HTMLEditorCanGetDOM", QStringLiteral("SetPendingText: ") + text, true);
            HTMLEditor->WriteDocumentSource(text);
        }
        if (m_hasPendingBodyText && ready()) {
            const QString text = std::exchange(m_pendingBodyText, QString());
            m_hasPendingBodyText = false;
            LogLine("HTMLEditorCanGetDOM", QStringLiteral("SetPendingBodyText: ") + text, true);
            HTMLEditor->SetBodyText(text);
        }
        if (m_pendingWordCheck && ready())
            RunWordCheck();
        if (m_pendingCaretPos >= 0 && ready()) {
            const int position = m_pendingCaretPos;
            m_pendingCaretPos = -1;
            SetCursorPos(position);
        }
        if (!m_pendingBasePath.isEmpty() && ready())
            SetHTMLBasePath(m_pendingBasePath);
        if (m_pendingCharSet != QLatin1String("-") && ready())
            SetCharSet(m_pendingCharSet);
        if (m_pendingStartMarker && ready()) {
            m_pendingStartMarker = false;
            PlaceStartMarkerNow();
        }
        if (m_pendingDefaultFont && ready()) {
            m_pendingDefaultFont = false;
            // The font of text the message gives none: the default font of
            // the settings, else the desktop's normal font and size. The editor shows that
            // text in it, and the message says so when it leaves the editor
            // (GetMessageBody), so that it reads as it was written.
            if (!m_readOnly) {
                const ReplyFont font = ReplyDefaultFont();
                HTMLEditor->SetDefaultFont(font.family, font.points);
            }
        }
        // A load or write moves the caret without a display change: the
        // toolbar shows the new document's font.
        DocumentArrived();
        if (m_pendingLiveOptions && ready()) {
            m_pendingLiveOptions = false;
            const LiveSettings &o = Options();
            SetAutoCorrect(!m_readOnly && o.UseLiveAutoCorrect);
            SetLiveSpelling(!m_readOnly && o.UseLiveSpellChecking);
        }
    } catch (const std::exception &e) {
        LogError(Routine("HTMLEditorCanGetDOM"), e);
    }
}

void MessageEditorFrame::HTMLEditorChange(const char *routine, bool edited)
{
    if (!m_editorCreated)
        return;
    Modified = true;
    LogLine(routine, QStringLiteral("Set Modified = True"));
    // An edit in the document (the program's own are quiet) stands; a load's
    // change is taken back by the display change that follows it.
    if (edited)
        m_resetModifiedPending = false;
    // The live marks follow the text once the typing pauses.
    if (m_liveSpelling && m_htmlMode && m_liveTag != 12345)
        StartLiveTimer(0, 750);
}

void MessageEditorFrame::HTMLEditorDisplayChanged()
{
    if (!m_editorCreated)
        return;
    m_updatingToolbar = true;
    if (m_resetModifiedPending) {
        m_resetModifiedPending = false;
        Modified = false;
        LogLine("HTMLEditorDisplayChanged", QStringLiteral("FDoResetModified = True so Set Modified = False"));
    }
    ReflectEditorState();
    m_updatingToolbar = false;
    if (ResponseComposerHost *host = Services().respondHostRegister->Showing())
        host->UpdateEditCommands();
    else
        UpdateEditCommands();
}

void MessageEditorFrame::DocumentArrived()
{
    if (!m_editorCreated || !HTMLEditor->IsReady())
        return;
    // A loaded or written document has no selection, and without one the
    // engine reports no font: the caret starts at the top, and the toolbar
    // shows the font there.
    if (m_pendingCaretPos < 0 && HTMLEditor->GetEditorState().fontName.isEmpty()) {
        HTMLEditor->SetSelStart(0);
        HTMLEditor->SetSelLength(0);
    }
    ReflectEditorState();
    // The marks of the document before are gone: the new one gets its own.
    if (m_liveSpelling && m_htmlMode && m_liveTag != 12345)
        StartLiveTimer(0, 750);
}

void MessageEditorFrame::ReflectEditorState()
{
    const bool updating = m_updatingToolbar;
    m_updatingToolbar = true;
    const HtmlEditorState s = HTMLEditor->GetEditorState();
    if (s.valid) {
        tbiBold->setChecked(s.State("bold"));
        tbiItalics->setChecked(s.State("italic"));
        tbiUnderline->setChecked(s.State("underline"));
        tbiBullets->setChecked(s.State("insertUnorderedList"));
        tbiNumber->setChecked(s.State("insertOrderedList"));
        // The size the text is drawn in; one the list lacks (the desktop's
        // normal size, a size of the message's own) joins it in order.
        const int points = int(RoundHalfEven(s.fontPoints));
        if (points > 0) {
            int at = 0;
            while (at < cmbFontSize->count() && cmbFontSize->itemText(at).toInt() < points)
                ++at;
            if (at == cmbFontSize->count() || cmbFontSize->itemText(at).toInt() != points)
                cmbFontSize->insertItem(at, QString::number(points));
            cmbFontSize->setCurrentIndex(at);
        }
        if (!s.fontName.isEmpty())
            cmbFontName->SetFontName(InstalledFontOf(s.fontName, cmbFontName));
        const int colour = EngineColorToColor(s.foreColor);
        if (colour != clNone)
            cmbFontColour->SetColorValue(colour);
        switch (HTMLEditor->GetAlignment()) {
        case 2: tbiAlignCenter->setChecked(true); break;
        case 3: tbiAlignRight->setChecked(true); break;
        case 4: tbiAlignFull->setChecked(true); break;
        default: tbiAlignLeft->setChecked(true); break;
        }
    }
    m_updatingToolbar = updating;
}

// ---- getting and setting the body --------------------------------------------------------

QString MessageEditorFrame::GetMessageBody(bool raiseWhenBusy)
{
    const QString body = GetDocumentBody(raiseWhenBusy);
    if (!m_htmlMode || body.isEmpty())
        return body;
    return WithDefaultFontRule(body, HTMLEditor->DefaultFontFamily(), HTMLEditor->DefaultFontPoints());
}

QString MessageEditorFrame::GetDocumentBody(bool raiseWhenBusy)
{
    QString body;
    if (!m_htmlMode) {
        body = TextEditor->toPlainText();
        LogLine("GetMessageBody", QStringLiteral("Text Source: ") + body, true);
        return body;
    }
    if (m_hasPendingBodyText) {
        // The document has yet to take the text the body is to hold.
        body = EditorBusyText;
    } else if (m_hasPendingSource) {
        body = m_pendingHTMLSource;
        LogLine("GetMessageBody", QStringLiteral("Pending HTML Source: ") + body, true);
    } else {
        body = m_editorCreated ? HTMLEditor->GetSource() : EditorBusyText;
        LogLine("GetMessageBody", QStringLiteral("HTML Source: ") + body, true);
    }
    if (!Options().AddDoctypeToHTMLSource && !IsBusy(body))
        body = StripBeforeHtmlTag(body);
    if (IsBusy(body) || body == EditorErrorText) {
        if (raiseWhenBusy)
            throw EVandorError(LoadingDocumentText);
        return QString();
    }
    return body;
}

QString MessageEditorFrame::GetPlainTextBody()
{
    if (!m_htmlMode)
        return TextEditor->toPlainText();
    if (!m_customPlainTextBody.isEmpty())
        return m_customPlainTextBody;
    if (m_hasPendingBodyText)
        return m_pendingBodyText;
    return DocumentPlainText();
}

// What the HTML says, laid out for a plain-text reader: the text/plain part
// beside the HTML of a sent message, and the text a switch to plain text
// leaves in the plain editor.
QString MessageEditorFrame::DocumentPlainText()
{
    const QString source =
        m_hasPendingSource ? m_pendingHTMLSource : (IsHTMLEditorReady() ? HTMLEditor->GetSource() : EditorBusyText);
    return IsBusy(source) || source == EditorErrorText ? QString() : HtmlMessagePlainText(source);
}

QString MessageEditorFrame::GetEditorSource()
{
    const QString text =
        m_htmlMode ? (IsHTMLEditorReady() ? HTMLEditor->GetSource() : EditorBusyText) : TextEditor->toPlainText();
    return IsBusy(text) ? QString() : text;
}

bool MessageEditorFrame::HasBody()
{
    if (!m_htmlMode)
        return !TextEditor->toPlainText().isEmpty();
    if (m_hasPendingBodyText)
        return true;
    if (IsHTMLEditorReady()) {
        const QString text = HTMLEditor->GetBodyText();
        return !IsBusy(text) && !text.isEmpty();
    }
    return m_hasPendingSource;
}

void MessageEditorFrame::SetUseCustomPlainTextBody(bool use)
{
    if (use) {
        if (m_customPlainTextBody.isEmpty())
            m_customPlainTextBody = QStringLiteral(" ");
    } else {
        m_customPlainTextBody.clear();
    }
}

void MessageEditorFrame::SetHTMLBody(const QString &text)
{
    Hourglass hourglass = ShowHourglass();
    SetHTMLMode(true);
    // The whole document: a text still waiting for it goes.
    m_hasPendingBodyText = false;
    m_pendingBodyText.clear();
    if (IsHTMLEditorReady()) {
        LogLine("SetHTMLBody", QStringLiteral("HTML: ") + text);
        HTMLEditor->WriteDocumentSource(text);
    } else {
        m_hasPendingSource = true;
        m_pendingHTMLSource = text;
    }
}

void MessageEditorFrame::SetPlainTextBody(const QString &text)
{
    SetHTMLMode(false);
    TextEditor->setPlainText(text);
}

void MessageEditorFrame::SetModified(bool value)
{
    Modified = value;
    LogLine("SetModified", QStringLiteral("Value =") + BooleanToString(value));
}

void MessageEditorFrame::ResetModified()
{
    Modified = false;
    LogLine("ResetModified", QStringLiteral("Set Modified = False"));
    m_resetModifiedPending = true;
    LogLine("ResetModified", QStringLiteral("FDoResetModified = True"));
}

// ---- base path and character set ----------------------------------------------------------

void MessageEditorFrame::SetHTMLBasePath(const QString &path)
{
    m_pendingBasePath = path;
    if (!IsHTMLEditorReady())
        return;
    m_pendingBasePath.clear();
    try {
        const HtmlEditorBase::QuietChanges quiet(*HTMLEditor);
        if (!path.isEmpty())
            HTMLEditor->SetBaseURL(AddTrailingBackslash(path));
    } catch (const std::exception &e) {
        LogError(Routine("SetHTMLBasePath"), e);
    }
}

QString MessageEditorFrame::GetHTMLBasePath()
{
    if (!m_pendingBasePath.isEmpty())
        return m_pendingBasePath;
    if (!IsHTMLEditorReady())
        return QString();
    QString base = HTMLEditor->GetBaseURL();
    if (base.isEmpty() || IsBusy(base)) {
        const QString current = HTMLEditor->GetCurrentURL();
        base = current.isEmpty() ? QString() : AddTrailingBackslash(QFileInfo(current).absolutePath());
    }
    return UrlToFilePath(base, false);
}

void MessageEditorFrame::SetCharSet(const QString &name)
{
    m_charSetOverride = name;
    m_pendingCharSet = name;
    if (!IsHTMLEditorReady())
        return;
    m_pendingCharSet = QStringLiteral("-");
    Options().OverrideCharSet = name;
    HTMLEditor->SetCharset(name.isEmpty() ? QStringLiteral("unicode") : name);
}

// ---- caret and start marker ------------------------------------------------------------------

void MessageEditorFrame::SetCursorPos(int position)
{
    if (!m_htmlMode) {
        QTextCursor c = TextEditor->textCursor();
        c.setPosition(qBound(0, position, TextEditor->document()->characterCount() - 1));
        TextEditor->setTextCursor(c);
    } else if (IsHTMLEditorReady()) {
        HTMLEditor->SetSelStart(position);
        HTMLEditor->SetSelLength(0);
    } else {
        m_pendingCaretPos = position;
    }
}

void MessageEditorFrame::PlaceCursorAtStartMarker()
{
    if (m_htmlMode && !IsHTMLEditorReady()) {
        m_pendingStartMarker = true;
        return;
    }
    PlaceStartMarkerNow();
}

void MessageEditorFrame::PlaceStartMarkerNow()
{
    // The caret marker a merge or a conversion left, else a start marker
    // written as it is.
    const auto find = [](const QString &text, int &length) {
        for (const QString &marker : {CaretMarker, StartMarker}) {
            const int at = int(text.indexOf(marker));
            if (at >= 0) {
                length = int(marker.size());
                return at;
            }
        }
        return -1;
    };
    int length = 0;
    if (m_htmlMode) {
        // Taking the marker out is no change of the user's.
        const HtmlEditorBase::QuietChanges quiet(*HTMLEditor);
        QString text;
        HTMLEditor->GetTextByCharacter(text);
        const int at = find(text, length);
        if (at >= 0) {
            HTMLEditor->SetSelStart(at);
            HTMLEditor->SetSelLength(length);
            // Deleting keeps an emptied paragraph for the caret.
            HTMLEditor->Delete();
            // The live marks follow the text that moved.
            if (m_liveSpelling && m_liveTag != 12345)
                StartLiveTimer(0, 750);
        } else {
            HTMLEditor->SetSelStart(0);
            HTMLEditor->SetSelLength(0);
        }
        return;
    }
    const int at = find(TextEditor->toPlainText(), length);
    QTextCursor c = TextEditor->textCursor();
    if (at >= 0) {
        c.setPosition(at);
        c.setPosition(at + length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else {
        c.setPosition(0);
    }
    TextEditor->setTextCursor(c);
}

void MessageEditorFrame::FocusEditor()
{
    if (m_htmlMode)
        HTMLEditor->setFocus();
    else
        TextEditor->setFocus();
}

// ---- editing commands ----------------------------------------------------------------------

void MessageEditorFrame::Undo()
{
    if (m_htmlMode)
        HTMLEditor->Undo();
    else
        TextEditor->undo();
}

void MessageEditorFrame::Redo()
{
    if (m_htmlMode)
        HTMLEditor->Redo();
    else
        TextEditor->redo();
}

void MessageEditorFrame::CutToClipboard()
{
    if (m_htmlMode)
        HTMLEditor->Cut();
    else
        TextEditor->cut();
}

void MessageEditorFrame::CopyToClipboard()
{
    if (m_htmlMode)
        HTMLEditor->Copy();
    else
        TextEditor->copy();
}

bool MessageEditorFrame::HasSelection()
{
    if (m_htmlMode)
        return IsHTMLEditorReady() && !HTMLEditor->GetSelectedText().isEmpty();
    return TextEditor->textCursor().hasSelection();
}

QString MessageEditorFrame::GetSelectedText()
{
    if (m_htmlMode)
        return IsHTMLEditorReady() ? HTMLEditor->GetSelectedText() : QString();
    return TextEditor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void MessageEditorFrame::SetSelectedText(const QString &text)
{
    LogLine("SetSelectedText", text);
    if (m_htmlMode)
        HTMLEditor->SetSelectedText(text);
    else
        TextEditor->textCursor().insertText(text);
}

bool MessageEditorFrame::Paste(bool allowOrdinaryPaste)
{
    {
        Hourglass hourglass = ShowHourglass();
        const QString text = GetClipboardText();
        if (LooksLikePastedHtmlBody(text)) {
            const ModalResult answer =
                Services().prompter->Message(PastedHtmlQuestion, MsgKind::Confirmation, mbYesNoCancel);
            if (answer == mrYes) {
                SetHTMLBody(text);
                RegisterEmbeddedImages(text, true);
                return true;
            }
            if (answer == mrCancel)
                return true;
        }
    }
    if (PasteImage(true))
        return true;
    QByteArray block;
    ReadClipboardBlock(RegisterClipboardFormat(QStringLiteral("Quick Text Format")), block);
    if (!block.isEmpty()) {
        bool ok = false;
        const int index = QString::fromUtf8(block).trimmed().toInt(&ok);
        if (ok && index >= 0)
            InsertQuickText(index);
        return true;
    }
    if (!allowOrdinaryPaste)
        return false;
    OrdinaryPaste();
    return true;
}

bool MessageEditorFrame::PasteImage(bool doIt)
{
    if (!m_htmlMode)
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    if (!doIt)
        return true;
    try {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull())
            return false;
        const QString fileName = GetTempFileNameFor(QStringLiteral("image.jpg"));
        if (fileName.isEmpty() || !image.save(fileName, "JPG", 90))
            return false;
        InsertImage(fileName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void MessageEditorFrame::OrdinaryPaste()
{
    QByteArray block;
    ReadClipboardBlock(RegisterClipboardFormat(QStringLiteral("Quick Text Format")), block);
    if (!block.isEmpty()) {
        bool ok = false;
        const int index = QString::fromUtf8(block).trimmed().toInt(&ok);
        if (ok && index >= 0) {
            InsertQuickText(index);
            return;
        }
    }
    if (m_htmlMode) {
        const QString clipboardHtml = GetClipboardHtml();
        QString fragment;
        if (RewriteWordImageMarkup(clipboardHtml, fragment)) {
            HTMLEditor->PasteHTML(fragment);
            RegisterEmbeddedImages(fragment, false);
        } else {
            HTMLEditor->Paste();
            RegisterEmbeddedImages(clipboardHtml, false);
        }
        m_pendingWordCheck = true;
        RunWordCheck();
        return;
    }
    PasteTextIntoEditor();
}

void MessageEditorFrame::PasteTextIntoEditor()
{
    const QString text = GetClipboardText();
    if (!text.isEmpty())
        TextEditor->textCursor().insertText(text);
}

void MessageEditorFrame::InsertFieldText(const QString &text)
{
    try {
        SetClipboardText(text);
        if (m_htmlMode)
            HTMLEditor->Paste();
        else
            PasteTextIntoEditor();
    } catch (const std::exception &e) {
        LogError(Routine("InsertFieldText"), e);
    }
}

void MessageEditorFrame::EditDefaultFieldValues()
{
    QStringList fields;
    GetPersonalizationFieldsUsedInMessage(fields, GetEditorSource(), false);
    ::EditDefaultFieldValues(fields, this);
}

void MessageEditorFrame::InsertConditionalText()
{
    const QString text = ExecuteConditionalTextDialog({}, this);
    if (!text.isEmpty())
        InsertFieldText(text);
}

void MessageEditorFrame::InsertQuickText(int index)
{
    QuickTextMessage plain, html;
    QStringList files;
    LoadQuickTextMessages(index, plain, html, &files, true);
    if (m_onPersonalize)
        m_onPersonalize(this, plain.Body, files, html.Body);
    Modified = true;
    // A quick text whose text is only in the other format switches the
    // message to that format; one without any text (a file quick text) leaves
    // the format as the user has it.
    const bool plainText = plain.BodyType == 2 && !plain.Body.isEmpty();
    const bool htmlText = html.BodyType == 2 && !html.Body.isEmpty();
    if (m_htmlMode && html.BodyType == 0 && plainText)
        _SetHTMLMode(false, true, true, false);
    else if (!m_htmlMode && plain.BodyType == 0 && htmlText)
        _SetHTMLMode(true, true, true, false);
    // The text goes in where a user expects it: a block on lines of its own,
    // a few words a space apart from the words beside them.
    if (m_htmlMode && html.BodyType == 2) {
        HTMLEditor->InsertHtmlSnippet(html.Body);
        RegisterEmbeddedImages(html.Body, false);
    } else if (m_htmlMode && html.BodyType == 1 && plain.BodyType == 2) {
        HTMLEditor->InsertTextSnippet(plain.Body);
    } else if (!m_htmlMode && plain.BodyType == 2) {
        InsertPlainSnippet(plain.Body);
    }
    Attachments->AddFiles(files);
    Modified = true;
    LogLine("InsertQuickText", QStringLiteral("Set Modified (Safe) = True"));
}

void MessageEditorFrame::InsertPlainSnippet(const QString &text)
{
    QTextCursor cursor = TextEditor->textCursor();
    QTextDocument *document = TextEditor->document();
    const bool afterBlock = !cursor.hasSelection() && cursor.position() == m_plainBlockEnd.position &&
                            document->revision() == m_plainBlockEnd.revision;
    m_plainBlockEnd = {};
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextBlock line = cursor.block();
    const int at = cursor.position() - line.position();
    const QTextBlock next = line.next();
    const PlainSnippetInsertion insertion = PlainSnippet(
        text, line.text().left(at), line.text().mid(at), next.isValid() && next.text().trimmed().isEmpty(), afterBlock);
    // The caret stays at the end of the snippet, before a line break that
    // keeps it apart from the rest of the line.
    cursor.insertText(insertion.Text.left(insertion.CaretAt));
    const int end = cursor.position();
    cursor.insertText(insertion.Text.mid(insertion.CaretAt));
    cursor.endEditBlock();
    cursor.setPosition(end);
    if (insertion.CaretOnNextLine)
        cursor.movePosition(QTextCursor::NextBlock);
    TextEditor->setTextCursor(cursor);
    if (insertion.Block)
        m_plainBlockEnd = {cursor.position(), document->revision()};
}

void MessageEditorFrame::InsertImage(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    if (QStringList *images = EmbeddedImageList()) {
        if (ImageNameClashes(*images, fileName) &&
            Services().prompter->Message(QString(ImageClashQuestion).replace(QLatin1String("%s"),
                                                                             ExtractFileName(fileName)),
                                         MsgKind::Confirmation, mbYesNo) != mrYes)
            return;
        images->append(fileName);
    }
    HTMLEditor->PasteHTML(MakeImageElement(fileName));
    UpdateAttachmentStatus(GetEditorSource());
}

bool MessageEditorFrame::ChooseImages(QStringList &files)
{
    if (!dlgOpenPic->Execute())
        return false;
    files = dlgOpenPic->Files.isEmpty() ? QStringList{dlgOpenPic->FileName} : dlgOpenPic->Files;
    files.removeAll(QString());
    if (files.isEmpty())
        return false;
    Options().DefaultImageFolder = AddTrailingBackslash(QFileInfo(files.first()).absolutePath());
    dlgOpenPic->InitialDir = Options().DefaultImageFolder;
    return true;
}

void MessageEditorFrame::InsertImageFromDialog()
{
    QStringList files;
    if (!ChooseImages(files))
        return;
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0) {
            HTMLEditor->SetSelStart(HTMLEditor->GetSelStart() + 1);
            HTMLEditor->SetSelLength(0);
        }
        InsertImage(files.at(i));
    }
}

void MessageEditorFrame::InsertLink()
{
    QString url, target;
    if (HTMLEditor->GetLink(url, target) && !url.isEmpty()) {
        HTMLEditor->ShowHyperlinkDialog();
        return;
    }
    InsertLinkDialog dlg(this);
    if (!HTMLEditor->GetSelectedText().isEmpty() || HTMLEditor->IsImageSelected() || HTMLEditor->IsInTable() ||
        HTMLEditor->IsInTableCell() || HTMLEditor->IsTableSelected())
        dlg.SetSelectionMode();
    if (dlg.exec() != mrOK)
        return;
    if (dlg.edtLinkText->isEnabled())
        HTMLEditor->PasteHTML(dlg.MakeLink());
    else
        HTMLEditor->CreateLink(dlg.GetLinkTarget(), QString());
}

// ---- stationery and files -----------------------------------------------------------------

void MessageEditorFrame::LoadFileSuspendingLiveSpelling(const QString &fileName)
{
    const bool live = m_liveSpelling;
    if (live)
        SetLiveSpelling(false);
    HTMLEditor->LoadFromFile(fileName);
    if (live)
        StartLiveTimer(12345, 1500);
}

bool MessageEditorFrame::SetStationery(const QString &fileName, bool interactive)
{
    try {
        int kind = 0;
        QString kept;
        if (m_htmlMode) {
            HTMLEditor->SelectFirstImage();
            if (HTMLEditor->IsImageSelected()) {
                const QString source = HTMLEditor->GetSelectedElementSource();
                const QString folder = Options().edtStationeryFolder;
                if (source.contains(QLatin1String("ridImg")) ||
                    (!folder.isEmpty() && source.toUpper().contains(folder.toUpper())))
                    HTMLEditor->Delete();
            }
            HTMLEditor->SelectAll();
            const QString selection = HTMLEditor->GetSelectionSource();
            if (!HTMLEditor->GetSelectedText().trimmed().isEmpty() || selection.contains(QLatin1String("<img"))) {
                kept = selection;
                kind = 2;
            }
        } else {
            if (fileName.isEmpty())
                return true;
            if (interactive &&
                Services().prompter->Message(StationeryFormatQuestion, MsgKind::Confirmation, mbYesNo) != mrYes)
                return false;
            kept = TextEditor->toPlainText();
            if (!kept.isEmpty())
                kind = 1;
        }
        if (!fileName.isEmpty()) {
            if (!QFileInfo(fileName).isFile())
                throw EFileError(QStringLiteral("Stationery file not found: ") + fileName);
            LoadFileSuspendingLiveSpelling(fileName);
        } else {
            HTMLEditor->NewDocument();
        }
        if (!m_htmlMode)
            _SetHTMLMode(true, false, false, true);
        if (kind == 1) {
            HTMLEditor->PasteHTML(TextToHtml(kept, false, QString(), 0));
            TextEditor->clear();
        } else if (kind == 2) {
            HTMLEditor->PasteHTML(kept);
        }
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("SetStationery"), e);
        if (interactive)
            Services().prompter->Message(StationeryError, MsgKind::Error, mbOK);
        return false;
    }
}

void MessageEditorFrame::ApplyDefaultStationery()
{
    if (m_editorCreated)
        ApplyDefaultStationeryNow();
    else
        m_defaultStationeryPending = true;
}

void MessageEditorFrame::ApplyDefaultStationeryNow()
{
    try {
        const QString file = Options().GetDefaultStationeryFile();
        if (file.isEmpty())
            return;
        if (ResponseComposerHost *host = Services().respondHostRegister->Showing())
            host->LoadHTMLFromFile(file);
        LoadFileSuspendingLiveSpelling(file);
        RegisterEmbeddedImages(LoadFileToString(file), false);
        m_stationeryApplied = true;
        m_pendingDefaultFont = false;
        SetCursorPos(9999);
    } catch (const std::exception &e) {
        LogError(Routine("ApplyDefaultStationery"), e);
    }
}

void MessageEditorFrame::LoadHTMLFile(const QString &fileName, bool registerImages)
{
    const QString text = LoadFileToString(fileName);
    SetHTMLMode(true);
    m_hasPendingBodyText = false;
    m_pendingBodyText.clear();
    LoadFileSuspendingLiveSpelling(fileName);
    if (registerImages)
        RegisterEmbeddedImages(text, true);
    m_pendingWordCheck = true;
    RunWordCheck();
}

bool MessageEditorFrame::SavePlainTextToFile(const QString &fileName)
{
    const QString text = m_htmlMode ? GetPlainTextBody() : TextEditor->toPlainText();
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    if (!SaveStringToFile(fileName, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) {
        Services().prompter->Message(QStringLiteral("Error saving file to ") + fileName + QLatin1Char('.'),
                                     MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

void MessageEditorFrame::RunWordCheck()
{
    if (!m_pendingWordCheck || !IsHTMLEditorReady())
        return;
    m_pendingWordCheck = false;
    if (Options().StripWordLineBreaks && IsWordGeneratedHtml(HTMLEditor->GetRawSource()))
        _FixWordLineBreakTags();
}

void MessageEditorFrame::_FixWordLineBreakTags()
{
    if (!IsHTMLEditorReady())
        return;
    HTMLEditor->RemoveUnknownElements();
    Modified = true;
    LogLine("_FixWordLineBreakTags", QStringLiteral("Set Modified = True"));
}

void MessageEditorFrame::EditHTMLSource()
{
    if (!m_htmlMode)
        return;
    // The document's own source: the default font's rule is added only when
    // the message leaves the editor, never kept in the document.
    QString body = GetDocumentBody(true);
    const QString basePath = GetHTMLBasePath();
    if (ExecuteEditTextDialog(QStringLiteral("Edit HTML Source"), QStringLiteral("Edit the HTML Source of your message:"),
                              body, this))
        SetHTMLBody(body);
    SetHTMLBasePath(basePath);
    RegisterEmbeddedImages(body, false);
}

// ---- printing ---------------------------------------------------------------------------------

void MessageEditorFrame::PrintMessage(QPrinter *printer)
{
    QPrinter defaultPrinter;
    QPrinter &target = printer ? *printer : defaultPrinter;
    const bool print = PrintDialogExec ? PrintDialogExec(target)
                                       : QPrintDialog(&target, this).exec() == QDialog::Accepted;
    if (!print)
        return;
    Hourglass hourglass = ShowHourglass();
    bool ok = true;
    try {
        if (m_htmlMode && target.outputFormat() == QPrinter::PdfFormat && !target.outputFileName().isEmpty()) {
            // A PDF file gets the engine's own PDF, which keeps the text as text.
            ok = PrintHtmlToPdf(target.outputFileName(), target.pageLayout());
        } else if (m_htmlMode) {
            ok = HTMLEditor->Print(QStringLiteral(" "), QStringLiteral(" "), QByteArrayLiteral(" "), false, &target);
        } else {
            QTextDocument document;
            document.setDefaultFont(TextEditor->font());
            document.setPlainText(TextEditor->toPlainText());
            document.print(&target);
        }
    } catch (const std::exception &e) {
        LogError(Routine("PrintMessage"), e);
        ok = false;
    }
    if (!ok)
        Services().prompter->Message(PrintError, MsgKind::Error, mbOK);
}

bool MessageEditorFrame::PrintHtmlToPdf(const QString &fileName, const QPageLayout &layout)
{
    return IsHTMLEditorReady() && HTMLEditor->PrintToPdf(fileName, layout);
}

// ---- commands and menus -----------------------------------------------------------------------

void MessageEditorFrame::UpdateEditCommands()
{
    const bool html = m_htmlMode;
    const bool ready = IsHTMLEditorReady();
    const bool selection = HasSelection();
    const HtmlEditorState s = html && ready ? HTMLEditor->GetEditorState() : HtmlEditorState();
    auto set = [](QAction *a, bool enabled) {
        if (a)
            a->setEnabled(enabled);
    };
    set(m_hostCut, selection && (!html || HTMLEditor->CanCut()));
    set(m_hostCopy, selection && (!html || HTMLEditor->CanCopy()));
    set(m_hostPaste, !html || HTMLEditor->CanPaste() || PasteImage(false));
    set(m_hostUndo, html ? HTMLEditor->CanUndo() : TextEditor->document()->isUndoAvailable());
    if (m_hostRedo) {
        m_hostRedo->setVisible(html);
        m_hostRedo->setEnabled(html && HTMLEditor->CanRedo());
    }
    set(m_hostInsertImage, html && HTMLEditor->CanInsertImage());
    set(m_hostInsertLink, html && HTMLEditor->CanInsertLink());
    cmbFontName->setEnabled(html && HTMLEditor->CanSetFontName());
    cmbFontSize->setEnabled(html && HTMLEditor->CanSetFontSize());
    cmbFontColour->setEnabled(html && HTMLEditor->CanSetFontColor());
    tbiBold->setEnabled(html && HTMLEditor->CanBold(true));
    tbiItalics->setEnabled(html && HTMLEditor->CanItalic(true));
    tbiUnderline->setEnabled(html && HTMLEditor->CanUnderline(true));
    tbiAlignLeft->setEnabled(html && HTMLEditor->CanAlignLeft());
    tbiAlignCenter->setEnabled(html && HTMLEditor->CanAlignCenter());
    tbiAlignRight->setEnabled(html && HTMLEditor->CanAlignRight());
    tbiAlignFull->setEnabled(html && HTMLEditor->CanJustifyFull());
    tbiBullets->setEnabled(html && HTMLEditor->CanInsertUnorderedList());
    tbiNumber->setEnabled(html && HTMLEditor->CanInsertOrderedList());
    tbiIndent->setEnabled(html && HTMLEditor->CanIndent());
    tbiUnIndent->setEnabled(html && HTMLEditor->CanOutdent());
    tbibackground->setEnabled(html);
    tbiLine->setEnabled(html && HTMLEditor->CanInsertHorizontalLine());
    Q_UNUSED(s)
}

void MessageEditorFrame::UpdateContextMenu()
{
    const bool selection = HasSelection();
    pukUndo2->setEnabled(!m_readOnly);
    pukPaste->setEnabled(!m_readOnly);
    pukCut->setEnabled(!m_readOnly && selection);
    pukCopy->setEnabled(selection);
    const bool hostItems = bool(m_saveAsQuickText);
    tbiSaveAsResponse->setVisible(hostItems);
    tbiSaveAsQuickText->setVisible(hostItems);
    tbiSaveAsAutoText->setVisible(hostItems);
    tbiSaveAsProduct->setVisible(hostItems && Options().GuessProductsEnabled());
    tbiSaveAsResponse->setText(selection ? QStringLiteral("Save as Response...") : QStringLiteral("New Response..."));
    tbiSaveAsQuickText->setText(selection ? QStringLiteral("Save as Quick Text...")
                                          : QStringLiteral("New Quick Text..."));
    tbiSaveAsAutoText->setEnabled(selection);
}

void MessageEditorFrame::UpdateBackgroundMenu()
{
    const bool image = !HTMLEditor->GetBackgroundImage().isEmpty();
    tbibackgroundImage->setChecked(image);
    tbibackgroundColor->setChecked(!image && HTMLEditor->GetBackgroundColor() != clNone);
}

void MessageEditorFrame::SetBackgroundColour()
{
    static const char *const custom[] = {"808080", "C0C0C0", "FFFFFF", "800000", "FF0000", "800080", "FF00FF",
                                         "000080", "0000FF", "008080", "00FFFF", "008000", "00FF00", "808000",
                                         "FFFF00"};
    int i = 1;
    for (const char *c : custom)
        QColorDialog::setCustomColor(i++, QColor(QLatin1Char('#') + QString::fromLatin1(c)));
    const QColor colour = QColorDialog::getColor(Qt::white, this);
    if (!colour.isValid())
        return;
    HTMLEditor->SetBackgroundImage(QString());
    HTMLEditor->SetBackgroundColor(colour.red() + colour.green() * 256 + colour.blue() * 65536);
}

void MessageEditorFrame::SetBackgroundTexture()
{
    ImageOpenDialog dialog;
    dialog.Title = dlgOpenPic->Title;
    dialog.Filter = dlgOpenPic->Filter;
    dialog.InitialDir = dlgOpenPic->InitialDir;
    if (!dialog.Execute() || dialog.FileName.isEmpty())
        return;
    HTMLEditor->SetBackgroundImage(dialog.FileName);
    Options().DefaultImageFolder = AddTrailingBackslash(QFileInfo(dialog.FileName).absolutePath());
    if (QStringList *images = EmbeddedImageList())
        images->append(GetFullPath(dialog.FileName));
    UpdateAttachmentStatus(GetEditorSource());
}

// ---- image registration ----------------------------------------------------------------------

void MessageEditorFrame::RegisterEmbeddedImages(const QString &html, bool updateBasePath)
{
    QStringList *images = EmbeddedImageList();
    if (!images)
        return;
    const Routine routine("CheckSourceForEmbeddedImages");
    const QString oldBase = GetHTMLBasePath();
    Log(routine, QStringLiteral("Start, Source: ") + html);
    Log(routine, QStringLiteral("HTMLBasePath: ") + oldBase);
    QString base = oldBase;
    const ImageBrowser browser = [this](const QString &folder, const QString &name, QString &chosen) {
        ImageOpenDialog dialog;
        dialog.Title = dlgOpenPic->Title;
        dialog.Filter = dlgOpenPic->Filter;
        dialog.InitialDir = folder;
        dialog.FileName = name;
        if (!dialog.Execute())
            return false;
        chosen = dialog.FileName;
        return true;
    };
    ListImageSources(html, base, *images, browser, Options().MissingEmbeddedImageWarning, false);
    if (updateBasePath && base != AddTrailingBackslash(oldBase))
        SetHTMLBasePath(base);
    UpdateAttachmentStatus(html);
    Log(routine, QStringLiteral("End"));
}

void MessageEditorFrame::UpdateAttachmentStatus(const QString &text)
{
    if (ResponseComposerHost *host = Services().respondHostRegister->Showing())
        host->UpdateAttachmentStatusText(text);
}

// ---- keys ------------------------------------------------------------------------------------

void MessageEditorFrame::HTMLEditorKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    // The host forms' shortcuts work in the editor too, when no host took them.
    if (HandleShortcutKey(key, shift, m_subjectEdit)) {
        key = 0;
        return;
    }
    if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && IsWordDelimiterKey(key) && !m_readOnly)
        CheckWordJustTyped();
    if ((ctrl && key == Qt::Key_V) || (mods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        key = 0;
        OrdinaryPaste();
    } else if (mods == Qt::NoModifier && key == Qt::Key_Tab) {
        key = 0;
        HTMLEditor->SetSelectedText(QStringLiteral("    "));
    } else if (ctrl && key == Qt::Key_E) {
        key = 0;
        HTMLEditor->SetAlignment(2);
    } else if (ctrl && key == Qt::Key_K) {
        key = 0;
        InsertLink();
    } else if (ctrl && key == Qt::Key_L) {
        key = 0;
        HTMLEditor->SetAlignment(1);
    } else if (ctrl && key == Qt::Key_T) {
        key = 0;
        HTMLEditor->Indent();
    } else if (ctrl && (key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight)) {
        const int size = HTMLEditor->GetFontSize();
        const int next = qBound(1, (size > 0 ? size : 3) + (key == Qt::Key_BracketLeft ? -1 : 1), 7);
        key = 0;
        HTMLEditor->SetFontSize(next);
    } else if (ctrlShift && key == Qt::Key_L) {
        key = 0;
        HTMLEditor->InsertUnorderedList();
    } else if (ctrlShift && key == Qt::Key_T) {
        key = 0;
        HTMLEditor->Outdent();
    }
}

void MessageEditorFrame::FitAttachmentPane()
{
    // The splitter moves to just above the list.
    if (Attachments->isHidden())
        return;
    const QList<int> sizes = splAttach->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int h = Attachments->maximumHeight();
    if (total > h && sizes.value(1) != h)
        splAttach->setSizes({total - h, h});
}

bool MessageEditorFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Attachments && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, &MessageEditorFrame::FitAttachmentPane);
    if (watched == TextEditor && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods =
            ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if ((mods == Qt::ControlModifier && ke->key() == Qt::Key_V) ||
            (mods == Qt::ShiftModifier && ke->key() == Qt::Key_Insert)) {
            if (!m_readOnly)
                OrdinaryPaste();
            return true;
        }
        if (mods == Qt::ControlModifier && ke->key() == Qt::Key_A) {
            TextEditor->selectAll();
            return true;
        }
        if (HandleShortcutKey(ke->key(), ke->modifiers(), m_subjectEdit))
            return true;
        if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && IsWordDelimiterKey(ke->key()) && !m_readOnly)
            CheckWordJustTyped();
    }
    return QFrame::eventFilter(watched, event);
}

namespace {
enum class EditorShortcut { None, CheckSpelling, ToggleFormat, Print, EditSource, Charset };

EditorShortcut EditorShortcutOf(int key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier && key == Qt::Key_F7)
        return EditorShortcut::CheckSpelling;
    if (mods == Qt::ControlModifier && key == Qt::Key_H)
        return EditorShortcut::ToggleFormat;
    if (mods == Qt::ControlModifier && key == Qt::Key_P)
        return EditorShortcut::Print;
    if (mods == (Qt::ShiftModifier | Qt::AltModifier) && key == Qt::Key_E)
        return EditorShortcut::EditSource;
    if (mods == (Qt::ControlModifier | Qt::AltModifier) && key == Qt::Key_L)
        return EditorShortcut::Charset;
    return EditorShortcut::None;
}
} // namespace

bool MessageEditorFrame::IsShortcutKey(int key, Qt::KeyboardModifiers shift) const
{
    const EditorShortcut command = EditorShortcutOf(key, shift);
    return command != EditorShortcut::None && (command != EditorShortcut::ToggleFormat || !cmbFormat->isHidden());
}

bool MessageEditorFrame::HandleShortcutKey(int key, Qt::KeyboardModifiers shift, QLineEdit *subjectEdit)
{
    if (!IsShortcutKey(key, shift))
        return false;
    switch (EditorShortcutOf(key, shift)) {
    case EditorShortcut::CheckSpelling: CheckSpelling(subjectEdit, 0, true); break;
    case EditorShortcut::ToggleFormat: _SetHTMLMode(!m_htmlMode, true, false, true); break;
    case EditorShortcut::Print: PrintMessage(); break;
    case EditorShortcut::EditSource: EditHTMLSource(); break;
    case EditorShortcut::Charset: {
        const QString charset = HTMLEditor->GetDefaultCharset();
        if (Services().prompter->Message(CharsetQuestion + charset, MsgKind::Confirmation, mbYesNo) == mrYes)
            SetCharSet(charset);
        else
            SetCharSet(QString());
        break;
    }
    case EditorShortcut::None: return false;
    }
    return true;
}

// ---- spelling -----------------------------------------------------------------------------------

void MessageEditorFrame::SetSubjectEdit(QLineEdit *edit) { m_subjectEdit = edit; }

WordCheckHandler MessageEditorFrame::WordCheckEvent()
{
    return [this](const QString &word, int &checkType, QString &replacement) {
        // "Ignore" in the live-spelling menu holds for this editor.
        if (checkType == wcDenied && m_ignoredWords.contains(word)) {
            checkType = wcAccepted;
            return;
        }
        if (OnWordCheck)
            OnWordCheck(this, word, checkType, replacement);
    };
}

// ---- the live-spelling menu ---------------------------------------------------------------

bool MessageEditorFrame::ShowSpellingMenuAt(const QPoint &pos)
{
    if (!m_liveSpelling || m_readOnly)
        return false;
    int start = -1, end = -1;
    QString text;
    if (m_htmlMode) {
        if (!IsHTMLEditorReady() || !HTMLEditor->SpellingMarkAt(pos, start, end))
            return false;
        text = HtmlText();
    } else {
        const int at = TextEditor->cursorForPosition(pos).position();
        for (const auto &m : m_textTarget.Marks())
            if (at >= m.first && at <= m.second) {
                start = m.first;
                end = m.second;
                break;
            }
        if (start < 0)
            return false;
        text = TextEditor->toPlainText();
    }
    if (end > text.size() || start >= end)
        return false;
    BuildSpellingMenu(text, start, end);
    popSpelling->popup(m_htmlMode ? HTMLEditor->mapToGlobal(pos) : TextEditor->viewport()->mapToGlobal(pos));
    return true;
}

void MessageEditorFrame::BuildSpellingMenu(const QString &text, int start, int end)
{
    popSpelling->clear();
    // The submenus of the word before are the menu's children: gone with it.
    qDeleteAll(popSpelling->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    const QString word = text.mid(start, end - start);
    SpellChecker &checker = EditorSpellChecker();
    auto named = [](QAction *a, const char *name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // A word the dictionary knows was marked as repeated or for its capitals.
    const bool known = checker.IsCorrect(word);
    int blanks = start;
    while (blanks > 0 && (text.at(blanks - 1) == QLatin1Char(' ') || text.at(blanks - 1) == QLatin1Char('\t')))
        --blanks;
    if (known && blanks < start && blanks > 0 && text.mid(0, blanks).endsWith(word, Qt::CaseInsensitive)) {
        QAction *del = named(popSpelling->addAction(QStringLiteral("Delete Repeated Word")), "pukSpellDeleteRepeated");
        connect(del, &QAction::triggered, this, [this, blanks, end] { ReplaceSpellingRange(blanks, end, QString()); });
        return;
    }
    QStringList suggestions;
    if (known && word.size() >= 3)
        suggestions << word.left(1) + word.mid(1).toLower();
    else
        suggestions = checker.Suggestions(word);
    const QString corrected = EditorAutoCorrectList().Correction(word);
    if (!corrected.isEmpty()) {
        suggestions.removeAll(corrected);
        suggestions.prepend(corrected);
    }
    suggestions = suggestions.mid(0, 8);
    if (suggestions.isEmpty())
        named(popSpelling->addAction(QStringLiteral("(no suggestions)")), "pukSpellNoSuggestions")->setEnabled(false);
    for (const QString &suggestion : std::as_const(suggestions)) {
        QAction *a = named(popSpelling->addAction(suggestion), "pukSpellSuggestion");
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        connect(a, &QAction::triggered, this, [this, start, end, suggestion] { ReplaceSpellingRange(start, end, suggestion); });
    }
    popSpelling->addSeparator();
    QAction *ignore = named(popSpelling->addAction(QStringLiteral("Ignore")), "pukSpellIgnore");
    connect(ignore, &QAction::triggered, this, [this, word] {
        m_ignoredWords.insert(word);
        LiveMarkNow();
    });
    QAction *ignoreAll = named(popSpelling->addAction(QStringLiteral("Ignore All")), "pukSpellIgnoreAll");
    connect(ignoreAll, &QAction::triggered, this, [this, word] {
        EditorSpellChecker().IgnoreAll(word);
        LiveMarkNow();
    });
    QAction *add = named(popSpelling->addAction(QStringLiteral("Add")), "pukSpellAdd");
    add->setEnabled(!known);
    connect(add, &QAction::triggered, this, [this, word] {
        if (!EditorSpellChecker().AddToUserDictionary(word))
            Services().prompter->Message(QStringLiteral("The word could not be added to your dictionary."),
                                         MsgKind::Error, mbOK);
        LiveMarkNow();
    });
    QMenu *autoCorrect = popSpelling->addMenu(QStringLiteral("AutoCorrect"));
    autoCorrect->setObjectName(QStringLiteral("pukSpellAutoCorrect"));
    QMenu *changeAll = popSpelling->addMenu(QStringLiteral("Change All"));
    changeAll->setObjectName(QStringLiteral("pukSpellChangeAll"));
    autoCorrect->setEnabled(!suggestions.isEmpty());
    changeAll->setEnabled(!suggestions.isEmpty());
    for (const QString &suggestion : std::as_const(suggestions)) {
        connect(autoCorrect->addAction(suggestion), &QAction::triggered, this, [this, start, end, word, suggestion] {
            EditorAutoCorrectList().Add(word, suggestion);
            ReplaceSpellingRange(start, end, suggestion);
        });
        connect(changeAll->addAction(suggestion), &QAction::triggered, this,
                [this, word, suggestion] { ChangeAllWords(word, suggestion); });
    }
    popSpelling->addSeparator();
    QAction *dialog = named(popSpelling->addAction(QStringLiteral("Spelling...")), "pukSpellDialog");
    connect(dialog, &QAction::triggered, this, [this] { CheckSpelling(nullptr, 0, true); });
}

void MessageEditorFrame::ReplaceSpellingRange(int start, int end, const QString &text)
{
    if (m_htmlMode) {
        if (!IsHTMLEditorReady())
            return;
        HTMLEditor->SetSelection(start, end);
        HTMLEditor->ReplaceSelection(text);
    } else {
        m_textTarget.SetSelection(start, end);
        m_textTarget.ReplaceSelection(text);
    }
    Modified = true;
    LiveMarkNow();
}

void MessageEditorFrame::ChangeAllWords(const QString &word, const QString &text)
{
    SpellEditTarget &target = m_htmlMode ? static_cast<SpellEditTarget &>(*HTMLEditor)
                                         : static_cast<SpellEditTarget &>(m_textTarget);
    if (m_htmlMode && !IsHTMLEditorReady())
        return;
    // From the last word back, so that the positions of the earlier ones hold.
    for (int i = target.WordCount() - 1; i >= 0; --i) {
        if (target.Word(i) != word)
            continue;
        const int start = target.WordStart(i);
        target.SetSelection(start, start + int(word.size()));
        target.ReplaceSelection(text);
    }
    Modified = true;
    LiveMarkNow();
}

QString MessageEditorFrame::HtmlText()
{
    QString text;
    HTMLEditor->GetTextByCharacter(text);
    return text;
}

bool MessageEditorFrame::CheckSpelling(QLineEdit *subjectEdit, int endLine, bool showEndMessage)
{
    LogLine("CheckSpelling", QStringLiteral("Start"), true);
    SpellingDialogAsk asker(this);
    SpellCheckRun run(
        EditorSpellChecker(), [&asker](const QString &word, const QStringList &suggestions) { return asker(word, suggestions); },
        WordCheckEvent(), &EditorAutoCorrectList(), SpellCheckerOptions());
    // A word ignored throughout or added to the dictionary loses its live
    // marks at once, wherever it stands.
    run.SetOnWordAccepted([this](const QString &) { LiveMarkNow(); });
    bool finished = true;
    if (subjectEdit) {
        TextSpellTarget subject;
        subject.Text = [subjectEdit] { return subjectEdit->text(); };
        subject.GetSel = [subjectEdit](int &start, int &end) {
            start = subjectEdit->hasSelectedText() ? subjectEdit->selectionStart() : subjectEdit->cursorPosition();
            end = subjectEdit->hasSelectedText() ? subjectEdit->selectionEnd() : start;
        };
        subject.SetSel = [subjectEdit](int start, int end) { subjectEdit->setSelection(start, end - start); };
        subject.Replace = [subjectEdit](const QString &text) { subjectEdit->insert(text); };
        finished = run.Check(subject, subject.Text);
    }
    if (finished) {
        if (m_htmlMode) {
            if (IsHTMLEditorReady()) {
                const int caret = HTMLEditor->GetSelStart();
                // Only the lines above the end line are checked.
                const int end = endLine >= 1 ? HTMLEditor->LineStartPosition(endLine) : -1;
                finished = run.Check(*HTMLEditor, [this] { return HtmlText(); }, end);
                if (caret >= 0)
                    SetCursorPos(caret);
            }
        } else {
            const QTextCursor caret = TextEditor->textCursor();
            finished = run.Check(m_textTarget, m_textTarget.Text);
            QTextCursor back(TextEditor->document());
            back.setPosition(qMin(caret.position(), TextEditor->document()->characterCount() - 1));
            TextEditor->setTextCursor(back);
        }
    }
    // The marks show the decisions before the run is reported complete.
    LiveMarkNow();
    if (finished && showEndMessage)
        Services().prompter->Message(SpellingCompleteText, MsgKind::Information, mbOK);
    LogLine("CheckSpelling", QStringLiteral("End"), true);
    return finished;
}

void MessageEditorFrame::StartLiveTimer(int tag, int milliseconds)
{
    tmrLiveCheck->stop();
    m_liveTag = tag;
    tmrLiveCheck->start(milliseconds);
}

void MessageEditorFrame::SetLiveSpelling(bool on)
{
    tmrLiveCheck->stop();
    m_liveTag = 0;
    if (m_readOnly)
        on = false;
    if (!on || !m_htmlMode || IsHTMLEditorReady()) {
        m_liveSpelling = on;
        if (on)
            LiveMarkNow();
    } else {
        // The HTML editor is still loading: switched on when it is done.
        StartLiveTimer(12345, 1500);
    }
    UpdateLiveControl();
}

void MessageEditorFrame::SetAutoCorrect(bool on)
{
    m_autoCorrect = on && !m_readOnly;
    UpdateLiveControl();
}

void MessageEditorFrame::LiveCheckTimer()
{
    tmrLiveCheck->stop();
    if (m_liveTag == 12345) {
        if (m_htmlMode && !IsHTMLEditorReady()) {
            tmrLiveCheck->start(1500);
            return;
        }
        m_liveTag = 0;
        if (!m_readOnly)
            m_liveSpelling = true;
        UpdateLiveControl();
        LiveMarkNow();
        return;
    }
    LiveMarkNow();
}

void MessageEditorFrame::LiveMarkNow()
{
    if (!m_liveSpelling)
        return;
    if (m_htmlMode) {
        if (!IsHTMLEditorReady())
            return;
        // The words as the document has them now (a written document leaves
        // the words of the one before in the cache).
        HTMLEditor->ClearWordCache();
        m_liveMarkCount = MarkMisspelledWords(*HTMLEditor, HtmlText(), EditorSpellChecker(), WordCheckEvent(),
                                              SpellCheckerOptions());
    } else {
        m_liveMarkCount = MarkMisspelledWords(m_textTarget, TextEditor->toPlainText(), EditorSpellChecker(),
                                              WordCheckEvent(), SpellCheckerOptions());
    }
}

void MessageEditorFrame::UpdateLiveControl()
{
    QWidget *visible = m_htmlMode ? static_cast<QWidget *>(HTMLEditor) : static_cast<QWidget *>(TextEditor);
    if (visible != m_liveControl) {
        // The marks stay with the editor they were made for: the other one
        // shows none.
        if (m_liveControl == HTMLEditor)
            HTMLEditor->ClearSpellingMarks();
        else if (m_liveControl == TextEditor)
            m_textTarget.ClearSpellingMarks();
        m_liveControl = visible;
        m_liveMarkCount = 0;
        if (m_liveSpelling)
            StartLiveTimer(0, 0);
    }
    if (!m_liveSpelling) {
        HTMLEditor->ClearSpellingMarks();
        m_textTarget.ClearSpellingMarks();
        m_liveMarkCount = 0;
    }
}

bool MessageEditorFrame::CheckWordJustTyped()
{
    if (!(m_liveSpelling || m_autoCorrect))
        return false;
    int start = 0;
    QString word;
    int caret = 0;
    QString text;
    if (m_htmlMode) {
        if (!IsHTMLEditorReady())
            return false;
        // The word as the document has it once it took every key typed
        // before this one.
        HTMLEditor->WaitForTypedKeys(500);
        if (HTMLEditor->GetSelLength() > 0)
            return false;
        caret = HTMLEditor->GetSelStart();
        text = HtmlText();
    } else {
        if (TextEditor->textCursor().hasSelection())
            return false;
        caret = TextEditor->textCursor().position();
        text = TextEditor->toPlainText();
    }
    if (!WordEndingAt(text, caret, start, word))
        return false;
    // Live correction puts the auto-correct list's text in place of a
    // misspelling; otherwise the word-check event may replace the word.
    QString replacement = m_autoCorrect ? EditorAutoCorrectList().Correction(word) : QString();
    if (replacement.isEmpty()) {
        if (!OnWordCheck)
            return false;
        int type = wcJustTyped;
        OnWordCheck(this, word, type, replacement);
        if (type != wcCorrected)
            return false;
    }
    if (replacement.isEmpty() || replacement == word)
        return false;
    if (m_htmlMode) {
        HTMLEditor->SetSelection(start, caret);
        HTMLEditor->ReplaceSelection(replacement);
    } else {
        m_textTarget.SetSelection(start, caret);
        m_textTarget.ReplaceSelection(replacement);
    }
    return true;
}
