#pragma once
// The quick-text, history search and attachment viewer panels of the
// respond window, as far as the window uses them: each keeps what the window
// hands it and shows it in a plain list.
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

class QuickTextDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuickTextDockPanel(QWidget *parent = nullptr);
    QLineEdit *edtSearch = nullptr;
    QListWidget *tvQuickText = nullptr;

    QString SearchText() const;
    // The quick texts relevant to this profile, these products and text.
    void RefreshQuickText(int profileIndex, const QStringList &productIndexes, bool panelVisible,
                          const QString &messageText);
    void ReloadQuickTexts();
    void FocusTree();
    // Clears the search text and shows every quick text, relevant or not.
    void ShowAllQuickTexts();

    int LastProfileIndex = -1;
    QStringList LastProductIndexes;
    QString LastMessageText;
    int ReloadCount = 0;
};

class SearchDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchDockPanel(QWidget *parent = nullptr);
    QLineEdit *edtSearch = nullptr;
    QListWidget *lvResults = nullptr;

    // Back to the messages of this contact; searching now only when asked.
    void ResetToContact(const SmtpAddress &address, bool searchNow);
    void RefreshSearch();
    void FocusSearchText();

    SmtpAddress Contact;
    int SearchCount = 0;
};

class AttachmentViewerDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentViewerDockPanel(QWidget *parent = nullptr);
    QListWidget *lvAttachments = nullptr;

    void ClearAttachments();
    // Lists the files; the preview of the current one is loaded only when asked.
    void LoadAttachments(const QStringList &fileNames, bool loadPreview);
    // The panel became visible: the current attachment's preview is loaded.
    void ReloadPreview();
    int Count() const;
    int PreviewLoads = 0;
};
