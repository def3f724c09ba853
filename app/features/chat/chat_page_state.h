#pragma once

#include "core/utils/clock.h"
#include "features/chat/chat_page_services.h"
#include "features/chat/emoji_input_controller.h"
#include "features/chat/lecture_dialog_state.h"
#include "features/chat/message_list_model.h"

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// One conversation's page: the newest stored messages as bubble rows, following the chat controller; where the
// list stands (at the end or away, with the count of messages that came meanwhile); what the member may do here;
// the names, avatars and scores of the senders; and the page's centred tip.
class ChatPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY chatNameChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(MessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool isRoom READ isRoom NOTIFY chatNameChanged)
    Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY changed)
    Q_PROPERTY(QString peerAvatarUrl READ peerAvatarUrl NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString retryText READ retryText CONSTANT)
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY changed)
    Q_PROPERTY(int newCount READ newCount NOTIFY changed)
    Q_PROPERTY(QString newBadge READ newBadge NOTIFY changed)
    Q_PROPERTY(bool arrowShown READ arrowShown NOTIFY changed)
    Q_PROPERTY(bool canChat READ canChat NOTIFY changed)
    Q_PROPERTY(bool canLecture READ canLecture NOTIFY changed)
    Q_PROPERTY(bool canSeePeer READ canSeePeer NOTIFY changed)
    Q_PROPERTY(bool detailInColour READ detailInColour NOTIFY changed)
    Q_PROPERTY(QString detailTooltip READ detailTooltip NOTIFY chatNameChanged)
    Q_PROPERTY(int panel READ panel WRITE setPanel NOTIFY changed)
    Q_PROPERTY(EmojiInputController* input READ input CONSTANT)
    Q_PROPERTY(bool showInputBar READ showInputBar NOTIFY chatNameChanged)
    Q_PROPERTY(bool voiceMode READ voiceMode NOTIFY barChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY barChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY barChanged)
    Q_PROPERTY(QString sendIcon READ sendIcon NOTIFY barChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY barChanged)
    // The input bar's texts: emojis, more, send, inputHint, holdToTalk, recordingTip.
    Q_PROPERTY(QVariantMap barTexts READ barTexts CONSTANT)
    Q_PROPERTY(QString tipText READ tipText NOTIFY tipChanged)
    Q_PROPERTY(int tipSerial READ tipSerial NOTIFY tipChanged)

