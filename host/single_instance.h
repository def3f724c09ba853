#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per user on Linux: a lock file and a local socket in the user's runtime folder (owner-only,
// so other users can neither take the lock nor reach the socket). A second start asks the first to come forward.
class SingleInstance {
public:
    static constexpr std::chrono::milliseconds kAnswerLimit{2000};

    // runtimeDir: the user's runtime folder (QStandardPaths::RuntimeLocation in the program).
    explicit SingleInstance(const QString& runtimeDir);
    ~SingleInstance();

    // True when this process now holds the lock. A lock left by a process that is gone is taken over.
    bool tryClaim();

    // For a second start: asks the holder to bring its window forward. True when it answered within the limit.
    bool askHolderToComeForward();

    // For the holder, once its window exists: answers each second start's request by calling bringForward.
    bool listen(std::function<void()> bringForward);

    QString socketPath() const;

private:
    void answer(QLocalSocket* socket);

    QString m_runtimeDir;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_bringForward;
};
