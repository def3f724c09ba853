#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

class StandinServer;
struct StandinReply;
struct StandinRequest;

// A stateful stand-in of the server's `abo` and `happy` servlets, served by a StandinServer: notes per (member,
// plate) with server ids, pages of the asked size, saves (Add/Edit), deletes, and happiness tests whose index the
// model computes by a fixed formula. Times are the model's clock (nowMs), in epoch ms as digits.
class StandinAboModel {
public:
    struct Note {
        qint64 itemId = 0;
        QString content;
        QString createTime;
        QString editTime;
        QString token;
        QString come;
        QString author;
    };
    struct HappyTest {
        qint64 hbId = 0;
        qint64 hvId = 0;
        QStringList bases;  // person, family, friend, help, money, hobby (percent)
        QStringList scores; // the same six, satisfaction 0..10
        QString meaning;
        QString efficiency;
        QString value;
        QString time;
    };

    // Installs itself as the server's `abo` and `happy` servlets; the model must outlive the server's use.
    explicit StandinAboModel(StandinServer& server);

    // Notes stored as if saved earlier, with fresh ids, in the order given.
    void addNotes(const QString& username, const QString& plate, const QStringList& contents);
    QList<Note> notes(const QString& username, const QString& plate) const;
    // A stored test of the six importances and six scores, stamped with timeMs.
    void addHappyTest(const QString& username, const QStringList& bases, const QStringList& scores, qint64 timeMs);
    QList<HappyTest> happyTests(const QString& username) const;

    void setNowMs(qint64 ms) { m_nowMs = ms; }
    // Every post is answered {"result": false} while set.
    void setRefusePosts(bool refuse) { m_refusePosts = refuse; }
    // Every request is answered with status 503 while set (the server is down).
    void setUnavailable(bool down) { m_unavailable = down; }

    // The happiness index: the six scores weighted by the six importances, Σ base × score / 10, one decimal.
    static QString indexOf(const QStringList& bases, const QStringList& scores);

private:
    StandinReply abo(const StandinRequest& request);
    StandinReply happy(const StandinRequest& request);

    using Key = std::pair<QString, QString>; // member, plate
    std::map<Key, QList<Note>> m_notes;
    std::map<QString, QList<HappyTest>> m_tests;
    qint64 m_nextId = 1;
    qint64 m_nowMs = 1'714'700'000'000;
    bool m_refusePosts = false;
    bool m_unavailable = false;
};
