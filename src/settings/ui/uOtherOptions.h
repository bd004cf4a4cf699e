#pragma once
// The smaller option dialogs: responding options, the reply-header snippet
// editor and the address list.

#include "shared/ui/KDialog.h"
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TExFontComboBox;
class TsitBitBtn;

class TdlgRespondingOptions : public TKDialog {
    Q_OBJECT
public:
    explicit TdlgRespondingOptions(QWidget *parent = nullptr);
    // The stored value of each animation entry.
    static const int AnimationSpeeds[6];

    QCheckBox *chkExpandAllQTFolders, *chkHighlightQTItemsWithKeywords, *chkAutomaticQTFiltering,
        *chkAutomaticallyShowOriginalMessage, *chkShowFromField, *chkShowBccField, *chkCheckSpellingBeforeSending,
        *chkAddSalutationAndSignature, *chkUnformattedTextSetFont;
    QComboBox *cmbDockedPanelsAnimationSpeed, *cmbFontSize;
    TExFontComboBox *cmbFontName;
    QLabel *lblFontName, *lblFontSize;
    TsitBitBtn *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;

private:
    void UpdateFontControls();
};

// The snippet editor: a plain text and, when "custom HTML" is on, an HTML
// text. On OK the lists take the texts (the HTML list emptied without the
// custom version); true on OK.
class TdlgSnippetEdit : public TKDialog {
    Q_OBJECT
public:
    explicit TdlgSnippetEdit(QWidget *parent = nullptr);
    QLabel *lblHeading;
    QPlainTextEdit *memPlain, *memHTML;
    QCheckBox *chkCustomHTML;
    TsitBitBtn *btnOK, *btnCancel;
};
bool ShowSnippetEditDialog(const QString &caption, const QString &heading, const QString &customHtmlCaption,
                           QStringList &htmlLines, QStringList &plainLines, QWidget *parent = nullptr);

// "Specify E-mail Addresses...": one address a line; true on OK with the
// accepted lines.
class TdlgAskEmailList : public TKDialog {
    Q_OBJECT
public:
    explicit TdlgAskEmailList(QWidget *parent = nullptr);
    QLabel *lblMessage;
    QPlainTextEdit *memEmailList;
    TsitBitBtn *btnClearAll, *btnOK, *btnCancel;
    // The accepted addresses joined by ",".
    QString ResultText;

protected:
    bool FormCloseQuery(int result) override;
};
bool RunAddressListDialog(const QString &prompt, QStringList &lines, QWidget *parent = nullptr);

bool RunRespondingOptions(QWidget *parent = nullptr);
