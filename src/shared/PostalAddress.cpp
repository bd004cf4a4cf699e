#include "shared/PostalAddress.h"

void ClearVdrAddress(PostalAddress &Rec) { Rec = PostalAddress(); }

PostalAddress MakeVdrAddress(const QString &FirstName, const QString &LastName, const QString &Company,
                           const QString &Address, const QString &Country, const QString &Phone,
                           const QString &Mobile, const QString &Fax)
{
    PostalAddress r;
    r.FirstName = FirstName;
    r.LastName = LastName;
    r.Company = Company;
    r.Address = Address;
    r.Country = Country;
    r.Phone = Phone;
    r.Mobile = Mobile;
    r.Fax = Fax;
    return r;
}
