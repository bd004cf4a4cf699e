#include "maildelivery/DeliverySmtpClient.h"
#include "maildelivery/DeliverySocketErrors.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/MimeComposer.h"
#include "platform/MimeMessage.h"
#include "shared/MailRecords.h"
#include "platform/SmtpProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QStringEncoder>
#include <QSysInfo>

const QString PlaceholderRecipient = QStringLiteral("multiple.recipients@placeholder.invalid");

namespace {

const int kMaxLine = SmtpProtocol::kMaxLineLength;

// A header value on one line: CR and LF of user data become blanks.
QString OneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Lines longer than the limit are folded at a blank where there is one, so
// that the header keeps its meaning; otherwise cut, each piece continued.
void AddFolded(QStringList &out, QString line)
{
    while (line.size() > kMaxLine) {
        int cut = line.lastIndexOf(QLatin1Char(' '), kMaxLine - 1);
        if (cut <= 0)
            cut = kMaxLine - 1;
        out << line.left(cut);
        line = line.mid(cut);
        if (!line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t')))
            line.prepend(QLatin1Char(' '));
    }
    out << line;
}

// Data lines never exceed the limit: an overflowing line becomes lines of its own.
void AddDataLine(QStringList &out, const QString &text)
{
    // Most lines have no line break of their own and fit as they are.
    if (text.size() <= kMaxLine && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        out << text;
        return;
    }
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : t.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            out << line;
            continue;
        }
        for (int i = 0; i < line.size(); i += kMaxLine)
            out << line.mid(i, kMaxLine);
    }
}

// The entries of an address list as the run joins them ("a, b"): split at
// commas outside quotes and angle brackets; a piece without an address is
// the start of a name written with a comma ("Doe, John <j@x.test>").
QList<MimeMailbox> AddressListBoxes(const QString &list)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    int angle = 0;
    for (const QChar c : OneLine(list)) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        if (c == QLatin1Char(',') && !quoted && angle == 0) {
            pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces << piece;
    QList<MimeMailbox> boxes;
    QString pending;
    for (const QString &p : std::as_const(pieces)) {
        const QString entry = pending.isEmpty() ? p.trimmed() : pending + QLatin1Char(',') + p;
        if (entry.trimmed().isEmpty())
            continue;
        if (!entry.contains(QLatin1Char('@'))) {
            pending = entry;
            continue;
        }
        pending.clear();
        boxes << MimeMailbox{ExtractNamePart(entry), ExtractBareAddress(entry).trimmed()};
    }
    return boxes;
}

// An address header (From, Reply-To, To, Cc, ...) written as every road
// writes it: names beyond ASCII as encoded words, folded.
void AddAddressHeader(QStringList &out, const QString &name, const QString &list)
{
    QStringList lines;
    QString error;
    if (!MimeAddressHeaderLines(name, AddressListBoxes(list), lines, error))
        throw SmtpException(error);
    out += lines;
}

QString ContentTypeOfFile(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return QStringLiteral("text/html");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("txt"))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

QString DateHeader()
{
    const QDateTime utc = DateTimeToQDateTime(Now()).toUTC();
    static const char *days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%s, %d %s %4d %02d:%02d:%02d GMT", days[d.dayOfWeek() - 1], d.day(),
                             months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second());
}

QString ContentTypeText(SmtpContentType type)
{
    switch (type) {
    case smtpHtml: return QStringLiteral("text/html");
    case smtpPlainText: return QStringLiteral("text/plain");
    case smtpMultiPart: break;
    }
    return QString();
}

// The character set the message goes in. A name that is not a short token
// (quotes, blanks, line breaks: it would end the parameter or the header
// line) is refused, as the reader refuses it; the text then goes as UTF-8.
QString MessageCharset(const QString &charSet)
{
    if (charSet.isEmpty() || charSet == QLatin1String("-"))
        return charSet;
    const QString token = CharsetToken(charSet);
    return token.isEmpty() ? QStringLiteral("utf-8") : token;
}

QString CharsetParameter(const QString &charSet)
{
    const QString name = MessageCharset(charSet);
    if (name.isEmpty() || name == QLatin1String("-"))
        return QString();
    return QStringLiteral("; charset=\"") + name + QLatin1Char('"');
}

