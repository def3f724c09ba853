#pragma once

#include "features/abo/abo_page_services.h"
#include "features/main/desktop_layout.h"
#include "models/abo_plate.h"

#include <QMetaObject>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The ABO tab: the own member's happiness dashboard as the controller holds it, the ways on to the plates, the
// happiness test and the team lists, and the desktop layout's section list and widths. The team entry shows once
// the member may add teams or has one; that is asked at creation, after each permission refresh and after the team
// page closes.
class AboPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool desktopDualPane READ desktopDualPane NOTIFY layoutChanged)
    Q_PROPERTY(SplitPaneState* split READ split CONSTANT)
    // The controller's view of the own dashboard (offline, error, hasLatest, latest, series, labels) and badges: the
    // last importance set's texts by dimension key, or an empty map when there is none.
    Q_PROPERTY(QVariantMap dashboard READ dashboard NOTIFY dashboardChanged)
    Q_PROPERTY(QVariantMap badges READ badges NOTIFY dashboardChanged)
    Q_PROPERTY(bool canAddTeam READ canAddTeam NOTIFY teamEntryChanged)
    Q_PROPERTY(bool hasTeamTodo READ hasTeamTodo NOTIFY teamEntryChanged)
    Q_PROPERTY(bool teamEntryShown READ teamEntryShown NOTIFY teamEntryChanged)
    // [{key, label, icon}] in the section list's order; "team" last while the team entry shows.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(int selectedSection READ selectedSection NOTIFY sectionsChanged)
    // The section on show: the selected one, or the first when the selected one has gone.
    Q_PROPERTY(int shownSection READ shownSection NOTIFY sectionsChanged)
    Q_PROPERTY(QString shownSectionKey READ shownSectionKey NOTIFY sectionsChanged)
    // The phone layout's plate menu: {key, plate, icon, text, enabled}, eight entries.
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY sectionsChanged)
    Q_PROPERTY(bool dashboardRequested READ dashboardRequested NOTIFY dashboardChanged)

public:
    static constexpr qreal kStartListWidth = 200;
    static constexpr int kDefaultAttempts = 3;

    // From QML: services from the app's wiring of the engine.
    explicit AboPageState(QObject* parent = nullptr);
    // Tests: services of their own; the team check starts at once.
    AboPageState(AboPageServices services, QObject* parent = nullptr);
    ~AboPageState() override;

    qreal windowWidth() const { return m_split.windowWidth(); }
    void setWindowWidth(qreal width);
    bool desktopDualPane() const;
    SplitPaneState* split() { return &m_split; }
    QVariantMap dashboard() const;
    QVariantMap badges() const;
    bool canAddTeam() const { return m_canAddTeam; }
    bool hasTeamTodo() const { return m_hasTeamTodo; }
    bool teamEntryShown() const { return m_canAddTeam || m_hasTeamTodo; }
    QVariantList sections() const;
    int selectedSection() const { return m_selected; }
    int shownSection() const;
    QString shownSectionKey() const;
    QVariantList menuEntries() const;
    bool dashboardRequested() const { return m_dashboardRequested; }

    Q_INVOKABLE void select(int index);
    // Where a plate menu entry leads ("/abo/<plate>"); empty for the happiness test, which opens as a page.
    Q_INVOKABLE static QString menuLocation(const QString& key);
    // The plate menu's left edge for an overlay that wide (0 when it cannot be measured).
    Q_INVOKABLE static int menuLeftEdge(qreal overlayWidth);
    // The plate of a section key, for its embedded list page.
    Q_INVOKABLE static AboPlate plateOf(const QString& key) { return AboPlate::byKey(key); }
    // The view's first frame: the one dashboard load the page starts by itself.
    Q_INVOKABLE void firstFrame();
    // Retry, and the happiness test closing (with or without a result).
    Q_INVOKABLE void reloadDashboard();
    Q_INVOKABLE void happyTestClosed() { reloadDashboard(); }
    // The full team page closed: the team access is asked again.
    Q_INVOKABLE void teamPageClosed();

    // Asks whether the member may add teams, then, unless an administrator may, whether the member has teams,
    // retrying a failed lookup after 2 s, 4 s, ... on the project clock.
    QCoro::Task<> checkTeamAccess(int attempts = kDefaultAttempts);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void layoutChanged();
    void dashboardChanged();
    void teamEntryChanged();
    void sectionsChanged();

private:
    void start(AboPageServices services);
    void permissionsChanged();
    void setTeamFlags(bool canAdd, bool has);
    QString username() const;
    qint64 roleId() const;
    AboController* controller() const;

    AboPageServices m_services;
    SplitPaneState m_split;
    bool m_dashboardRequested = false;
    bool m_canAddTeam = false;
    bool m_hasTeamTodo = false;
    int m_selected = 0;
    QMetaObject::Connection m_permissionListener;
    QMetaObject::Connection m_controllerListener;
};
