#pragma once

#include "features/story/models/story_item.h"
#include "features/story/story_edit_services.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

// The story editor: a new story, an edit of an uploaded one or a new one inserted one second after another, with
// its text, story time and one to nine photos; a save only checks and hands the story to the upload queue. The
// mode comes from the inputs, insertAfterTime first. Every step that waits (the picker, the queue) does nothing
// to the page once it has been left.
class StoryEditPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Inputs, fixed before start: the story to edit (StoryItem::toMap) and the compact time to insert after.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY inputsChanged)
    Q_PROPERTY(QString insertAfterTime READ insertAfterTime WRITE setInsertAfterTime NOTIFY inputsChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QStringList photos READ photos NOTIFY photosChanged)
    // [{path, url, remote}] for the grid and the preview; server paths under the stored server host.
    Q_PROPERTY(QVariantList photoTiles READ photoTiles NOTIFY photosChanged)
    Q_PROPERTY(bool canAddPhoto READ canAddPhoto NOTIFY photosChanged)
    Q_PROPERTY(QString storyTime READ storyTime NOTIFY storyTimeChanged)
    Q_PROPERTY(QString storyTimeText READ storyTimeText NOTIFY storyTimeChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    enum class Mode { New, Edit, Insert };
    static constexpr int kMaxPhotos = 9;
    static constexpr int kJpegQuality = 50;

    // From QML: services from the app's wiring of the engine.
    explicit StoryEditPageState(QObject* parent = nullptr);
    // Tests: services of their own.
    StoryEditPageState(StoryEditServices services, QObject* parent = nullptr);

    QVariant item() const { return m_itemInput; }
    void setItem(const QVariant& item);
    QString insertAfterTime() const { return m_insertAfterTime; }
    void setInsertAfterTime(const QString& time);
    Mode mode() const;
    QString modeName() const;
    QString title() const;
    QString content() const { return m_content; }
    void setContent(const QString& content);
    QStringList photos() const { return m_photos; }
    QVariantList photoTiles() const;
    bool canAddPhoto() const { return m_photos.size() < kMaxPhotos; }
    QString storyTime() const { return m_storyTime; }
    QString storyTimeText() const { return changeStoryTime(m_storyTime); }
    bool saving() const { return m_saving; }

    // The state the mode starts in; once.
    Q_INVOKABLE void start();
    // The add tile: asks the picker for at most 9 - n pictures and appends what it returns.
    Q_INVOKABLE void pickImages();
    Q_INVOKABLE void removePhoto(int index);
    // The time sheet's answer ("yyyy-MM-dd HH:mm:ss", the year perhaps with "-"), or null when it was cancelled.
    Q_INVOKABLE void answerTime(const QVariant& text);
    Q_INVOKABLE void save();
    // The page goes (back, closed by its opener): nothing that ends later touches it.
    Q_INVOKABLE void leave() { m_left = true; }

    QCoro::Task<> runPickImages();
    QCoro::Task<> runSave();

    // Now as a compact story time, the year unpadded.
    static QString today(const QDateTime& now);
    static QString today();
    // One second after a compact story time, carrying into minute, hour, day, month and year on the digits after
    // the sign; today for a time that is not a sign and 14 digits.
    static QString insertTimePlus1(const QString& time);
    // The absolute year, left-padded to four digits.
    static QString y4(int year);
    // "-0500-03-04 05:06:07" -> "-05000304050607".
    static QString compactStoryTime(const QString& text);
    // Texts the server's story list cannot carry: it separates stories with "§".
    static bool holdsListSeparators(const QString& text);

    void classBegin() override;
    void componentComplete() override { start(); }

signals:
    void inputsChanged();
    void contentChanged();
    void photosChanged();
    void storyTimeChanged();
    void savingChanged();
    void toastRequested(const QString& message);
    // true once the story is queued.
    void closeRequested(const QVariant& result);

private:
    bool stillShown() const { return !m_left; }

    StoryEditServices m_services;
    QVariant m_itemInput;
    StoryItem m_item;
    bool m_hasItem = false;
    QString m_insertAfterTime;
    bool m_started = false;
    QString m_content;
    QStringList m_photos;
    QString m_storyTime;
    bool m_saving = false;
    bool m_picking = false;
    bool m_left = false;
};