quint16 ResolvePort(const QString &port)
{
    const QString p = port.trimmed();
    if (p.isEmpty() || p.size() >= 32)
        throw SmtpException(QStringLiteral("WSocketResolvePort: Invalid Port."));
    if (p.at(0).isDigit()) {
        int i = 0;
        while (i < p.size() && p.at(i).isDigit())
            ++i;
        return static_cast<quint16>(p.left(i).toUInt());
    }
    if (p.compare(QLatin1String("smtp"), Qt::CaseInsensitive) == 0)
        return 25;
    if (p.compare(QLatin1String("submission"), Qt::CaseInsensitive) == 0)
        return 587;
    throw SmtpException(QStringLiteral("WSocketResolvePort: Cannot convert port '%1', Error #%2").arg(p).arg(11004));
}

} // namespace

void ParseAddress(const QString &Text, QString &Name, QString &Address)
{
    QString s = Text;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    Name.clear();
    Address.clear();
    if (s.startsWith(QLatin1Char('"')) || s.startsWith(QLatin1Char('\''))) {
        const QChar quote = s.at(0);
        const int close = s.indexOf(quote, 1);
        const int end = close < 0 ? s.size() : close;
        Name = s.mid(1, end - 1);
        const QString rest = s.mid(end + 1);
        const int lt = rest.indexOf(QLatin1Char('<'));
        if (lt >= 0) {
            const int gt = rest.indexOf(QLatin1Char('>'), lt);
            Address = rest.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
        } else {
            Address = rest.trimmed();
        }
    } else if (!s.contains(QLatin1Char('<'))) {
        const int sp = s.indexOf(QLatin1Char(' '));
        Name = (sp < 0 ? s : s.left(sp)).trimmed();
        Address = sp < 0 ? QString() : s.mid(sp + 1).trimmed();
    } else {
        const int lt = s.indexOf(QLatin1Char('<'));
        const int gt = s.indexOf(QLatin1Char('>'), lt);
        Name = s.left(lt).trimmed();
        Address = s.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
    }
    if (Address.isEmpty() && Name.contains(QLatin1Char('@'))) {
        Address = Name;
        Name.clear();
    }
}

QStringList Base64FileLines(const QByteArray &Bytes)
{
    QStringList lines;
    for (int i = 0; i <= Bytes.size(); i += 54) {
        lines << QString::fromLatin1(Bytes.mid(i, 54).toBase64());
        if (Bytes.size() - i < 54)
            break;
    }
    return lines;
}

DeliverySmtpClient::DeliverySmtpClient(QObject *parent) : QObject(parent)
{
    m_core = new SmtpProtocol(this);
    connect(m_core, &SmtpProtocol::Finished, this,
            [this](SmtpProtocol::Request r, SmtpProtocol::Outcome o) { onFinished(int(r), int(o)); });
    connect(m_core, &SmtpProtocol::ProtocolLine, this, &DeliverySmtpClient::onLine);
}

DeliverySmtpClient::~DeliverySmtpClient()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

void DeliverySmtpClient::SetEmailFiles(const QStringList &Files)
{
    m_emailFiles.clear();
    for (const QString &entry : Files) {
        const QString name = entry.trimmed();
        if (name.isEmpty())
            continue;
        if (!QFileInfo(name).isFile())
            throw SmtpException(QStringLiteral("File not found '") + name + QLatin1Char('\''));
        m_emailFiles << name;
    }
}

bool DeliverySmtpClient::Connected() const { return m_core->IsConnected(); }

void DeliverySmtpClient::begin(SmtpRequest request, bool needConnection)
{
    if (m_request >= 0)
        throw SmtpException(QStringLiteral("SMTP component not ready"));
    if (needConnection && !Connected())
        throw SmtpException(QStringLiteral("SMTP component not connected"));
    m_request = request;
    m_errorMessage.clear();
    m_overlong = false;
    m_core->SetTimeoutMs(TimeoutMs);
}

void DeliverySmtpClient::complete(int code)
{
    if (m_request < 0)
        return;
    const SmtpRequest request = SmtpRequest(m_request);
    m_request = -1;
    if (code != 0 && m_errorMessage.isEmpty())
        m_errorMessage = m_lastResponse;
    if (m_inCoreEnd && m_postedDone == 0) {
        // The core's end comes from the event loop: the command's end can
        // go on at once. A command started from its handler is a call again.
        m_inCoreEnd = false;
        Q_EMIT RequestDone(request, code);
        return;
    }
    // After the current call has returned, and after any end posted before.
    ++m_postedDone;
    QMetaObject::invokeMethod(
        this,
        [this, request, code] {
            --m_postedDone;
            Q_EMIT RequestDone(request, code);
        },
        Qt::QueuedConnection);
}

