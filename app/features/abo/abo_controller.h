#pragma once

#include "features/abo/models/abo_item.h"
#include "features/abo/models/happy_base_item.h"
#include "features/abo/models/happy_value_item.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

// The ABO plates' app-wide state: the notes of each (member, plate) with the state of their loading, and each
// member's happiness dashboard. Loads go through AboApi; the first page of a plate and each dashboard are kept in
// the per-account cache and shown, flagged as offline, when the server cannot be reached. An empty member name is
// the own member. A log-out drops everything held, and answers still on their way are dropped with it. UI thread.
class AboController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    struct Dashboard {
        QList<HappyBaseItem> bases;
        QList<HappyValueItem> values; // in the server's order
        std::optional<QString> error; // the last failed load when nothing could be shown instead
        bool offline = false;         // cached data after a failed load
    };

    explicit AboController(QObject* parent = nullptr);

    // Loads page (from 1) of the member's plate; a second load of the same (member, plate) while one runs does
    // nothing. Never fails: a failure lands in errorOf or, for page 1, falls back to the cached page.
    QCoro::Task<> loadPlate(QString plate, int page, QString username = {});
    Q_INVOKABLE void requestPlate(const QString& plate, int page, const QString& username = {});

    QList<AboItem> itemsOf(const QString& plate, const QString& username = {}) const;
    Q_INVOKABLE bool loadingOf(const QString& plate, const QString& username = {}) const;
    Q_INVOKABLE bool hasMoreOf(const QString& plate, const QString& username = {}) const;
    std::optional<QString> errorOf(const QString& plate, const QString& username = {}) const;
    Q_INVOKABLE bool usingCacheOf(const QString& plate, const QString& username = {}) const;
    // The held notes as display rows: content, itemId, author, comeTitle (the origin plate's title on Results).
    Q_INVOKABLE QVariantList noteRows(const QString& plate, const QString& username = {}) const;
    Q_INVOKABLE QString errorTextOf(const QString& plate, const QString& username = {}) const;

    // Stores a new or changed note and puts the stored note into the held list of its member's plate. Raises
    // what the server call raises; nothing changes then. These three raise OwnerGone when a log-out came between.
    QCoro::Task<> saveItem(QString plate, AboItem item);
    // Deletes a note (a note never stored only leaves the held list).
    QCoro::Task<> deleteItem(QString plate, AboItem item);
    // Crosses a note out: a copy goes to Results, the note leaves the held list.
    QCoro::Task<> finishItem(QString plate, AboItem item);
    // Now in epoch ms as digits: the save token of a note.
    Q_INVOKABLE QString newToken() const;

    // Loads a member's importance sets and test results; never fails.
    QCoro::Task<> loadDashboard(QString username = {});
    Q_INVOKABLE void requestDashboard(const QString& username = {});
    Dashboard dashboard(const QString& username = {}) const;
    std::optional<HappyValueItem> latest(const QString& username = {}) const;
    // Nine series of the results: value, meaning, efficiency, person, family, friend, money, help, hobby.
    QList<QStringList> dimensionSeries(const QString& username = {}) const;
    // The day labels "MM-dd(n)" of the results, once per series.
    QList<QStringList> dimensionLabels(const QString& username = {}) const;
    // The dashboard for a view: offline, error, hasLatest, latest (a map of the nine), series, labels.
    Q_INVOKABLE QVariantMap dashboardView(const QString& username = {}) const;

    // The cache entry of a member's dashboard: the own one "happy_dashboard", another's with the name after it.
    static QString dashboardCacheName(const QString& member, const QString& ownName);

signals:
    void changed();

private:
    struct PlateState {
        QList<AboItem> items;
        bool loading = false;
        bool hasMore = true;
        std::optional<QString> error;
        bool usingCache = false;
    };
    using PlateKey = std::pair<QString, QString>; // member, plate

    static QString memberOf(const QString& username);
    PlateKey keyOf(const QString& plate, const QString& username) const;
    const PlateState* plateState(const QString& plate, const QString& username) const;
    bool restorePlate(const PlateKey& key);
    bool restoreDashboard(const QString& member);
    void dropAll();
    // Stops the calling step (OwnerGone) when the controller went or the session it began in ended.
    template <typename T>
    QCoro::Task<T> inSession(QCoro::Task<T> task);

    std::map<PlateKey, PlateState> m_plates;
    std::map<QString, Dashboard> m_dashboards;
    quint64 m_session = 0;
};
