#pragma once
// The Options dialog's host in the program: the records, the settings files
// and the set-up wizard of the main window (when there is one), the mail
// account's folders and the insert-field popup.
#include "settings/ui/OptionsDialog.h"

class ProgramOptionsDialogHost : public OptionsDialogHost {
public:
    // Writes the settings files (on OK).
    void SaveEntries() override;
    QString SettingsFolder() const override;
    void SetUISkin(int index) override;
    int GetUISkin() const override;
    void SetCloseToTray(bool value) override;
    // The set-up wizard as a repeat run.
    void SetUpWizard() override;
    bool CheckSSLSupportFiles() override;
    // Tells a change of the mail account that Settings make, and deals with
    // the old account's Inbox records as the user says (MailAccountChange).
    bool ConfirmMailAccountChange(LiveSettings &Settings) override;

    // Profiles and products.
    void GetProfileIndexList(QStringList &list) override;
    QString GetProfileName(int index) override;
    int CreateProfile() override;
    bool EditProfile(int index) override;
    bool DeleteProfile(int index) override;
    void SetProfilePriority(int index, int priority) override;
    // Name, description, sender text, company and the personalised plain
    // signature of a profile; false when there is none.
    bool ProfileDetails(int index, QString &name, QString &description, QString &email, QString &company,
                        QString &signature) override;
    void GetProductList(QStringList &list) override;
    QString GetProductName(int index) override;
    int CreateProduct() override;
    bool EditProduct(int index) override;
    bool DeleteProduct(int index) override;

    // Mail-program folders and addresses.
    bool SelectMailAccountFolder(const QString &prompt, bool allowInbox, QString &folder) override;
    bool EditForwardingRecipients(QString &text) override;
    QString ForwardRecipientsCaption(const QString &text) override;
    bool EditEmailAddressList(const QString &prompt, QStringList &list) override;
    void ShowPendingOptions() override;
    // Inserts a field token into the salutation box (the insert-field popup).
    void ShowInsertFieldPopup(QWidget *under, QComboBox *target) override;
    // The salutation filled for a sample sender with or without a name.
    QString PersonalizeSalutation(const QString &text, bool nameKnown) override;
    // The reply header filled for a sample message.
    QString PersonalizeReplyHeader(const QString &text) override;
    // "Edit..." of the reply header; true on OK.
    bool EditReplyHeader(QStringList &plain, QStringList &html) override;
    void OpenSettingsFolder(const QString &folder) override;
    void ShowHelpTopic(QWidget *owner, const QString &topic) override;
};