void DeliverySmtpClient::onLine(const QString &direction, const QString &text)
{
    if (direction == QLatin1String("Sent")) {
        Q_EMIT Display(QStringLiteral("> ") + text);
        return;
    }
    if (direction != QLatin1String("Received"))
        return;
    if (text.size() > MaxReplyLine) {
        m_overlong = true;
        m_lastResponse = QStringLiteral("500 Reply line longer than %1 bytes").arg(MaxReplyLine);
        m_errorMessage = m_lastResponse;
        Q_EMIT Display(QStringLiteral("< ") + m_lastResponse);
        m_core->Cancel();
        return;
    }
    m_lastResponse = text;
    Q_EMIT Response(text);
    Q_EMIT Display(QStringLiteral("< ") + text);
}

int DeliverySmtpClient::failureCode(int outcome)
{
    using O = SmtpProtocol::Outcome;
    auto socketText = [this](int n) {
        m_lastResponse = QStringLiteral("500 ") + SocketFailureText(n) + QStringLiteral(" (socket error #") +
                         QString::number(n) + QLatin1Char(')');
        return n;
    };
    if (m_overlong)
        return StatusCode(DeliverySocketFailure::Interrupted);
    switch (O(outcome)) {
    case O::Success: return 0;
    case O::Refused:
        if (m_request == smtpConnect) {
            // A refusing greeting: the connection is closed.
            m_errorMessage = m_core->Reply();
            return StatusCode(DeliverySocketFailure::Interrupted);
        }
        // The server's own words, printable and cut as every SMTP error shows them.
        if (m_errorMessage.isEmpty())
            m_errorMessage = m_core->Reply();
        return m_core->ReplyCode() > 0 ? m_core->ReplyCode() : 500;
    case O::HostNotFound: return socketText(StatusCode(DeliverySocketFailure::HostNotFound));
    case O::ConnectFailed: {
        QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
        return socketText(m_core->SocketError(error) ? SocketFailureFromQt(error)
                                                     : StatusCode(DeliverySocketFailure::ConnectionRefused));
    }
    case O::TimedOut: return socketText(StatusCode(DeliverySocketFailure::TimedOut));
    case O::InvalidMessage:
    case O::BadChallenge: m_lastResponse = QStringLiteral("500 ") + m_core->Detail(); return 500;
    default: return StatusCode(DeliverySocketFailure::Interrupted);
    }
}

void DeliverySmtpClient::track(bool started)
{
    if (started)
        ++m_coreStarted;
    else
        complete(StatusCode(DeliverySocketFailure::Interrupted));
}

void DeliverySmtpClient::onFinished(int request, int outcome)
{
    Q_UNUSED(request);
    // The core ends each request exactly once, in order: the ends of requests
    // that an abort left behind are not those of the running one.
    if (++m_coreFinished <= m_staleUpTo || m_request < 0)
        return;
    const QScopedValueRollback<bool> inCoreEnd(m_inCoreEnd, true);
    const int code = failureCode(outcome);
    switch (m_request) {
    case smtpRcptTo:
        if (code == 0) {
            ++m_rcptAccepted;
        } else if (SmtpProtocol::Outcome(outcome) == SmtpProtocol::Outcome::Refused) {
            // A refused recipient is logged; the others still get the message.
            m_rcptLastCode = code;
            RefusedRecipients << RcptName.value(m_rcptPos).trimmed() + QStringLiteral(" (") + m_core->Reply() +
                                     QLatin1Char(')');
            Q_EMIT Display(QStringLiteral("Recipient refused: ") + m_lastResponse);
        } else {
            complete(code);
            return;
        }
        ++m_rcptPos;
        nextRecipient();
        return;
    case smtpEhlo:
        if (code == 0)
            m_mechanisms = m_core->AuthMechanisms();
        break;
    case smtpAuth:
        if (code != 0 && AuthType == smtpAuthAutoSelect && code != 504)
            m_errorMessage = QStringLiteral("500 Authentication Type could not be determined.");
        break;
    default:
        break;
    }
    complete(code);
}

