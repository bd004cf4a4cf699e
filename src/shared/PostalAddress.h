#pragma once
#include <QString>

// Postal details of a contact, in the order of the contact table's fields.
struct PostalAddress {
    QString FirstName;
    QString LastName;
    QString Company;
    QString Address;
    QString Country;
    QString Phone;
    QString Mobile;
    QString Fax;
};

// All eight fields empty.
void ClearVdrAddress(PostalAddress &Rec);
PostalAddress MakeVdrAddress(const QString &FirstName, const QString &LastName, const QString &Company,
                           const QString &Address, const QString &Country, const QString &Phone,
                           const QString &Mobile, const QString &Fax);
