#pragma once

#include "features/story/story_page_services.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <qcoro/qcorotask.h>

class StoryController;

// The desktop pane's editor of one self-description section: starts with the section's current text and saves it
// trimmed together with the two other sections as they stand; closes with true after a save.
class StorySectionEditState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A StoryController::StorySectionField.
    Q_PROPERTY(int field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(QString initialText READ initialText NOTIFY fieldChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    static constexpr int kMaxLength = 500;

    explicit StorySectionEditState(QObject* parent = nullptr);
    // Tests: services of their own (filled with the app's where empty).
    explicit StorySectionEditState(StoryPageServices services, QObject* parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    int field() const { return m_field; }
    void setField(int field);
    // The controller's current text of the section.
    QString initialText() const;
    bool saving() const { return m_saving; }
    int maxLength() const { return kMaxLength; }

    // Ignored while saving.
    Q_INVOKABLE void save(const QString& text);
    QCoro::Task<> saveTask(QString text);

signals:
    void fieldChanged();
    void savingChanged();
    void toastRequested(const QString& message);
    void closeRequested(bool result);

private:
    StoryPageServices m_services;
    int m_field = 0;
    bool m_saving = false;
};
