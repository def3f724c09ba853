/*
 * A small HTTP/1.1 server for tests that listens on the plugin port and the files port of one
 * host. Incoming bytes gather per socket in m_buffers; onReadyRead cuts complete requests out of
 * them, records each one and passes it to respond, which picks a handler by exact path, and write
 * then sends the reply in the way its mode asks. An entry in m_buffers also marks a connection as
 * live, so erasing it ends the reading. The unsent rest of a held body waits in m_held for
 * sendMore.
 */
#include "support/standin_server.h"

#include "support/wait_until.h"

#include "core/config/app_config.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace {

// The plus signs must go first: "a+b%2Bc" becomes "a b+c", while in the other order the encoded
// plus would turn into a space too.
QString decodeComponent(QByteArray raw)
{
    raw.replace('+', ' ');
    return QUrl::fromPercentEncoding(raw);
}

QList<QPair<QString, QString>> parsePairs(const QByteArray& text)
{
    QList<QPair<QString, QString>> result;
    // Splitting an empty text would yield one empty item and so a pair without a name.
    if (text.isEmpty())
        return result;
    for (const QByteArray& item : text.split('&')) {
        // Only the first equals sign parts name and value, so "t=x=y" gives the value "x=y". An
        // item without one becomes a name with an empty value.
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            result.append({decodeComponent(item), QString()});
        else
            result.append({decodeComponent(item.left(eq)), decodeComponent(item.mid(eq + 1))});
    }
    return result;
}

// The name must be given in lower case, as only the header's side is lowered for the comparison.
// The value is cut from the unlowered piece, because a multipart boundary is case-sensitive.
// Matching at the start of a piece keeps "filename=" from being taken for "name=".
QByteArray headerParam(const QByteArray& header, const QByteArray& name)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        if (piece.toLower().startsWith(name + "=")) {
            QByteArray value = piece.mid(name.size() + 1);
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Walks from delimiter to delimiter. It stops at the closing one, which is followed by "--", or at
// the first incomplete part, and returns the parts read until then.
QList<StandinRequest::Part> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    QList<StandinRequest::Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, not to the data. Searching
        // for both together keeps it out of the part and lets the data hold line breaks of its
        // own.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        StandinRequest::Part part;
        for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParam(value, "name"));
                part.filename = QString::fromUtf8(headerParam(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = QString::fromUtf8(value);
            }
        }
        // The data starts after the four bytes of the blank line: with headEnd 50 and next 64 it
        // is the 10 bytes from 54 to 63.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Skips the line break, so that pos stands on the delimiter as it does on entering the
        // loop.
        pos = body.indexOf(delimiter, next + 2);
    }
    return parts;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QString StandinRequest::queryValue(const QString& name) const
{
    // The first pair of that name wins. A missing name and a name without a value both come back
    // empty.
    for (const auto& [k, v] : query)
        if (k == name)
            return v;
    return {};
}

QString StandinRequest::formValue(const QString& name) const
{
    for (const auto& [k, v] : form)
        if (k == name)
            return v;
    return {};
}

