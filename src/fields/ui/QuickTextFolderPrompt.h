#pragma once
// "Select Quick Text Folder": the quick-text folders as a tree in which the
// user picks one or makes a new one.
#include "shared/ui/DialogBase.h"

class GlyphButton;
class QLabel;
class QuickTextTreeWidget;
class QuickTextNode;

class QuickTextFolderPrompt : public DialogBase {
    Q_OBJECT
public:
    explicit QuickTextFolderPrompt(QWidget *parent = nullptr);

    // Selects the folder of the path ("Sales\Europe\"); the root for "\" or
    // an empty path; nothing for a path whose folders are not all there.
    void SelectPath(const QString &Path);
    // The selected folder; nullptr when none is selected.
    QuickTextNode *SelectedFolder() const;
    // The selected folder's normalised path ("\" for the root; empty for none).
    QString SelectedPath() const;

    QLabel *lblHeading;
    QuickTextTreeWidget *trvQTFolders;
    GlyphButton *btnNewFolder, *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;
};
