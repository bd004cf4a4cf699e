#include "platform/TlsTrust.h"

#include <QSslConfiguration>

namespace TlsTrust {

const QList<QSslCertificate> &SystemCaCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

} // namespace TlsTrust
