#pragma once
// Pieces of structured-storage message files for tests and fuzz seeds: texts
// as UTF-16, fixed-properties streams, and the names of the recipient and
// attachment storages. Header-only, so that the fuzz folder's seed maker can
// use it without the test library.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

inline QByteArray Utf16(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// A fixed-properties stream: a header of HeaderSize bytes, then the 16-byte
// entries (property tag, then the value).
inline QByteArray FixedProperties(int HeaderSize, const QList<QPair<quint32, quint64>> &Entries)
{
    QByteArray props(HeaderSize, '\0');
    for (const auto &e : Entries) {
        QByteArray entry(16, '\0');
        qToLittleEndian<quint32>(e.first, entry.data());
        qToLittleEndian<quint64>(e.second, entry.data() + 8);
        props += entry;
    }
    return props;
}

// The storage of recipient n and of attachment n, each ending in "/".
inline QString RecipientStorage(int n)
{
    return QStringLiteral("__recip_version1.0_#%1/").arg(n, 8, 16, QLatin1Char('0'));
}
inline QString AttachmentStorage(int n)
{
    return QStringLiteral("__attach_version1.0_#%1/").arg(n, 8, 16, QLatin1Char('0'));
}
