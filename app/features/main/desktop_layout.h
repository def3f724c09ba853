#pragma once

#include <QObject>
#include <QQmlEngine>

// The desktop layout's geometry: when it applies, and the list-width rule of every two-pane view.
namespace DesktopLayout {

inline constexpr qreal kRailWidth = 68;
inline constexpr qreal kMinListWidth = 150;
inline constexpr qreal kMaxListWidth = 420;
inline constexpr qreal kMinDetailWidth = 420;
inline constexpr qreal kMinWindowWidth = 900;
inline constexpr qreal kPhoneFrameWidth = 450;
inline constexpr qreal kChatListStartWidth = 296;

// The desktop layout applies for the desktop style on a desktop platform and a window at least 900 wide.
bool applies(bool usesDesktopLayout, qreal windowWidth);

// min(420, max(150, W - 68 - 420)).
qreal maxListWidth(qreal windowWidth);
// The stored width limited to 150..max.
qreal shownListWidth(qreal storedWidth, qreal windowWidth);
// The stored width after a splitter drag of dx: (shown + dx) limited to 150..max.
qreal draggedListWidth(qreal storedWidth, qreal dx, qreal windowWidth);

} // namespace DesktopLayout

// The adjustable list of one two-pane view: the stored width lives as long as the view; the shown width follows
// the window's width without changing what is stored.
class SplitPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal storedWidth READ storedWidth WRITE setStoredWidth NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal shownWidth READ shownWidth NOTIFY changed)
    Q_PROPERTY(qreal maxWidth READ maxWidth NOTIFY changed)

public:
    explicit SplitPaneState(QObject* parent = nullptr);

    qreal storedWidth() const { return m_stored; }
    void setStoredWidth(qreal width);
    qreal windowWidth() const { return m_window; }
    void setWindowWidth(qreal width);
    qreal shownWidth() const;
    qreal maxWidth() const;

    // A splitter drag by dx (positive to the right).
    Q_INVOKABLE void drag(qreal dx);

signals:
    void changed();

private:
    qreal m_stored = DesktopLayout::kChatListStartWidth;
    qreal m_window = 0;
};
