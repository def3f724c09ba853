#pragma once

#include "features/abo/abo_page_services.h"
#include "features/abo/models/abo_item.h"
#include "models/abo_plate.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

// The note editor of one plate note: a new note, or an existing one of the own plate or (with the right) of another
// member's. Saves through the controller, which keeps the stored note; the view closes on `closeRequested`.
class AboEditState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the opener, fixed once the page is built. item: an AboItem, or nothing for a new note.
    Q_PROPERTY(AboPlate plate READ plate WRITE setPlate NOTIFY pageChanged)
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY pageChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString content READ content NOTIFY pageChanged)
    // The formatted edit time of an existing note; empty when there is none.
    Q_PROPERTY(QString timeLine READ timeLine NOTIFY pageChanged)
    Q_PROPERTY(bool viewingOther READ viewingOther NOTIFY pageChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit AboEditState(QObject* parent = nullptr);
    AboEditState(AboPageServices services, QObject* parent = nullptr);

    AboPlate plate() const { return m_plate; }
    void setPlate(const AboPlate& plate);
    QVariant item() const;
    void setItem(const QVariant& item);
    void setItem(std::optional<AboItem> item);
    QString username() const { return m_username; }
    void setUsername(const QString& username);

    QString title() const;
    QString content() const { return m_item ? m_item->content : QString(); }
    QString timeLine() const;
    bool viewingOther() const;
    bool saving() const { return m_saving; }

    Q_INVOKABLE void save(const QString& text);
    QCoro::Task<> runSave(QString text);

    void classBegin() override;
    void componentComplete() override {}

signals:
    void pageChanged();
    void savingChanged();
    void toastRequested(const QString& message);
    void closeRequested(bool saved);

private:
    void setSaving(bool saving);
    // Local time in ISO-8601 without a zone, to the millisecond.
    static QString isoNow();

    AboPageServices m_services;
    AboPlate m_plate;
    std::optional<AboItem> m_item;
    QString m_username;
    bool m_saving = false;
};
