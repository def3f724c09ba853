#pragma once

#include "features/main/desktop_layout.h"
#include "features/story/story_page_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The desktop story pane: the five entries at their adjustable width, which one is open in the right pane, and the
// reload when its page closes. Each opening takes a token from the open counter; only the newest opening's close
// clears the highlight and reloads, so a page replaced by a later opening changes nothing when it goes.
class StoryDesktopPaneState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SplitPaneState* split READ split CONSTANT)
    // [{key, label, icon}] in list order.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedKeyChanged)
    Q_PROPERTY(int openCounter READ openCounter NOTIFY selectedKeyChanged)

public:
    static constexpr qreal kStartWidth = 210;

    explicit StoryDesktopPaneState(QObject* parent = nullptr);
    // Tests: services of their own (filled with the app's where empty).
    explicit StoryDesktopPaneState(StoryPageServices services, QObject* parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    SplitPaneState* split() { return &m_split; }
    QVariantList entries() const;
    QString selectedKey() const { return m_selected; }
    int openCounter() const { return m_counter; }

    // A tap on an entry: 0 when nothing opens (the entry is already selected), else this opening's token; the
    // entry is selected from now on. The view then pops its pane to the root and pushes pageOf(key).
    Q_INVOKABLE int open(const QString& key);
    // {page, properties} of the page an entry opens; any key but the first four opens the profile editor.
    Q_INVOKABLE QVariantMap pageOf(const QString& key) const;
    // The page of the opening with that token was closed with that result (null when it gave none).
    Q_INVOKABLE void pageClosed(int token, const QVariant& result);

signals:
    void selectedKeyChanged();

private:
    StoryPageServices m_services;
    SplitPaneState m_split;
    QString m_selected;
    QString m_openedKey;
    int m_counter = 0;
};
