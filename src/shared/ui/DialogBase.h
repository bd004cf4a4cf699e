#pragma once
#include "platform/Prompter.h"
#include <QDialog>

class FormPlacement;

// The base of every dialog of the program. Derive from it instead of QDialog:
//
//   class ExampleDialog : public DialogBase {
//   public:
//       explicit ExampleDialog(QWidget *parent = nullptr) : DialogBase(parent)
//       {
//           setObjectName("dlgExample");
//           UsePlacement("Software\\Orvelt\\Vandor Relay\\FormPos", "Example");  // only when it keeps its place
//           ... build the controls; GlyphButton kinds OK/Cancel close it with their result ...
//       }
//   protected:
//       bool FormCloseQuery(int result) override   // OK validates here
//       {
//           if (result == mrOK && edtName->text().isEmpty()) {
//               ShowError("...");
//               return false;                           // stays open
//           }
//           return true;
//       }
//   };
//
//   ExampleDialog dlg(parent);
//   if (dlg.exec() == mrOK) ...
//
// What it does for every dialog:
// - exec() returns the ModalResult the dialog was closed with (mrOK, mrCancel,
//   mrYes ...; accept() is mrOK, reject() mrCancel).
// - Every way of closing (a button's result, done(), accept(), reject(), the
//   window's close button, Esc) runs FormCloseQuery(result) first; false
//   keeps the dialog open. QDialog::done() sends no close event, so this is
//   handled here once, not in each dialog.
// - Releasing Esc clicks the visible cancel button (GlyphButton with Cancel,
//   as kinds Cancel and No set), or closes the dialog with mrCancel.
// - F1 shows the dialog's help as its Help button does: it clicks the
//   dialog's visible, enabled button named "btnHelp", or else triggers its
//   enabled toolbar item named "tbiHelp" (ShowHelp). A dialog without either
//   opens its page itself when it has one (ShowHelpPage); F1 does nothing in
//   a dialog without a page.
// - With UsePlacement(), the window's place and size are restored when it is
//   shown and saved when it closes (or, when it was never closed, when it is
//   destroyed).
// - A dialog without a place of its own opens centred on its parent window
//   (or the screen), at the same place at every opening.
class DialogBase : public QDialog {
    Q_OBJECT
public:
    explicit DialogBase(QWidget *parent = nullptr);
    ~DialogBase() override;

    // Keeps the dialog's placement under the key path and section of the
    // registry store (HKEY_CURRENT_USER). Returns the placement component for
    // further settings (options, version, size limits).
    FormPlacement *UsePlacement(const QString &keyPath, const QString &section);
    FormPlacement *Placement() const { return m_placement; }

    // The result the dialog is closing or was closed with; mrNone while open.
    int ModalResult() const { return m_modalResult; }

    // What F1 does: the dialog's Help button or toolbar item, else its own
    // help page (ShowHelpPage); false when it has none that can be used now.
    bool ShowHelp();

    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    // Asked before the dialog closes with Result; false keeps it open.
    virtual bool FormCloseQuery(int result);
    // F1 in a dialog that has a help page but no Help button or toolbar
    // item: opens the page and returns true. None by default.
    virtual bool ShowHelpPage() { return false; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centres the dialog's own area on its parent window, or on the screen.
    void Centre();

    FormPlacement *m_placement = nullptr;
    int m_modalResult = mrNone;
    bool m_closing = false;
    bool m_escArmed = false;   // an Esc press reached the dialog
};
