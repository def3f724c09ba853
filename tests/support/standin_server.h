#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// One request as the stand-in server saw it.
struct StandinRequest {
    struct Part {
        QString name;
        QString filename;
        QString contentType;
        QByteArray data;
    };

    QString method;
    QString path;   // decoded path without the query
    QString target; // the request target as sent
    quint16 port = 0;
    QList<QPair<QString, QString>> query;     // in order, decoded
    std::map<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QList<QPair<QString, QString>> form; // in order, decoded (x-www-form-urlencoded bodies)
    QList<Part> parts;                   // multipart bodies

    QString queryValue(const QString& name) const;
    QString formValue(const QString& name) const;
    const Part* part(const QString& name) const;
    QByteArray header(const QByteArray& lowerName) const;
};

// What the stand-in answers.
struct StandinReply {
    enum class Mode {
        Normal,
        Stall,            // never answers, keeps the connection open
        Drop,             // closes the connection without answering
        HeadersThenStall, // sends the head (with the full length) and then nothing
        Truncate,         // sends the head and only truncateAt bytes of the body, then closes
        Held,             // sends the head and truncateAt bytes of the body; the rest only through sendMore
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    Mode mode = Mode::Normal;
    qint64 truncateAt = 0;
    int delayMs = 0; // real milliseconds before answering; keep small

    static StandinReply json(const QByteArray& body, int status = 200);
    static StandinReply text(const QByteArray& body, int status = 200);
    static StandinReply bytes(const QByteArray& body, const QByteArray& contentType);
    static StandinReply withStatus(int status, const QByteArray& body = {});
    static StandinReply stall();
    static StandinReply drop();
    static StandinReply headersThenStall(qint64 declaredLength);
    static StandinReply truncated(const QByteArray& fullBody, qint64 sendBytes);
    static StandinReply held(const QByteArray& fullBody, qint64 sendBytes);
    // A file answered as a media server does: the part a "Range: bytes=a-b" header asks for (206), else all of it.
    // With holdAt, the bytes from that offset of the file on are held back until sendMore.
    static StandinReply ranged(const StandinRequest& request, const QByteArray& file, const QByteArray& contentType,
                               qint64 holdAt = -1);
};

using StandinHandler = std::function<StandinReply(const StandinRequest&)>;

// Replays the replies in order, then keeps answering the last one.
StandinHandler sequence(std::vector<StandinReply> replies);

// The stand-in community server: HTTP on a loopback address of the test's own, the plug-in under
// "/plugins/SkelbyPlugin/" on the plug-in port and everything else (static files under "/images/", downloads) on the
// files port, each answered only on its own port as the real server does. The ports are the deployment's settings
// (AppConfig); test programs set them to free unprivileged ports (useFreePorts). Records every request.
class StandinServer : public QObject {
    Q_OBJECT

public:
    explicit StandinServer(QString host = freshLoopbackHost());
    ~StandinServer() override;

    // A loopback address no other test of this process uses (127.x.y.z, never 127.0.0.1).
    static QString freshLoopbackHost();
    // Points the port settings of this process at two unprivileged ports free at the moment, unless they are set.
    static void useFreePorts();

    bool isListening() const;
    QString host() const { return m_host; }
    // "http://<host>:<plug-in port>/plugins/SkelbyPlugin/"
    QString pluginBaseUrl() const;
    // "http://<host>:<files port>" + pathAndQuery
    QString filesUrl(const QString& pathAndQuery) const;

    // Handlers by exact path, on the port the path belongs to; later registrations replace earlier ones.
    void on(const QString& path, StandinHandler handler);
    void onServlet(const QString& servlet, StandinHandler handler);
    void onStatic(const QString& pathUnderImages, const QByteArray& body,
                  const QByteArray& contentType = "application/octet-stream");
    void setFallback(StandinHandler handler);

    QList<StandinRequest> requests() const { return m_requests; }
    QList<StandinRequest> requestsTo(const QString& path) const;
    StandinRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until count requests have arrived in all (or timeoutMs real time passed).
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Closes every open connection (stalled ones included).
    void closeConnections();
    // Sends up to `bytes` more of every held body.
    void sendMore(qint64 bytes);
    // Closes both ports and every open connection: the server is unreachable (connections refused) until
    // listenAgain opens the same address and ports again.
    void stopListening();
    bool listenAgain();

signals:
    void requestReceived(const StandinRequest& request);

private:
    struct Connection;

    void onNewConnection(QTcpServer* server);
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const StandinRequest& request);
    void write(QTcpSocket* socket, const StandinReply& reply);

    QString m_host;
    std::vector<QTcpServer*> m_servers;
    std::map<QString, StandinHandler> m_handlers;
    StandinHandler m_fallback;
    QList<StandinRequest> m_requests;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::map<QTcpSocket*, QByteArray> m_held; // what is left to send of held bodies
};
