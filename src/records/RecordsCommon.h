#pragma once
// Small helpers shared by the contact, profile, product and statistics
// routines: the data module, error texts and the debug log.

#include "data/QVdata.h"
#include "data/uCreateTables.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"

#include <QString>
#include <exception>

namespace records {

// The program's data module; raises when there is none.
inline TdmQV &DM()
{
    if (!dmQV)
        throw EDatabaseError(QStringLiteral("The database is not available"), DbErrorNotOpen);
    return *dmQV;
}

// The message of any exception.
inline QString ErrorText(const std::exception &e)
{
    if (auto *v = dynamic_cast<const EVandorError *>(&e))
        return v->message();
    return QString::fromUtf8(e.what());
}

inline void Log(const QString &text, const QString &routine)
{
    AppServices::instance().AddToDebugLog(text, routine);
}

// Cancels a pending edit or insert, ignoring any failure.
inline void CancelQuietly(Table *table)
{
    try {
        if (table && table->Active())
            table->Cancel();
    } catch (const std::exception &) {
    }
}

inline const QString CRLF2 = QStringLiteral("\r\n\r\n");

} // namespace records