void DeliverySmtpClient::Connect()
{
    if (m_request < 0 && Connected())
        throw SmtpException(QStringLiteral("SMTP component already connected"));
    const QString host = Host.trimmed();
    if (host.isEmpty())
        throw SmtpException(QStringLiteral("DNS lookup: invalid host name."));
    const quint16 port = ResolvePort(Port);
    begin(smtpConnect, false);
    m_lastResponse.clear();
    m_mechanisms.clear();
    QHostAddress address;
    if (address.setAddress(host)) {
        startConnection(address.toString());
        return;
    }
    Q_UNUSED(port);
    if (ResolveHost) {
        const quint64 resolution = ++m_resolution;
        m_resolving = true;
        ResolveHost(host, [this, resolution](const QString &found) {
            if (resolution != m_resolution || m_request != smtpConnect)
                return;
            m_resolving = false;
            if (found.isEmpty())
                hostNotFound();
            else
                startConnection(found);
        });
        return;
    }
    m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
        m_lookupId = -1;
        if (m_request != smtpConnect)
            return;
        QString found;
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                found = a.toString();
                break;
            }
        if (found.isEmpty() && !info.addresses().isEmpty())
            found = info.addresses().first().toString();
        if (info.error() != QHostInfo::NoError || found.isEmpty()) {
            hostNotFound();
            return;
        }
        startConnection(found);
    });
}

void DeliverySmtpClient::hostNotFound()
{
    const int n = StatusCode(DeliverySocketFailure::HostNotFound);
    m_lastResponse = QStringLiteral("500 ") + SocketFailureText(n) + QStringLiteral(" (socket error #") +
                     QString::number(n) + QLatin1Char(')');
    complete(n);
}

void DeliverySmtpClient::startConnection(const QString &address)
{
    track(m_core->ConnectToHost(address, ResolvePort(Port), false));
}

