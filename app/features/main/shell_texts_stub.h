/*
 * Supplies interface texts to C++ code and to QML views, each in one of two languages. A single
 * process-wide flag chooses the language, and both the namespace functions and the QML singleton's
 * getters reach it through pick(). The flag is read afresh on each call and no chosen text is
 * stored. QML bindings, however, evaluate a getter again only after changed() is emitted.
 */
#pragma once


#include <QString>

// Stand-in for the app's text table until it lands; removed then.
namespace ShellTextsStub {
// Inline, so all source files that include this header share one flag rather than each having a
// copy.
inline bool english = false;
inline QString pick(const char* en, const char* zh) { return QString::fromUtf8(english ? en : zh); }
inline QString tabCenter() { return pick("Vezuzi Dedoz", "zar"); }
inline QString tabContacts() { return pick("Comm", "通信"); }
inline QString tabAbo() { return pick("ABO", "个人管理"); }
inline QString tabStory() { return pick("My Story", "塔芬故事"); }
inline QString tabMine() { return pick("Other", "其它"); }
} // namespace ShellTextsStub

#include <QObject>
#include <QQmlEngine>

// The same stand-in texts for the views; removed with the above.
class ShellTextsStubQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShellTexts)
    QML_SINGLETON
    Q_PROPERTY(QString desktopSelectChat READ desktopSelectChat NOTIFY changed)
    Q_PROPERTY(QString desktopSelectChatHint READ desktopSelectChatHint NOTIFY changed)
    Q_PROPERTY(QString tapToReload READ tapToReload NOTIFY changed)
    Q_PROPERTY(QString offlineBanner READ offlineBanner NOTIFY changed)
    Q_PROPERTY(QString cancel READ cancel NOTIFY changed)
    Q_PROPERTY(QString save READ save NOTIFY changed)

public:
    static QString desktopSelectChat() { return ShellTextsStub::pick("Select a conversation", "选择一个会话开始聊天"); }
    static QString desktopSelectChatHint()
    {
        return ShellTextsStub::pick("Recent chats are listed on the left", "左侧列表显示最近会话，点击即可在此查看");
    }
    static QString tapToReload() { return ShellTextsStub::pick("Tap to reload", "点击重试"); }
    static QString offlineBanner()
    {
        return ShellTextsStub::pick("Offline mode: showing local data. Network features are unavailable.",
                                    "当前离线，正在显示本地数据；需要网络的功能暂不可用");
    }
    static QString cancel() { return ShellTextsStub::pick("Cancel", "取消"); }
    static QString save() { return ShellTextsStub::pick("Save", "保存"); }

    // The QML engine calls this for its singleton. C++ ownership stops an engine from deleting the
    // object, which would leave the static pointer dangling for the next engine.
    static ShellTextsStubQml* create(QQmlEngine*, QJSEngine*)
    {
        static ShellTextsStubQml* instance = new ShellTextsStubQml;
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }

signals:
    void changed();
};
