#pragma once
// Syntax check of one e-mail address, the text of its error codes, and the
// automatic repair of common typing mistakes.

#include "settings/SubsystemServices.h"
#include <QString>
#include <QStringList>

// Error codes of the syntax check.
enum EmailAddressError : int {
    eaeUnknown = 0,
    eaeNoAtSymbol = 1,
    eaeTooSmall = 2,
    eaeUserTooLong = 3,
    eaeDomainTooLong = 4,
    eaeInvalidChar = 5,
    eaeNoUserName = 6,
    eaeNoDomain = 7,
    eaeNoTLD = 8,
    eaeInvalidTLD = 9,
    eaeTooManyAt = 10,
};

constexpr int MaxEmailUserLength = 64;
constexpr int MaxEmailDomainLength = 72;

// True for a valid address; otherwise Code and, for codes 5 and 10, the
// 1-based Position of the fault in the whole address (0 otherwise). An
// unexpected failure gives code -1.
bool CheckEmailAddressSyntax(const QString &Address, int &Code, int &Position);
QString GetEmailAddressErrorText(int Code);
// The text of an error code of the program's address checks: the syntax
// codes above, 101 (the address holds an exception text of the Options) and
// 107 (no address). Needs no window.
QString GetEmailErrorCode(int Code);
// The candidate corrections of an address, in the order they were found.
QStringList GenerateAddressCorrections(const QString &Address);
// True when the address is valid or was replaced by its first valid correction.
bool AutoCorrectEmailAddress(QString &Address);

// The address check and the sending module as the main window reaches them
// (ProgramServices::mailServices).
class AddressCheckServices : public MailServices {
public:
    bool CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position) override;
    QString GetEmailAddressErrorText(int errorCode) override;
    // The IMAP account, the Maildir and sendmail need no classes registered
    // with the system: the check only notes in the debug log that it ran.
    void CheckMailRoads() override;
    bool MailSendModuleExists() const override;
    void CreateMailSendModule() override;
};