static QString GreetName(const QString &signOn)
{
    QString name = signOn.trimmed();
    if (name.isEmpty())
        name = QSysInfo::machineHostName().left(64);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

void DeliverySmtpClient::Helo()
{
    begin(smtpHelo, true);
    track(m_core->Helo(GreetName(SignOn)));
}

void DeliverySmtpClient::Ehlo()
{
    begin(smtpEhlo, true);
    m_mechanisms.clear();
    track(m_core->Ehlo(GreetName(SignOn)));
}

void DeliverySmtpClient::Auth()
{
    begin(smtpAuth, true);
    if (!m_core->Esmtp()) {
        m_lastResponse = QStringLiteral("500 ESMTP not supported.");
        m_errorMessage = m_lastResponse;
        complete(500);
        return;
    }
    SmtpProtocol::Mechanism mechanism = SmtpProtocol::Mechanism::CramMd5;
    switch (AuthType) {
    case smtpAuthNone:
        complete(0);
        return;
    case smtpAuthPlain: mechanism = SmtpProtocol::Mechanism::Plain; break;
    case smtpAuthLogin: mechanism = SmtpProtocol::Mechanism::Login; break;
    case smtpAuthCramMD5: mechanism = SmtpProtocol::Mechanism::CramMd5; break;
    case smtpAuthAutoSelect:
        if (!SmtpProtocol::ChooseMechanism(m_mechanisms, mechanism))
            mechanism = SmtpProtocol::Mechanism::CramMd5;
        break;
    }
    track(m_core->Authenticate(mechanism, Username, Password));
}

void DeliverySmtpClient::MailFrom()
{
    begin(smtpMailFrom, true);
    QString name, address;
    ParseAddress(FromName, name, address);
    track(m_core->MailFrom(address));
}

void DeliverySmtpClient::RcptTo()
{
    if (RcptName.isEmpty())
        throw SmtpException(QStringLiteral("RcptName list is empty"));
    begin(smtpRcptTo, true);
    RefusedRecipients.clear();
    m_rcptPos = 0;
    m_rcptAccepted = 0;
    m_rcptLastCode = 0;
    nextRecipient();
}

void DeliverySmtpClient::nextRecipient()
{
    while (m_rcptPos < RcptName.size() &&
           (RcptName.at(m_rcptPos) == PlaceholderRecipient || RcptName.at(m_rcptPos).trimmed().isEmpty()))
        ++m_rcptPos;
    if (m_rcptPos >= RcptName.size()) {
        if (m_rcptAccepted > 0) {
            complete(0);
        } else if (m_rcptLastCode == 0) {
            // Only placeholders: no recipient at all.
            m_lastResponse = QStringLiteral("501 No recipient");
            complete(501);
        } else {
            complete(m_rcptLastCode);
        }
        return;
    }
    QString name, address;
    ParseAddress(RcptName.at(m_rcptPos), name, address);
    if (address.isEmpty())
        address = name;
    track(m_core->RcptTo(address));
}

QStringList DeliverySmtpClient::ComposeHeader(const QString &Boundary)
{
    QStringList header;
    if (OwnHeaders)
        return header;
    auto noBlanks = [](const QString &s) { return QString(s).remove(QLatin1Char(' ')).trimmed(); };
    if (!noBlanks(HdrReplyTo).isEmpty())
        AddAddressHeader(header, QStringLiteral("Reply-To"), HdrReplyTo);
    if (!noBlanks(HdrReturnPath).isEmpty())
        AddFolded(header, QStringLiteral("Return-Path: ") + OneLine(HdrReturnPath));
    if (!HdrFrom.isEmpty())
        AddAddressHeader(header, QStringLiteral("From"), HdrFrom);
    if (!HdrTo.isEmpty())
        AddAddressHeader(header, QStringLiteral("To"), HdrTo);
    if (!HdrCc.isEmpty())
        AddAddressHeader(header, QStringLiteral("Cc"), HdrCc);
    header += MimeSubjectHeaderLines(HdrSubject, MessageCharset(CharSet));
    if (!noBlanks(HdrSender).isEmpty())
        AddAddressHeader(header, QStringLiteral("Sender"), HdrSender);
    else if (!noBlanks(HdrFrom).isEmpty())
        AddAddressHeader(header, QStringLiteral("Sender"), HdrFrom);
    header << QStringLiteral("Mime-Version: 1.0");
    header << QStringLiteral("Date: ") + DateHeader();
    if (RRR) {
        auto *rng = QRandomGenerator::global();
        QString id;
        for (int i = 0; i < 12; ++i)
            id += QChar(u'a' + rng->bounded(26));
        id += QLatin1Char('$');
        for (int i = 0; i < 14; ++i)
            id += QString::number(rng->bounded(13));
        QString user = qEnvironmentVariable("USER");
        if (user.isEmpty())
            user = QStringLiteral("Unknown");
        header << QStringLiteral("Message-ID: <") + id + QLatin1Char('$') + OneLine(user) + QLatin1Char('>');
        AddAddressHeader(header, QStringLiteral("Disposition-Notification-To"), HdrFrom);
    }
    // The content type; with a boundary the multipart header stands in its place.
    if (!Boundary.isEmpty()) {
        if (m_contentType == smtpMultiPart) {
            QString block = MultiPartHeader;
            block.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            block.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.trimmed().isEmpty())
                    AddFolded(header, line);
        } else {
            header << QStringLiteral("Content-Type: multipart/mixed;");
            header << QStringLiteral("\tboundary=\"") + OneLine(Boundary) + QLatin1Char('"');
        }
    } else if (m_contentType == smtpMultiPart) {
        AddFolded(header, QStringLiteral("Content-Type: ") + OneLine(MultiPartHeader));
    } else {
        header << QStringLiteral("Content-Type: ") + ContentTypeText(m_contentType) + CharsetParameter(CharSet);
    }
    if (HdrPriority != smtpPriorityNone) {
        const int p = int(HdrPriority);
        header << QStringLiteral("X-Priority: ") + QString::number(p);
        header << (p <= 2 ? QStringLiteral("Priority: urgent")
                          : p == 3 ? QStringLiteral("Priority: Normal") : QStringLiteral("Priority: non-urgent"));
    }
    if (!ExtraHeader.isEmpty())
        AddFolded(header, OneLine(ExtraHeader));
    if (!XMailer.isEmpty())
        AddFolded(header, QStringLiteral("X-Mailer: ") + OneLine(XMailer));
    if (XMailer.toUpper().contains(QLatin1String("OUTLOOK"))) {
        if (HdrPriority == smtpPriorityNone)
            header << QStringLiteral("X-Priority: 3");
        header << QStringLiteral("X-MSMail-Priority: Normal");
        header << QStringLiteral("X-MimeOLE: Produced By Microsoft MimeOLE V6.00.2800.1409");
    }
    return header;
}

