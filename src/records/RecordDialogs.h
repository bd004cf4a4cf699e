#pragma once
// The windows that the contact, profile and product routines open: the
// contact record dialog, the profile wizard and the product wizard. They
// live above these routines; the program's services hold them
// (Services().recordDialogs).

#include "shared/MailRecords.h"

#include <QString>

class RecordDialogs {
public:
    virtual ~RecordDialogs() = default;
    // The contact record dialog, shown modally: for a new contact prefilled
    // from Address, otherwise on the current record of the Contacts table.
    // True when the user closed it with OK.
    virtual bool RunContactRecordDialog(bool IsNew, const SmtpAddress &Address) = 0;
    // The profile wizard, shown modally. Index above 0: the wizard is loaded
    // from the current record of the Profiles table (which is that profile)
    // and raises "Unable to load the selected Profile item" when it cannot be.
    // True when the user finished it with OK; the saved profile is then the
    // current record.
    virtual bool RunProfileWizard(int Index, bool IsNew) = 0;
    // The product wizard, shown modally; PresetName goes into its name box for
    // a new product. Index above 0: loaded from the current record of the
    // Products table (which is that product); raises "Unable to load the
    // selected Product item" when it cannot be. True on OK; the saved product
    // is then the current record.
    virtual bool RunProductWizard(int Index, bool IsNew, const QString &PresetName) = 0;
};
