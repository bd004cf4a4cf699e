#define VR_GMIME_LIBRARY_ITSELF
#include "platform/GMimeLibrary.h"
#include "platform/SystemLibrary.h"

namespace {

struct Opened {
    GMimeLibrary routines;
    // Why the library cannot be used; empty when it can.
    QString error;
};

Opened Open()
{
    Opened o;
    // The GObject routines are found through GMime, which is linked with GObject.
    static SystemLibrary library(QStringLiteral("gmime-3.0"), 0);
#define VR_GMIME_FIND(name) library.Find(#name, o.routines.name##_);
    VR_GMIME_ROUTINES(VR_GMIME_FIND)
#undef VR_GMIME_FIND
    o.error = library.Error();
    if (o.error.isEmpty())
        o.routines.g_mime_init_(); // reference-counted by the library
    return o;
}

} // namespace

const GMimeLibrary &GMime()
{
    static const Opened opened = Open();
    if (!opened.error.isEmpty())
        SystemLibrary::RaiseNotLoaded(QStringLiteral("Mail messages"), QStringLiteral("libgmime"), opened.error);
    return opened.routines;
}
