#pragma once
// Services of the main window that need no window: folders and program
// files, address checks and the country guess.
#include "shared/MailRecords.h"
#include <QString>


// The program's name as its windows and messages show it.
extern const QString AppTitle; // "Vandor Relay"
// The help page shown without a topic.
extern const QString WelcomePage;

// Shows a help page (one of HelpTopics) in the help window; without a topic
// the welcome page. A page missing from the help folder is reported.
void ShowHelpTopic(const QString &Topic);
// Opens a web address in the desktop's web browser; a browser that does not
// start, or that ends in failure, is reported.
void OpenWebSite(const QString &Address);

// ---- Folders ------------------------------------------------------------------

// The folder of the debug log: the per-user data folder (ends with "/").
QString GetDebugLogFolder();
// The folder of the local help pages (ends with "/"): the resources' "help"
// folder when it is there, else the built-in pages copied into the per-user
// data folder's "Help" folder.
QString GetHelpFolder();
// The example files of a new database (ends with "/"): the per-user data
// folder's "Example" folder, refreshed from the resources' "Example" folder
// when it is there, else from the built-in copy. The program's own folder may
// not be writable, and the examples write listings beside their record files.
QString GetExampleFolder();
// The per-user folder GetExampleFolder fills, named without filling it.
QString ExampleCopyFolder();
// Reads a read-only list file delivered with the program: from the resources
// folder when it is there, else the built-in copy. False when neither exists.
bool ReadProgramFile(const QString &fileName, QString &text);

// ---- Address checks -------------------------------------------------------------

// Address-check error codes of the main window; 0..10 come from the mail
// services' syntax check.
enum { EmailErrorExceptionText = 101, EmailErrorNoAddress = 107 };

// FullCheck runs the mail services' syntax check; without it the address only
// needs an "@" after its first character. CheckExceptions refuses an address
// that contains one of the Options' exception texts (case-sensitive).
bool ValidEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions, int &ErrorCode);
bool IsValidEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions);
// Also accepts a whole-domain entry: leading "*"s are read as "OK".
bool CheckWildcardEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions);
bool CheckEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions, int &ErrorCode);
// The program-wide default sender.
void GetDefaultSenderAddress(SmtpAddress &Address);

// The country of an address's top-level domain from TLDList.ddt; empty when
// unknown.
QString GuessCountry(const QString &EmailAddress);
