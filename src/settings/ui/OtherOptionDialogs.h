#pragma once
// The smaller option dialogs: responding options, the reply-header snippet
// editor and the address list.

#include "shared/ui/DialogBase.h"
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class FontComboBox;
class GlyphButton;

class RespondingOptionsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit RespondingOptionsDialog(QWidget *parent = nullptr);
    // The stored value of each animation entry.
    static const int AnimationSpeeds[6];

    QCheckBox *chkExpandAllQTFolders, *chkHighlightQTItemsWithKeywords, *chkAutomaticQTFiltering,
        *chkAutomaticallyShowOriginalMessage, *chkShowFromField, *chkShowBccField, *chkCheckSpellingBeforeSending,
        *chkAddSalutationAndSignature, *chkUnformattedTextSetFont;
    QComboBox *cmbDockedPanelsAnimationSpeed, *cmbFontSize;
    FontComboBox *cmbFontName;
    QLabel *lblFontName, *lblFontSize;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;

private:
    void UpdateFontControls();
};

// The snippet editor: a plain text and, when "custom HTML" is on, an HTML
// text. On OK the lists take the texts (the HTML list emptied without the
// custom version); true on OK.
class SnippetEditDialog : public DialogBase {
    Q_OBJECT
public:
    explicit SnippetEditDialog(QWidget *parent = nullptr);
    QLabel *lblHeading;
    QPlainTextEdit *memPlain, *memHTML;
    QCheckBox *chkCustomHTML;
    GlyphButton *btnOK, *btnCancel;
};
bool ShowSnippetEditDialog(const QString &caption, const QString &heading, const QString &customHtmlCaption,
                           QStringList &htmlLines, QStringList &plainLines, QWidget *parent = nullptr);

// "Specify E-mail Addresses...": one address a line; true on OK with the
// accepted lines.
class AddressListDialog : public DialogBase {
    Q_OBJECT
public:
    explicit AddressListDialog(QWidget *parent = nullptr);
    QLabel *lblMessage;
    QPlainTextEdit *memEmailList;
    GlyphButton *btnClearAll, *btnPaste, *btnLoadFromFile, *btnOK, *btnCancel;
    // The accepted addresses joined by ",".
    QString ResultText;

protected:
    bool FormCloseQuery(int result) override;

private:
    void btnPasteClick();
    // Appends the valid addresses of a text file, one a line.
    void btnLoadFromFileClick();
};
bool RunAddressListDialog(const QString &prompt, QStringList &lines, QWidget *parent = nullptr);

bool RunRespondingOptions(QWidget *parent = nullptr);

class QLineEdit;
class QListWidget;
class QTextBrowser;

// "Select Stationery": the stationery folder's HTML files and sub-folders, or
// the user's own list, with a preview. The caller reads the selected entry.
class StationeryDialog : public DialogBase {
    Q_OBJECT
public:
    explicit StationeryDialog(QWidget *parent = nullptr);
    ~StationeryDialog() override;

    QString CurrentFolder() const { return m_currentFolder; }
    QStringList OwnStationery() const { return m_own; }
    // The selected entry; empty when none.
    QString Selected() const;
    void FillList();
    void lbxFilesClick();
    void btnAddClick();
    void btnRemoveClick();
    // Opens the maker's stationery page in the web browser.
    void btnGetMoreClick();

    QListWidget *lbxFiles;
    QTextBrowser *wbPreview;
    QCheckBox *chkUseAsDefault;
    GlyphButton *btnOK, *btnCancel, *btnAdd, *btnRemove, *btnGetMore;

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    void Select(const QString &entry);
    QString m_currentFolder;
    QStringList m_own;
    bool m_shown = false;
};
// Runs the picker; true on OK with the chosen entry ("< None >" for none).
bool RunStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault, QWidget *parent = nullptr);

// "Specify Email Address": one address with an optional name.
class AskAddressDialog : public DialogBase {
    Q_OBJECT
public:
    explicit AskAddressDialog(QWidget *parent = nullptr);
    QLabel *lblMessage;
    QLineEdit *edtEmailName, *edtEmailAddress;
    GlyphButton *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;
};
// Shows Prompt with Name and Email filled in; true on OK with the edited texts.
bool RunAskEmailDialog(const QString &prompt, QString &name, QString &email, QWidget *parent = nullptr);

// "Update E-mail Address": the old and the new primary address of a contact.
class ChangeAddressDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ChangeAddressDialog(QWidget *parent = nullptr);
    QLineEdit *edtOldAddress, *edtNewAddress;
    GlyphButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};

