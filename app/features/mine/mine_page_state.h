#pragma once

#include "features/main/desktop_layout.h"
#include "features/mine/mine_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the "Other" page shows and does: its entries (phone list, desktop sections and settings tiles), the
// desktop pane's widths, the version footer, and the account actions with their dialogs. One action at a time: a
// tap while one runs is ignored.
class MinePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Maps of key, label, icon, trailing (grey text at the right or under the label) and gate (the permission
    // rule the entry waits for; empty when none).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY entriesChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedKeyChanged)
    Q_PROPERTY(SplitPaneState* split READ split CONSTANT)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(qreal available READ available NOTIFY windowWidthChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY entriesChanged)
    Q_PROPERTY(QStringList notices READ notices NOTIFY entriesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The open dialog: "", "oldPassword", "newPassword", "clearCache", "switchCountry" or "logout".
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogHint READ dialogHint NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogMasked READ dialogMasked NOTIFY dialogChanged)

public:
    static constexpr qreal kStartListWidth = 200;
    static constexpr qreal kTileGap = 10;
    static constexpr qreal kMaxTileWidth = 170;

    // From QML: services from the app's wiring of the engine.
    explicit MinePageState(QObject* parent = nullptr);
    // Tests: services of their own.
    MinePageState(MineServices services, QObject* parent = nullptr);

    QVariantList entries() const { return m_entries; }
    QVariantList sections() const { return m_sections; }
    QVariantList tiles() const { return m_tiles; }
    // The chosen section when it is one of the four, else "settings".
    QString selectedKey() const;
    SplitPaneState* split() { return &m_split; }
    qreal windowWidth() const { return m_split.windowWidth(); }
    void setWindowWidth(qreal width);
    // The window less the navigation rail.
    qreal available() const;
    QString versionText() const;
    QStringList notices() const;
    bool busy() const { return m_busy; }
    QString dialog() const { return m_dialog; }
    QString dialogTitle() const { return m_dialogTitle; }
    QString dialogText() const { return m_dialogText; }
    QString dialogHint() const { return m_dialogHint; }
    bool dialogMasked() const
    {
        return m_dialog == QLatin1String("oldPassword") || m_dialog == QLatin1String("newPassword");
    }

    // A settings tile's width in a content pane of that width: (width - 20) / 3, at most 170.
    Q_INVOKABLE static qreal tileWidth(qreal contentWidth);
    Q_INVOKABLE void select(const QString& key);
    // The page an entry, section or tile opens: {page, properties}; empty for the account actions.
    Q_INVOKABLE QVariantMap pageOf(const QString& key) const;
    // A tap on an entry or tile: opens its page (openPage) or starts its action.
    Q_INVOKABLE void activate(const QString& key);
    // The open dialog's answer: ok with the text typed (dialogs without a field give an empty text).
    Q_INVOKABLE void answer(bool ok, const QString& text = {});
    // Texts again after a change of language.
    Q_INVOKABLE void refresh();

    // The account actions; each returns once its first dialog is open (or at once when another action runs).
    void changePassword();
    void clearCache();
    void switchCountry();
    void confirmLogout();

    void classBegin() override;
    void componentComplete() override {}

signals:
    void entriesChanged();
    void selectedKeyChanged();
    void windowWidthChanged();
    void busyChanged();
    void dialogChanged();
    void toastRequested(const QString& text);
    void openPage(const QString& page, const QVariantMap& properties);

private:
    using Answer = std::function<void(std::optional<QString>)>;

    void start(MineServices services);
    void rebuild();
    bool begin();
    void finish();
    void ask(const QString& kind, const QString& title, const QString& text, const QString& hint, Answer then);
    void toast(const QString& text);
    bool isChina() const;

    QCoro::Task<> sendNewPassword(QString password);
    QCoro::Task<> measureAndAsk();
    QCoro::Task<> clearNow();
    QCoro::Task<> leaveForOtherCountry();
    QCoro::Task<> leave();

    MineServices m_services;
    SplitPaneState m_split;
    QString m_selected = QStringLiteral("rule");
    QVariantList m_entries;
    QVariantList m_sections;
    QVariantList m_tiles;
    bool m_busy = false;
    QString m_dialog;
    QString m_dialogTitle;
    QString m_dialogText;
    QString m_dialogHint;
    Answer m_then;
};
