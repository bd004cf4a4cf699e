#pragma once
// What a sending run tells its host, kept for the test to read: the send
// log, the last errors and the error boxes. Nobody cancels.

#include "maildelivery/DeliveryRun.h"

#include <QStringList>

struct RecordedSendHost {
    QStringList sendLog;
    QStringList lastErrors;
    QStringList errorBoxes;
    DeliverySendHost host;

    RecordedSendHost()
    {
        host.AddToSendLog = [this](const QString &t) { sendLog << t; };
        host.SetLastError = [this](const QString &t) { lastErrors << t; };
        host.ShowSendError = [this](const QString &t) { errorBoxes << t; };
        host.ShowError = [this](const QString &t) { errorBoxes << t; };
        host.Cancelled = [] { return false; };
    }
    // The host's functions refer to this object.
    RecordedSendHost(const RecordedSendHost &) = delete;
    RecordedSendHost &operator=(const RecordedSendHost &) = delete;
};
