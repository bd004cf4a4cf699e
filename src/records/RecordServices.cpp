/*
 * Connects the data module's record services to the free record routines through one host object.
 * Installing registers that object, and uninstalling removes it again. Calls that name a data
 * module are forwarded only when it is the program's own; the cache resets carry no module and are
 * forwarded unconditionally.
 */
#include "records/RecordServices.h"

#include "data/DataModule.h"
#include "fields/FieldSources.h"
#include "records/RecordDialogs.h"
#include "records/Contacts.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "records/Statistics.h"
#include "settings/LiveSettings.h"
#include "settings/ShellInterfaces.h"

namespace {

// The data module's record services. Calls for a data module other than the
// program's one are left to the defaults.
class RecordsHost : public RecordServicesHost {
public:
    bool UpdateStatisticsRecord(DataModule &dm, int Type, int IDForType, int Replied, bool Add, int Deleted, int Archived,
                                int Forwarded, TDateTime Day) override
    {
        if (&dm != dmQV)
            return RecordServicesHost::UpdateStatisticsRecord(dm, Type, IDForType, Replied, Add, Deleted, Archived,
                                                              Forwarded, Day);
        // The routine takes the counts in another order than this method and Add last. All counts
        // are plain ints, so a swapped pair would still compile and be stored in the wrong column.
        return ::UpdateStatisticsRecord(Type, IDForType, Replied, Forwarded, Archived, Deleted, Day, Add);
    }
    bool LocateContactByIndex(DataModule &dm, int Index, bool RetryUnfiltered) override
    {
        if (&dm != dmQV)
            return RecordServicesHost::LocateContactByIndex(dm, Index, RetryUnfiltered);
        return ::LocateContactByIndex(Index, RetryUnfiltered);
    }
    void ResetProductCache() override { ::ResetProductCache(); }
    void ResetProfileCache() override { ::ResetProfileCache(); }
};

RecordsHost g_host;

} // namespace

void InstallRecordRoutines()
{
    RecordServicesHost::setInstance(&g_host);

}

void UninstallRecordRoutines()
{
    // Clears the registration only while it is still this host, so a host set by someone else
    // stays in place.
    if (&RecordServicesHost::instance() == &g_host)
        RecordServicesHost::setInstance(nullptr);
}
