#pragma once

#include "core/network/network_probe_io.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

// A DNS under the test's control: look-ups wait until the test answers them (or answer at once when told to).
class FakeResolver final : public HostResolver {
public:
    struct Pending {
        QString host;
        std::function<void(const QList<QHostAddress>&)> done;
    };

    // When set, every look-up is answered at once with these addresses (empty: the name does not resolve).
    std::optional<QList<QHostAddress>> immediate;
    std::map<int, Pending> pending;
    QStringList asked;
    QList<int> aborted;

    int lookup(const QString& host, std::function<void(const QList<QHostAddress>&)> done) override
    {
        asked << host;
        const int id = m_nextId++;
        if (immediate)
            done(*immediate);
        else
            pending[id] = {host, std::move(done)};
        return id;
    }
    void abort(int id) override
    {
        aborted << id;
        pending.erase(id);
    }

    // Answers the oldest waiting look-up.
    void answerOldest(const QList<QHostAddress>& addresses)
    {
        ASSERT_FALSE(pending.empty());
        auto node = pending.extract(pending.begin());
        node.mapped().done(addresses);
    }

    static QList<QHostAddress> someAddress() { return {QHostAddress(QStringLiteral("10.1.2.3"))}; }

private:
    int m_nextId = 1;
};
