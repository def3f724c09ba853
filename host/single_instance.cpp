#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The one request a second start sends and the one answer it gets; any other bytes end the connection.
constexpr QByteArrayView kRequest = "marlowfen:come-forward\n";
constexpr QByteArrayView kAnswer = "marlowfen:done\n";

// The runtime folder is the user's own, but a socket of another user must still never be trusted or served.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& runtimeDir)
    : m_runtimeDir(runtimeDir)
    , m_lock(QDir(runtimeDir).filePath(QStringLiteral("Marlowfen.lock")))
{
    // A live holder keeps its lock however long it runs; only a dead holder's lock is stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const { return QDir(m_runtimeDir).filePath(QStringLiteral("Marlowfen.socket")); }

bool SingleInstance::tryClaim() { return m_lock.tryLock(0); }

bool SingleInstance::askHolderToComeForward()
{
    const QDeadlineTimer deadline(kAnswerLimit);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(kRequest.data(), kRequest.size());
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (reply.size() < kAnswer.size() && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        reply += socket.read(kAnswer.size() - reply.size());
    return reply == kAnswer;
}

bool SingleInstance::listen(std::function<void()> bringForward)
{
    m_bringForward = std::move(bringForward);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a holder that is gone.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath()))
        return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            answer(socket);
    });
    return true;
}

void SingleInstance::answer(QLocalSocket* socket)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A silent peer is dropped after the same limit a second start waits.
    QTimer::singleShot(kAnswerLimit, socket, [socket] { socket->abort(); });
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
        *received += socket->read(kRequest.size() - received->size());
        if (!kRequest.startsWith(*received)) {
            socket->abort();
            return;
        }
        if (received->size() < kRequest.size())
            return;
        socket->write(kAnswer.data(), kAnswer.size());
        socket->flush();
        socket->disconnectFromServer();
        if (m_bringForward)
            m_bringForward();
    });
}