public:
    static constexpr int kBottomSlackPx = 40;
    static constexpr qint64 kTipMs = 2000;
    static constexpr int kTipLiftPx = 96;
    // The kinds asked in turn, until one is visible, for a peer the member may not chat with.
    static const QStringList& visibilityKinds();

    // From QML: services from the app's wiring of the engine; starts once the page's properties are set.
    explicit ChatPageState(QObject* parent = nullptr);
    // Tests: services of their own; start() begins the page.
    ChatPageState(ChatPageServices services, QString chatName, QString title, QObject* parent = nullptr);
    ~ChatPageState() override;

    QString chatName() const { return m_chatName; }
    void setChatName(const QString& chatName);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    MessageListModel* messages() { return &m_model; }
    bool isRoom() const;
    QString shownTitle() const;
    QString peerAvatarUrl() const;
    bool empty() const { return m_model.count() == 0; }
    QString emptyText() const;
    QString retryText() const;
    bool atBottom() const { return m_atBottom; }
    int newCount() const { return m_newCount; }
    // The arrow's badge: the count up to 99, "99+" from 100 on, empty for none.
    QString newBadge() const;
    bool arrowShown() const { return !m_atBottom && m_newCount > 0; }
    bool canChat() const { return m_canChat; }
    bool canLecture() const { return m_canLecture; }
    bool canSeePeer() const { return m_canSeePeer; }
    bool detailInColour() const { return isRoom() || m_canSeePeer; }
    QString detailTooltip() const;
    int panel() const { return m_panel; }
    void setPanel(int panel);
    EmojiInputController* input() { return &m_input; }
    // No bar at all in a centre room (nobody writes there) or without a conversation.
    bool showInputBar() const;
    bool voiceMode() const { return m_voiceMode; }
    bool sending() const { return m_sends > 0; }
    bool recording() const { return m_recording; }
    // The send/voice button: "key" in voice mode, else "send" with text to send, else "voice".
    QString sendIcon() const;
    bool sendEnabled() const { return m_sends == 0 && m_canChat; }
    static QVariantMap barTexts();
    QString draftKey() const { return QStringLiteral("temp_msg_") + m_chatName; }
    QString tipText() const { return m_tipText; }
    int tipSerial() const { return m_tipSerial; }
    const QString& peerNickname() const { return m_peerNickname; }
    qint64 peerScore() const { return m_peerScore; }
    qint64 myScore() const { return m_myScore; }
    const QHash<QString, QString>& senderAvatars() const { return m_senderAvatars; }
    const QHash<QString, QString>& senderNicknames() const { return m_senderNicknames; }
    const QHash<QString, qint64>& senderScores() const { return m_senderScores; }

    // The page's start, in order: messages, the member's records, permissions, then the listeners.
    void start();

    // The list's place after every scroll (the view measures; within 40 px of the end counts as the end).
    Q_INVOKABLE void setAtBottom(bool atBottom);
    // The arrow: to the end, count cleared.
    Q_INVOKABLE void jumpToLatest();
    // The header's detail action: the room's page, the member's page, or the tip when the member may not see it.
    Q_INVOKABLE void openDetail();
    // The send-state line of an own failed message.
    Q_INVOKABLE void retry(const QString& messageId);
    // One tip at a time, for 2 s; a newer one replaces it at once.
    Q_INVOKABLE void showCenteredTip(const QString& text);
    Q_INVOKABLE void hidePanel();
    // Back: pops when there is a page below, else the main shell.
    Q_INVOKABLE void goBack();

    // The input bar.
    Q_INVOKABLE void onSendOrVoiceTap();
    Q_INVOKABLE void onEmojiTap();
    Q_INVOKABLE void onMoreTap();
    Q_INVOKABLE void send();
    // The member's edit in the field: repaired, then kept as the draft.
    Q_INVOKABLE void memberEdited(const QString& text, int selectionStart, int selectionEnd);
    Q_INVOKABLE void onEmojiInsert(const QString& token);
    Q_INVOKABLE void onEmojiDelete();
    // A more-panel item: the picture (or video) pick, the lecture dialog, the happiness share or a share card.
    Q_INVOKABLE void onMoreItemTap(const QString& id);
    // Hold-to-talk: press, release, cancel.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void cancelRecording();

    // Media, lectures and shares. Each dialog is the view's: a request signal opens it, its answer comes back here.
    Q_INVOKABLE void answerMediaChoice(const QString& choice);        // "image", "video", or "" when dismissed
    Q_INVOKABLE void answerLectureDialog(LectureDialogState* dialog); // null: cancelled
    Q_INVOKABLE void answerShareDialog(bool share);
    Q_INVOKABLE void answerHappyDialog(bool share);
    // The bubbles' taps: a picture or a video (lecture) full screen.
    Q_INVOKABLE void openImagePreview(const QString& messageId);
    Q_INVOKABLE void openVideoPreview(const QString& messageId);

    // Message actions: the long press, the copy menu's taps, the save dialog's and report dialog's answers, the
    // avatar.
    Q_INVOKABLE void onMessageLongPress(const QString& messageId);
    Q_INVOKABLE void copyText(const QString& messageId);
    Q_INVOKABLE void showReportDialog(const QString& messageId);
    Q_INVOKABLE void answerReportDialog(const QString& messageId, const QVariant& reason);
    Q_INVOKABLE void answerSaveDialog(const QString& messageId, const QString& answer);
    Q_INVOKABLE void onAvatarTap(const QString& messageId);
    // The copy menu's place in its overlay: left, top, width, height, arrowDown, arrowX.
    Q_INVOKABLE static QVariantMap copyMenuPlace(const QRectF& bubble, const QSizeF& overlay, qreal copyWidth,
                                                 qreal reportWidth, qreal labelHeight);

    // The address rules of media bodies, over the stored server host.
    static QString resolveMediaUrl(const QString& path);
    static QString resolveRootUrl(const QString& path);
    // The video path of a video or lecture body: the "video_path" value, else the whole body.
    static QString videoPathOf(const QString& body);
    // The happiness share body: the nine values in the share's order, joined by "-".
    static QString happyBody(const HappyValueItem& item);
    // The happiness dialog's three rows of three rings: label, value (text), colour.
    static QVariantList happyRows(const HappyValueItem& item);

    // The steps themselves, for tests to await.
    QCoro::Task<> pickAndSendImage();
    QCoro::Task<> sendImage(QString path);
    QCoro::Task<> sendVideo(QString path);
    QCoro::Task<> sendLectureResult(LectureResult result);
    QCoro::Task<> shareCard(QString content, int type);
    QCoro::Task<> shareHappy();
    QCoro::Task<> report(QString reason, QString member, QString messageText);
    QCoro::Task<> saveMedia(ChatMessage message);
    QCoro::Task<> downloadAndSaveImage(ChatMessage message);
    QCoro::Task<> downloadAndSaveVideo(ChatMessage message);
    QCoro::Task<> avatarTap(ChatMessage message);
    QCoro::Task<> load();
    QCoro::Task<> loadPermissions();
    QCoro::Task<> loadUserInfo();
    QCoro::Task<> loadPeerAvatar();
    QCoro::Task<> loadSenderAvatars();
    QCoro::Task<> retryMessage(ChatMessage message);
    QCoro::Task<> onScoreChanged();
    QCoro::Task<> sendTyped();
    void restoreDraft();
    QCoro::Task<> saveDraft();
    QCoro::Task<> beginRecording();
    QCoro::Task<> endRecording();

    void classBegin() override;
    void componentComplete() override;

