#define VR_GMIME_LIBRARY_ITSELF
#include "platform/GMimeLibrary.h"
#include "platform/Errors.h"

#include <QLibrary>

namespace {

struct Opened {
    GMimeLibrary routines;
    // Why the library cannot be used; empty when it can.
    QString error;
};

Opened Open()
{
    Opened o;
    // Stays loaded for the rest of the run.
    static QLibrary library(QStringLiteral("gmime-3.0"), 0);
    if (!library.load()) {
        o.error = library.errorString();
        return o;
    }
    // The GObject routines are found through GMime, which is linked with GObject.
#define VR_GMIME_RESOLVE(name)                                                                                   \
    o.routines.name##_ = reinterpret_cast<decltype(o.routines.name##_)>(library.resolve(#name));                 \
    if (!o.routines.name##_ && o.error.isEmpty())                                                                \
        o.error = QStringLiteral("%1 has no %2").arg(library.fileName(), QStringLiteral(#name));
    VR_GMIME_ROUTINES(VR_GMIME_RESOLVE)
#undef VR_GMIME_RESOLVE
    if (o.error.isEmpty())
        o.routines.g_mime_init_(); // reference-counted by the library
    return o;
}

} // namespace

const GMimeLibrary &GMime()
{
    static const Opened opened = Open();
    if (!opened.error.isEmpty())
        throw EFileError(QStringLiteral("Mail messages cannot be read or written: the library libgmime could not be "
                                        "loaded (%1)")
                             .arg(opened.error));
    return opened.routines;
}
