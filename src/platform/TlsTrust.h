#pragma once
// The certificates a TLS client of this program trusts.
//
// Reading the system's certificate store takes a noticeable fraction of a
// second, so it is read once per run, on first use, and every connection
// after that shares the list.

#include <QList>
#include <QSslCertificate>

namespace TlsTrust {

// The system's CA certificates, read on the first call only.
const QList<QSslCertificate> &SystemCaCertificates();

} // namespace TlsTrust