// The pointer leads into this request's own list, so it holds only as long as the request lives
// and its parts stay unchanged. Null means there is no such part.
const StandinRequest::Part* StandinRequest::part(const QString& name) const
{
    for (const Part& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

QByteArray StandinRequest::header(const QByteArray& lowerName) const
{
    // onReadyRead stores the names in lower case, so a name with capitals finds nothing.
    auto it = headers.find(lowerName);
    return it == headers.end() ? QByteArray() : it->second;
}

StandinReply StandinReply::json(const QByteArray& body, int status)
{
    // Leaves the content type at the struct's default. text() and bytes() start from this reply
    // and put their own type in.
    StandinReply r;
    r.status = status;
    r.body = body;
    return r;
}

StandinReply StandinReply::text(const QByteArray& body, int status)
{
    StandinReply r = json(body, status);
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

StandinReply StandinReply::bytes(const QByteArray& body, const QByteArray& contentType)
{
    StandinReply r = json(body);
    r.contentType = contentType;
    return r;
}

StandinReply StandinReply::withStatus(int status, const QByteArray& body) { return text(body, status); }

StandinReply StandinReply::stall()
{
    StandinReply r;
    r.mode = Mode::Stall;
    return r;
}

StandinReply StandinReply::drop()
{
    StandinReply r;
    r.mode = Mode::Drop;
    return r;
}

StandinReply StandinReply::headersThenStall(qint64 declaredLength)
{
    StandinReply r;
    r.mode = Mode::HeadersThenStall;
    // Only the length of this filler matters: it becomes the Content-Length, and write() sends
    // none of the bytes.
    r.body = QByteArray(declaredLength, 'x');
    r.contentType = "application/octet-stream";
    return r;
}

StandinReply StandinReply::truncated(const QByteArray& fullBody, qint64 sendBytes)
{
    // The headers declare the full body, so a client that receives 10 of 100 bytes before the
    // connection closes can tell that the rest is missing.
    StandinReply r = bytes(fullBody, "application/octet-stream");
    r.mode = Mode::Truncate;
    r.truncateAt = sendBytes;
    return r;
}

StandinReply StandinReply::held(const QByteArray& fullBody, qint64 sendBytes)
{
    // Takes over the cut and the content type application/octet-stream from truncated(). The
    // difference is that the connection stays open and the rest is kept for sendMore.
    StandinReply r = truncated(fullBody, sendBytes);
    r.mode = Mode::Held;
    return r;
}

// Both bounds are inclusive. For a file of 1000 bytes, "bytes=200-" gives first 200 and last 999,
// hence 800 bytes with status 206 and "bytes 200-999/1000". An end of 5000 is cut to 999, and a
// start of 1000 lies past the end and gets a 416.
StandinReply StandinReply::ranged(const StandinRequest& request, const QByteArray& file, const QByteArray& contentType,
                                  qint64 holdAt)
{
    qint64 first = 0;
    qint64 last = file.size() - 1;
    const QByteArray range = request.header("range");
    const bool partial = range.startsWith("bytes=");
    if (partial) {
        const QList<QByteArray> bounds = range.mid(6).split('-');
        first = bounds.value(0).toLongLong();
        if (bounds.size() > 1 && !bounds[1].isEmpty())
            last = std::min<qint64>(bounds[1].toLongLong(), last);
        // Checked only for range requests: an empty file has last = -1, yet asking for it whole
        // must give an empty body, not a 416.
        if (first > last) {
            StandinReply r = withStatus(416);
            r.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(file.size())));
            return r;
        }
    }
    StandinReply r = bytes(file.mid(first, last - first + 1), contentType);
    r.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    if (partial) {
        r.status = 206;
        r.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-' +
                                                                    QByteArray::number(last) + '/' +
                                                                    QByteArray::number(file.size())));
    }
    // holdAt is a position in the whole file, while truncateAt counts from the start of what is
    // sent. With a range from 200 and holdAt 500, 300 bytes go out first. A holdAt before the
    // range holds everything, and a negative one turns holding off.
    if (holdAt >= 0 && holdAt <= last) {
        r.mode = Mode::Held;
        r.truncateAt = std::max<qint64>(0, holdAt - first);
    }
    return r;
}

StandinHandler sequence(std::vector<StandinReply> replies)
{
    // The position is shared, so copies of the handler continue one sequence instead of each
    // starting over.
    auto state = std::make_shared<std::pair<std::vector<StandinReply>, size_t>>(std::move(replies), 0);
    return [state](const StandinRequest&) {
        auto& [list, index] = *state;
        if (list.empty())
            return StandinReply::withStatus(404);
        // The last reply repeats: three replies are served as 0, 1, 2, 2, 2 and so on.
        const StandinReply& r = list[std::min(index, list.size() - 1)];
        ++index;
        return r;
    };
}

StandinServer::StandinServer(QString host)
    : m_host(std::move(host))
{
    // listenAgain pairs ports with m_servers by index, so both places must keep this order. A
    // failed listen only warns here; isListening tells the caller.
    for (quint16 port : {AppConfig::pluginPort(), AppConfig::filesPort()}) {
        auto* server = new QTcpServer(this);
        if (!server->listen(QHostAddress(m_host), port))
            qWarning("[Standin] cannot listen on %s:%u: %s", qPrintable(m_host), port,
                     qPrintable(server->errorString()));
        connect(server, &QTcpServer::newConnection, this, [this, server] { onNewConnection(server); });
        m_servers.push_back(server);
    }
}

// abort() fires the disconnected handlers, which erase from m_buffers and m_held, so it is called
// while both maps still exist.
StandinServer::~StandinServer() { closeConnections(); }

