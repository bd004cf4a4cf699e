#pragma once
// The base of the response and quick-text wizards: what both keep of the item
// they create or edit and how they handle it. The plain-text page's choice and
// text, the HTML page's choice and its editor (created with its page), the
// attachment list, name, description and shortcut, and the
// profiles and products the item is relevant to; the checks of the relevance
// pages, Finish offered once every page validates, and the question before a
// new item is cancelled. Each wizard builds its own pages and checks the
// others.
#include "shared/ui/WizardDialog.h"

class HtmlEditor;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class Table;

class TextItemWizard : public WizardDialog {
    Q_OBJECT
public:
    // The wizard is ready once its HTML editor holds the item's HTML (or
    // gave up getting ready): until then it shows that it is busy and its
    // step buttons are disabled, so that no click waits in the queue and
    // moves the wizard on later, past a page the user never saw.
    bool IsReady() const { return !StepsHeld(); }
    // Checks a page; with Messages the user is told why it fails.
    virtual bool CheckPage(int Page, bool Messages) = 0;
    // The plain-text page
    QRadioButton *rdbPlainText, *rdbPlainTextDisabled;
    QPlainTextEdit *memPlainText;
    QLabel *lnkPlainPreview, *lnkPlainEdit;
    // The HTML page
    QRadioButton *rdbHTMLUseDefault, *rdbHTML, *rdbHTMLDisabled;
    QWidget *pnlHTMLEditor;
    HtmlEditor *HTMLEditor = nullptr;
    QLabel *lnkHTMLPreview, *lnkHTMLEdit;
    // The attachment page
    QListWidget *lbxFiles;
    GlyphButton *btnAddFiles, *btnAddCustomFile, *btnModifyFile, *btnRemoveFile;
    // The options page
    QLineEdit *edtName;
    QPlainTextEdit *memDescription;
    QKeySequenceEdit *hkyShortcut;
    // The relevance pages
    QRadioButton *rdbAllProfiles, *rdbSpecifyProfiles;
    QListWidget *cbxProfiles;
    QRadioButton *rdbNotProduct, *rdbAnyProduct, *rdbSpecifiedProducts;
    QListWidget *cbxProducts;

protected:
    // What the HTML editor holds: a whole document, or the fragment of its
    // body that the item stores.
    enum class HtmlForm { Document, BodyFragment };
    // A new item cancelled on a page after CancelAfterPage asks
    // CancelQuestion first.
    TextItemWizard(QWidget *parent, HtmlForm form, int cancelAfterPage, const QString &cancelQuestion);

    // The page parts: the HTML editor in its panel, the attachment list and
    // its buttons, and the two relevance pages. The editor (it starts the
    // browser engine) is made with its page, before the window is first
    // shown: the engine draws through OpenGL, and an editor added to a shown
    // window makes Qt make the window anew, which the window manager places
    // elsewhere (the wizard would jump as the user reaches the HTML page).
    QWidget *NewHtmlEditorPanel(QWidget *page);
    void BuildFilesPage(QWidget *page);
    void BuildProfilesPage(QWidget *page, const QString &allCaption, const QString &specifyCaption);
    void BuildProductsPage(QWidget *page, const QString &noneCaption);
    // Either choice of body follows into the body controls and the step.
    void ConnectBodyChoices();

    // The stored parts loaded into the pages.
    void LoadFiles(const QString &stored);
    void LoadRelevance(const QString &profiles, const QString &products);
    // The parts as they are stored.
    QStringList Files() const;
    QString RelevantProfiles() const;
    QString RelevantProducts() const;

    // The relevance pages' checks; Item names the item in the messages
    // ("this response").
    bool CheckProfilesPage(bool Messages, const QString &item);
    bool CheckProductsPage(bool Messages, const QString &item);
    // The options page's name: trimmed (in the box too when Messages),
    // given and valid, and no other item's of the table.
    QString TrimmedName(bool Messages);
    bool CheckNameGiven(bool Messages, const QString &name, const QString &item,
                        bool (*validate)(const QString &Name, bool ShowMessage));
    bool CheckNameFree(bool Messages, const QString &name, Table &items, const QString &column, const QString &kind);
    // The options page's shortcut: none, or one that no other item of the
    // wizard's Kind and no item of the other kind uses.
    enum class ItemKind { Response, QuickText };
    bool CheckShortcutFree(bool Messages, ItemKind kind);

    // The HTML as the item will store it, and set into the editor.
    QString EditorHtml() const;
    void SetEditorHtml(const QString &Html);
    // The plain text as the HTML the item would store.
    virtual QString PlainAsHtml() const = 0;
    // The HTML page takes over what the plain-text page holds.
    virtual void TakePlainTextAsHtml();
    // The HTML page shows: its choices follow the plain-text page's.
    void ArriveOnHtmlPage();
    // The body controls are enabled by the chosen body.
    virtual void UpdateBodyControls();

    // The first page from which the wizard may finish.
    virtual int FirstFinishingPage() const = 0;
    // Goes to the first page and on to the next, as a new item starts.
    void StartOnSecondStep();
    // Shows the plain-text page (Page) holding Text, which the HTML page
    // uses as its default.
    void StartOnPlainText(int Page, const QString &Text);

    bool LeavePage(int page) override;
    bool CanFinishEarly() const override;
    bool FormCloseQuery(int result) override;

    bool m_asNew = false;
    int m_editedIndex = -1;

private:
    void CreateHtmlEditor();
    // Releases the held steps from the event loop, once the editor waits no
    // more and the input queued during its waits has come out.
    void ReleaseSteps();
    void EndHold();
    QString EditorDocument(const QString &Html) const;

    HtmlForm m_htmlForm;
    int m_cancelAfterPage;
    QString m_cancelQuestion;
    bool m_htmlReady = false;
    bool m_releasing = false;
    QString m_lastHtml;   // the HTML last set into the editor (or waiting for it)
};