QStringList DeliverySmtpClient::ComposeMessage()
{
    QString boundary;
    QStringList pending;
    const bool multipart = m_contentType == smtpMultiPart;
    if (multipart) {
        boundary = MultiPartHeader;
    } else if (!m_emailFiles.isEmpty()) {
        boundary = QStringLiteral("= Multipart Boundary ") + FormatDateTime(QStringLiteral("mmddyyhhnn"), Now());
        pending << QStringLiteral("This is a multipart MIME message.") << QString() << QStringLiteral("--") + boundary
                << QStringLiteral("Content-Type: ") + ContentTypeText(m_contentType) + CharsetParameter(CharSet)
                << QStringLiteral("Content-Transfer-Encoding: 7bit") << QString();
    }
    if (!multipart)
        for (const QString &line : MailMessage)
            AddDataLine(pending, line);

    QStringList lines = ComposeHeader(boundary);
    if (!OwnHeaders)
        lines << QString();
    lines += pending;
    if (OnGetData) {
        // Bounded by what the owner holds; the owner says when the body ends.
        for (int n = 1;; ++n) {
            QString line;
            bool more = true;
            OnGetData(n, line, more);
            if (!more)
                break;
            AddDataLine(lines, line);
        }
    }
    if (!multipart && !m_emailFiles.isEmpty()) {
        for (const QString &fileName : std::as_const(m_emailFiles)) {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly))
                throw SmtpException(QStringLiteral("Cannot read the attachment '") + fileName +
                                    QStringLiteral("': ") + file.errorString());
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw SmtpException(QStringLiteral("Cannot read the attachment '") + fileName +
                                    QStringLiteral("': ") + file.errorString());
            const QString name = OneLine(QFileInfo(fileName).fileName()).remove(QLatin1Char('"'));
            lines << QString() << QStringLiteral("--") + boundary
                  << QStringLiteral("Content-Type: ") + ContentTypeOfFile(fileName) + QLatin1Char(';')
                  << QStringLiteral("\tname=\"") + name + QLatin1Char('"')
                  << QStringLiteral("Content-Transfer-Encoding: base64")
                  << QStringLiteral("Content-Disposition: attachment;")
                  << QStringLiteral("\tfilename=\"") + name + QLatin1Char('"') << QString();
            lines += Base64FileLines(bytes);
        }
        lines << QString() << QStringLiteral("--") + boundary + QStringLiteral("--");
    }
    return lines;
}

void DeliverySmtpClient::Data()
{
    begin(smtpData, true);
    QByteArray message;
    try {
        const QStringList lines = ComposeMessage();
        const QString charSet = MessageCharset(CharSet);
        QStringEncoder encoder(charSet.isEmpty() || charSet == QLatin1String("-") ? "iso-8859-1"
                                                                                   : charSet.toLatin1().constData());
        for (const QString &line : lines) {
            QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(line)) : line.toUtf8();
            // Encoded text may be longer than its characters.
            while (bytes.size() > kMaxLine) {
                message += bytes.left(kMaxLine) + "\r\n";
                bytes.remove(0, kMaxLine);
            }
            message += bytes + "\r\n";
        }
    } catch (const std::exception &e) {
        // Nothing of the message has been sent: close without DATA.
        m_request = -1;
        m_staleUpTo = m_coreStarted;
        m_core->Cancel();
        throw SmtpException(QString::fromUtf8(e.what()));
    }
    track(m_core->Data(message));
}

void DeliverySmtpClient::Rset()
{
    begin(smtpRset, true);
    track(m_core->Rset());
}

void DeliverySmtpClient::Quit()
{
    begin(smtpQuit, false);
    track(m_core->Quit());
}

void DeliverySmtpClient::Abort()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_resolving) {
        m_resolving = false;
        ++m_resolution;
        if (CancelResolve)
            CancelResolve();
    }
    const bool running = m_request >= 0;
    if (running)
        m_lastResponse = QStringLiteral("Aborted");
    m_staleUpTo = m_coreStarted;
    m_core->Cancel();
    if (running)
        complete(StatusCode(DeliverySocketFailure::Interrupted));
}
