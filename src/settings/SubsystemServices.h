#pragma once
#include "shared/MailRecords.h"
#include <QString>

// What the settings and the main window need of the subsystems that build on
// them. Each is one of the program's services (ProgramServices), implemented
// by its subsystem and set by the composition root.

// Mail retrieval and sending (ProgramServices::mailServices).
class MailServices {
public:
    virtual ~MailServices() = default;

    // Syntax check of one address: false with an error code 1..10 (2 for an
    // empty text) and the 1-based position of the fault.
    virtual bool CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position) = 0;
    // The text of an address-check error code 0..10; "Invalid error code!"
    // outside that range.
    virtual QString GetEmailAddressErrorText(int errorCode) = 0;
    // Checks that what the mail roads need of the system is in place and
    // offers to repair it.
    virtual void CheckMailRoads() = 0;
    // The sending data module (theSendingModule), created once on demand.
    virtual bool MailSendModuleExists() const = 0;
    virtual void CreateMailSendModule() = 0;
};

// Import and export wizards.
class ImportExportServices {
public:
    virtual ~ImportExportServices() = default;

    // Modal results of the import wizard.
    enum { ImportedResponses = 1001, ImportedQuickTexts = 1002 };

    // What the main window sets before the import wizard shows.
    struct ImportPreset {
        QString sourceFile;         // import from this file
        QString sourceFolder;       // import from the files of this folder
        bool includeSubfolders = false;
        bool startFromSource = false;
        bool fromSetupWizard = false;   // the setup wizard's import of quick texts
        int mainMode = -1;              // the main window's mode: a view of records chooses their kind
    };
    // Shows the import wizard modally and returns its modal result.
    virtual int RunImportWizard(const ImportPreset &preset) = 0;
};

// Contacts and profiles.
class ProfileServices {
public:
    virtual ~ProfileServices() = default;
    // Builds a profile from Sender with the plain signature (no company, web
    // site or HTML signature) and stores it as the default profile.
    virtual void CreateDefaultProfile(const SmtpAddress &sender, const QString &signature) = 0;
};
