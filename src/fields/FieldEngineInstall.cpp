/*
 * Adapts the global PersonalizeTextForProfile function to the IFieldFiller interface;
 * InstallFieldEngine registers the one adapter object and UninstallFieldEngine clears it with a
 * null pointer.
 */
#include "fields/FieldEngineInstall.h"
#include "data/uMessageGlobals.h"
#include "fields/uPersonalize.h"

namespace {
class EngineFieldFiller : public IFieldFiller {
public:
    QString PersonalizeTextForProfile(const QString &Text, bool HTML, const QString &MessageDateText,
                                      const QStringList &To, const QStringList &Cc, const TSmtpAddress &Sender,
                                      const TKMessage &Message, const QStringList &Attachments, int Profile,
                                      int ContactIndex) override
    {
        // The engine delivers its result through its last argument. The leading :: is needed
        // below, as the plain name would find this method instead of the global function.
        QString out;
        ::PersonalizeTextForProfile(Text, HTML, MessageDateText, &To, &Cc, Sender, Message, &Attachments,
                                    QString(), Profile, nullptr, ContactIndex, nullptr, true, false, out);
        return out;
    }
};

// Has static lifetime because its address is handed to setInstance and must outlast the installing
// call.
EngineFieldFiller g_engineFiller;
}

void InstallFieldEngine() { IFieldFiller::setInstance(&g_engineFiller); }

void UninstallFieldEngine() { IFieldFiller::setInstance(nullptr); }