QString StandinServer::freshLoopbackHost()
{
    static std::atomic<int> counter{0};
    const int n = counter++;
    const int pid = static_cast<int>(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(20 + (pid >> 8) % 200).arg((pid + n / 250) & 0xff).arg(2 + n % 250);
}

void StandinServer::useFreePorts()
{
    // Held open together so the two differ; a port free on every address is free on ours.
    QTcpServer plugin;
    // Listening on port 0 lets the system choose. Both sockets close on return, which leaves the
    // numbers free for the server to bind.
    QTcpServer files;
    if (!plugin.listen(QHostAddress::Any, 0) || !files.listen(QHostAddress::Any, 0))
        qFatal("[Standin] no free port: %s", qPrintable(plugin.errorString() + files.errorString()));
    // A port already set in the environment is kept, so a run can fix its ports from outside.
    if (qEnvironmentVariableIsEmpty("MARLOWFEN_PLUGIN_PORT"))
        qputenv("MARLOWFEN_PLUGIN_PORT", QByteArray::number(plugin.serverPort()));
    if (qEnvironmentVariableIsEmpty("MARLOWFEN_FILES_PORT"))
        qputenv("MARLOWFEN_FILES_PORT", QByteArray::number(files.serverPort()));
}

bool StandinServer::isListening() const
{
    return std::all_of(m_servers.begin(), m_servers.end(), [](QTcpServer* s) { return s->isListening(); });
}

QString StandinServer::pluginBaseUrl() const
{
    return QStringLiteral("http://%1:%2/plugins/SkelbyPlugin/").arg(m_host).arg(AppConfig::pluginPort());
}

QString StandinServer::filesUrl(const QString& pathAndQuery) const
{
    // The path is appended, not passed through arg(), where an escape such as "%20" could be taken
    // for a placeholder. It must bring its own leading slash.
    return QStringLiteral("http://%1:%2").arg(m_host).arg(AppConfig::filesPort()) + pathAndQuery;
}

// The path is compared whole, decoded and without its query. Registering it again replaces the
// earlier handler.
void StandinServer::on(const QString& path, StandinHandler handler) { m_handlers[path] = std::move(handler); }

void StandinServer::onServlet(const QString& servlet, StandinHandler handler)
{
    on(QStringLiteral("/plugins/SkelbyPlugin/") + servlet, std::move(handler));
}

void StandinServer::onStatic(const QString& pathUnderImages, const QByteArray& body, const QByteArray& contentType)
{
    on(QStringLiteral("/images/") + pathUnderImages,
       [body, contentType](const StandinRequest&) { return StandinReply::bytes(body, contentType); });
}

void StandinServer::setFallback(StandinHandler handler) { m_fallback = std::move(handler); }

QList<StandinRequest> StandinServer::requestsTo(const QString& path) const
{
    QList<StandinRequest> result;
    for (const StandinRequest& r : m_requests)
        if (r.path == path)
            result.append(r);
    return result;
}

StandinRequest StandinServer::lastRequest() const
{
    return m_requests.isEmpty() ? StandinRequest() : m_requests.last();
}

bool StandinServer::waitForRequests(int count, int timeoutMs)
{
    // The count is the total recorded, not the number of new requests: after two earlier ones,
    // wait for 3 to see one more.
    return waitUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

void StandinServer::closeConnections()
{
    // abort() runs the disconnected handler at once, and that erases from m_buffers. Walking a
    // copy keeps the loop's iterator valid.
    const auto buffers = m_buffers;
    for (const auto& [socket, _] : buffers)
        socket->abort();
    m_buffers.clear();
    m_held.clear();
}

void StandinServer::sendMore(qint64 bytes)
{
    // Each held connection gets up to `bytes` more: of 10 bytes left, sendMore(4) leaves 6 and
    // sendMore(100) then sends those 6.
    for (auto& [socket, rest] : m_held) {
        socket->write(rest.left(bytes));
        socket->flush();
        rest.remove(0, std::min<qint64>(bytes, rest.size()));
    }
}

void StandinServer::stopListening()
{
    // The listeners close before the connections, so a client that reconnects as soon as it is cut
    // off is refused. The server objects stay for listenAgain.
    for (QTcpServer* server : m_servers)
        server->close();
    closeConnections();
}

bool StandinServer::listenAgain()
{
    const quint16 ports[] = {AppConfig::pluginPort(), AppConfig::filesPort()};
    bool all = true;
    for (size_t i = 0; i < m_servers.size(); ++i) {
        QTcpServer* server = m_servers[i];
        if (!server->isListening() && !server->listen(QHostAddress(m_host), ports[i])) {
            qWarning("[Standin] cannot listen again on %s:%u: %s", qPrintable(m_host), ports[i],
                     qPrintable(server->errorString()));
            all = false;
        }
    }
    return all;
}

void StandinServer::onNewConnection(QTcpServer* server)
{
    // Takes every connection that is waiting, as more than one may be pending by the time this
    // runs.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        m_buffers[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            m_held.erase(socket);
            // The socket is still emitting its signal here, so it must not be deleted on the spot.
            socket->deleteLater();
        });
    }
}

void StandinServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray& buffer = it->second;
    buffer += socket->readAll();
    // One read may bring several requests or just a piece of one. Each early return leaves the
    // buffer as it is, and the next readyRead parses that request again from its first line.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        StandinRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = QString::fromLatin1(requestLine.value(0));
        const QByteArray target = requestLine.value(1);
        request.target = QString::fromLatin1(target);
        request.port = socket->localPort();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a name. When a header is repeated, the last value stays.
            if (colon > 0)
                request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
        }
        qsizetype consumed = headEnd + 4;
        // A chunked body is a run of sized pieces ended by a piece of size 0:
        // "5\r\nhello\r\n0\r\n\r\n" gives "hello".
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            QByteArray body;
            qsizetype pos = consumed;
            for (;;) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return;
                bool ok = false;
                // Sizes are hexadecimal and anything after a semicolon is an extension to ignore,
                // so "1a;x=y" means 26 bytes.
                const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return;
                // The piece must be there with its closing line break. For size 0 the same sum
                // covers the blank line that ends the body.
                if (buffer.size() < lineEnd + 2 + size + 2)
                    return;
                if (size == 0) {
                    pos = lineEnd + 4;
                    break;
                }
                body += buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            request.body = body;
            consumed = pos;
        } else {
            // Without a Content-Length this is 0, so a plain GET is complete as soon as its
            // headers are.
            const qsizetype length = request.header("content-length").toLongLong();
            if (buffer.size() < consumed + length)
                return;
            request.body = buffer.mid(consumed, length);
            consumed += length;
        }
        // Taken out before the handler runs, because the handler or the reply may end the
        // connection and with it the entry that `buffer` refers to.
        buffer.remove(0, consumed);

        // The query is cut off before decoding, so an encoded question mark stays part of the
        // path.
        const qsizetype q = target.indexOf('?');
        request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        if (q >= 0)
            request.query = parsePairs(target.mid(q + 1));
        const QByteArray contentType = request.header("content-type");
        if (contentType.toLower().startsWith("application/x-www-form-urlencoded"))
            request.form = parsePairs(request.body);
        else if (contentType.toLower().startsWith("multipart/"))
            request.parts = parseMultipart(request.body, headerParam(contentType, "boundary"));

        // Recorded before it is answered, so a handler already finds its own request in
        // lastRequest().
        m_requests.append(request);
        emit requestReceived(request);
        respond(socket, request);
        // `buffer` refers into the map entry. A dropped or truncated reply, or a handler that
        // closes the connections, erases that entry, and the loop must not touch it again.
        if (!m_buffers.count(socket))
            return;
    }
}

void StandinServer::respond(QTcpSocket* socket, const StandinRequest& request)
{
    StandinReply reply;
    const bool pluginPath = request.path.startsWith(QLatin1String("/plugins/"));
    auto handler = m_handlers.find(request.path);
    // Plugin paths belong to the plugin port and all others to the files port. A mismatch either
    // way gets a 404, even where a handler or the fallback would have answered, so a client that
    // uses the wrong port is noticed.
    if (pluginPath != (request.port == AppConfig::pluginPort()))
        reply = StandinReply::withStatus(404, "not served on this port");
    else if (handler != m_handlers.end())
        reply = handler->second(request);
    else if (m_fallback)
        reply = m_fallback(request);
    else
        reply = StandinReply::withStatus(404, "not found");

    if (reply.delayMs > 0) {
        // The client may hang up during the wait and the socket be deleted; the guard is then null
        // and the reply is dropped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard)
                write(guard, reply);
        });
        return;
    }
    write(socket, reply);
}

void StandinServer::write(QTcpSocket* socket, const StandinReply& reply)
{
    switch (reply.mode) {
    case StandinReply::Mode::Stall:
        // Nothing is sent and the connection stays open, so the client waits until its own
        // timeout.
        return;
    case StandinReply::Mode::Drop:
        // Erasing the entry tells the loop in onReadyRead to stop. The disconnected handler erases
        // it once more, which does nothing.
        m_buffers.erase(socket);
        socket->abort();
        socket->deleteLater();
        return;
    default:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    // The full length is declared in every mode, also where fewer bytes follow. That is what makes
    // a client wait for the rest or see that the body is short.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    switch (reply.mode) {
    case StandinReply::Mode::HeadersThenStall:
        socket->flush();
        return;
    case StandinReply::Mode::Held:
        socket->write(reply.body.left(reply.truncateAt));
        socket->flush();
        // A later held reply on the same connection replaces this rest, so send it all before the
        // next one.
        m_held[socket] = reply.body.mid(reply.truncateAt);
        return;
    case StandinReply::Mode::Truncate:
        socket->write(reply.body.left(reply.truncateAt));
        socket->flush();
        // Further bytes from this client are ignored from here on. disconnectFromHost, unlike
        // abort, still delivers what has been written, so the client does receive the first part.
        m_buffers.erase(socket);
        socket->disconnectFromHost();
        return;
    default:
        socket->write(reply.body);
        socket->flush();
    }
}