signals:
    void chatNameChanged();
    void changed();
    // The input bar's modes and its send/voice button.
    void barChanged();
    void tipChanged();
    // After the next frame the view jumps to the list's end.
    void scrollToEnd();
    // The view opens page (a type of the app's module) in the nearest navigator.
    void openPage(const QString& page, const QVariantMap& properties);
    // The view shows the app's toast.
    void toast(const QString& text);
    // A panel takes the keyboard's place: the field gives up the focus.
    void dropFocus();
    // The view pushes page over the whole window.
    void openFullScreenPage(const QString& page, const QVariantMap& properties);
    // The dialogs this page asks the view for.
    void mediaChoiceRequested();
    void lectureDialogRequested();
    void shareDialogRequested(const QString& content, const QString& image, const QString& title);
    void happyDialogRequested(const QVariantList& rows);
    void copyMenuRequested(const QString& messageId);
    void saveDialogRequested(const QString& messageId, const QString& title);
    void reportDialogRequested(const QString& messageId);

private:
    void pushContext();
    void markShownRead();
    void setVoiceMode(bool voiceMode);
    void beginSend();
    void endSend();
    void setRecording(bool recording);
    void saveDraftLater();
    QCoro::Task<std::optional<qint64>> scoreFor(QString name);
    QCoro::Task<> pickAfterChoice(QString choice);
    QCoro::Task<> pickImageAndSend();
    QCoro::Task<> sendVia(std::function<QCoro::Task<>()> send);
    std::optional<ChatMessage> messageById(const QString& messageId) const;
    // An own message's media may play from the local file this installation wrote or queued.
    QString localOrRoot(const QString& path, bool own) const;

    ChatPageServices m_services;
    bool m_started = false;
    QString m_chatName;
    QString m_title;
    MessageListModel m_model;
    bool m_atBottom = true;
    int m_newCount = 0;
    bool m_loadedOnce = false;
    bool m_roomSynced = false;
    bool m_membersRefreshed = false;
    QString m_peerAvatar;
    QHash<QString, QString> m_senderAvatars;
    QHash<QString, QString> m_senderNicknames;
    QHash<QString, qint64> m_senderScores;
    QSet<QString> m_queuedPaths;
    int m_panel = 0;
    bool m_canChat = true;
    bool m_canLecture = false;
    bool m_canSeePeer = true;
    QString m_peerNickname;
    qint64 m_peerScore = 0;
    qint64 m_myScore = 0;
    QString m_tipText;
    int m_tipSerial = 0;
    TimerHandle m_tipTimer;
    EmojiInputController m_input;
    bool m_voiceMode = false;
    int m_sends = 0; // text and voice sends under way
    std::shared_ptr<VoiceRecorder> m_recorder;
    bool m_recordStarting = false;
    bool m_releasedWhileStarting = false;
    bool m_cancelledWhileStarting = false;
    bool m_recording = false;
    QString m_recordPath;
    std::optional<qint64> m_recordStart;
    bool m_choosingMedia = false;
    bool m_lectureOpen = false;
    struct PendingShare {
        QString content;
        int type = 0;
    };
    std::optional<PendingShare> m_pendingShare;
    std::optional<QString> m_pendingHappy;
};
