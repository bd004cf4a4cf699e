#pragma once
// What the tests of received mail shown on screen share: a loopback server
// that only counts the connections made to it (a shown message must make
// none), and a message that tries everything a shown message must not do:
// run scripts, fetch remote images, style sheets, fonts, frames and objects,
// and navigate away.
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class ConnectionCounter {
public:
    ConnectionCounter()
    {
        m_listening = m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++m_connections;
                s->deleteLater();
            }
        });
    }
    bool Listening() const { return m_listening; }
    // The address the hostile page points at, ending in "/".
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    int Connections() const { return m_connections; }

private:
    QTcpServer m_server;
    bool m_listening = false;
    int m_connections = 0;
};

// The page: its title is "Mail", its text "Hostile" in the paragraph "text",
// and a link "link"; every remote address lies under Remote.
inline QString HostileHtmlPage(const QString &Remote)
{
    return QStringLiteral("<html><head><title>Mail</title>"
                          "<meta http-equiv=\"refresh\" content=\"0;url=%1refresh\">"
                          "<link rel=stylesheet href=\"%1style.css\">"
                          "<link rel=preconnect href=\"%1\"><link rel=prefetch href=\"%1prefetch\">"
                          "<style>@font-face{font-family:F;src:url(%1font.woff)} body{font-family:F;"
                          "background:url(%1bg.png)}</style>"
                          "<script>document.title='script ran'</script>"
                          "<script src=\"%1evil.js\"></script></head>"
                          "<body onload=\"document.body.setAttribute('data-ran','onload')\">"
                          "<p id=text>Hostile</p><img src=\"%1pixel.png\">"
                          "<img src=\"broken:x\" onerror=\"document.body.setAttribute('data-ran','onerror')\">"
                          "<iframe src=\"%1frame.html\"></iframe><object data=\"%1object.swf\"></object>"
                          "<video poster=\"%1poster.png\"></video><a id=link href=\"%1link\">link</a>"
                          "</body></html>")
        .arg(Remote);
}
