/*
 * Builds address records and empties them: one routine fills a fresh record field by field, the
 * other overwrites a record with a newly constructed one, so no earlier text stays behind.
 */
#include "shared/uVdrUtils.h"

void ClearVdrAddress(TVdrAddress &Rec) { Rec = TVdrAddress(); }

TVdrAddress MakeVdrAddress(const QString &FirstName, const QString &LastName, const QString &Company,
                           const QString &Address, const QString &Country, const QString &Phone,
                           const QString &Mobile, const QString &Fax)
{
    TVdrAddress r;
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
