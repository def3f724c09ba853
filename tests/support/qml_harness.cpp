/*
 * Shows one loaded QML item in a window and drives it with Qt events. The load methods each build
 * a component and pass it through create() to adopt(), which makes the result the current root in
 * place of the one before. Lookups start from that root or from the window's visual tree, and
 * input and grabs call settle() so that they act on an up-to-date scene.
 */
#include "support/qml_harness.h"

#include "core/widgets/app_toast.h"
#include "core/widgets/popup_focus_return.h"

#include <QDir>
#include <QQmlComponent>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

QmlHarness::QmlHarness(QSize windowSize)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_window(std::make_unique<QQuickWindow>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window->resize(windowSize);
    // As in the app: a closed popup gives the keys back to the item that had them.
    PopupFocusReturn::install(m_window.get());
    m_window->show();
}

// Clearing the pointer makes find() return null afterwards and keeps the destructor from deleting
// the item again.
void QmlHarness::unload()
{
    delete m_root;
    m_root = nullptr;
}

// The item goes first, while its window and engine still exist, and the engine goes last because
// QML objects depend on it.
QmlHarness::~QmlHarness()
{
    delete m_root;
    m_window.reset();
    m_engine.reset();
}

// Takes ownership of the object. A null or non-visual object is reported as a test failure and
// leaves the earlier root in place; on success the earlier root is deleted, so pointers into it
// become invalid.
QQuickItem* QmlHarness::adopt(QObject* object, const QString& errors)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        ADD_FAILURE() << "QML load failed: " << errors.toStdString();
        return nullptr;
    }
    delete m_root;
    m_root = item;
    // This sets the visual parent only, not the QObject parent, so the harness still has to delete
    // the item itself.
    item->setParentItem(m_window->contentItem());
    item->setSize(m_window->size());
    settle();
    return item;
}

QQuickItem* QmlHarness::create(QQmlComponent& component, const QVariantMap& properties)
{
    // A component may load asynchronously, so events are handled in turns of up to 10 ms until it
    // is ready or has failed.
    while (component.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Creating from a component that is not ready crashes in this Qt version.
    if (!component.isReady())
        return adopt(nullptr, component.errorString());
    QObject* object = component.createWithInitialProperties(properties);
    return adopt(object, component.errorString());
}

QQuickItem* QmlHarness::loadUrl(const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(m_engine.get(), url);
    return create(component, properties);
}

QQuickItem* QmlHarness::loadType(const QString& typeName, const QVariantMap& properties)
{
    return loadQml("import QtQuick\nimport Marlowfen\n" + typeName.toUtf8() + " {}\n", properties);
}

QQuickItem* QmlHarness::loadQml(const QByteArray& qml, const QVariantMap& properties)
{
    QQmlComponent component(m_engine.get());
    // The URL is the base for relative paths in the inline text and the name shown in its error
    // messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
    return create(component, properties);
}

QQuickItem* QmlHarness::find(const QString& objectName) const
{
    if (!m_root)
        return nullptr;
    // findChild looks only at descendants, so the root's own name is checked here.
    if (m_root->objectName() == objectName)
        return m_root;
    return m_root->findChild<QQuickItem*>(objectName);
}

// Depth first, an item before its children; with duplicate names the first one met wins.
QQuickItem* QmlHarness::findInTree(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findInTree(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem* QmlHarness::findInWindow(const QString& objectName) const
{
    return findInTree(m_window->contentItem(), objectName);
}

QQuickItem* QmlHarness::findAnywhere(const QString& objectName) const
{
    QQuickItem* item = findInWindow(objectName);
    return item ? item : find(objectName);
}

bool QmlHarness::isLaidOut(const QQuickItem* item)
{
    return isVisible(item) && item->width() > 0 && item->height() > 0;
}

QString QmlHarness::textOf(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QString QmlHarness::toastText()
{
    QQuickItem* toast = AppToast::instance().current();
    auto* text = toast ? toast->findChild<QQuickItem*>(QStringLiteral("appToastText")) : nullptr;
    return text ? text->property("text").toString() : QString();
}

// Settles first so the position is the laid-out one: an item of 100 x 40 at scene position (30,
// 200) is clicked at (80, 220). True means the click was sent, not that this item handled it.
bool QmlHarness::clickItem(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    settle();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
    return true;
}

bool QmlHarness::click(const QString& objectName) { return clickItem(find(objectName)); }

bool QmlHarness::typeText(const QString& objectName, const QString& text)
{
    QQuickItem* item = find(objectName);
    if (!item)
        return false;
    item->forceActiveFocus();
    settle();
    // ASCII letters and digits get their real key code, so 'a' is sent as 65 (Key_A) and '7' as
    // 55; other characters, such as '-', go as Key_unknown and count only through their text.
    for (const QChar c : text) {
        // Windows have no keyClicks; each character goes as a press and release carrying its text.
        const int key = c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window.get(), &press);
        QCoreApplication::sendEvent(m_window.get(), &release);
    }
    settle();
    return true;
}

// One pass can queue work for the next, hence three. Deferred deletions are sent explicitly
// because processEvents() does not deliver them here.
void QmlHarness::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        if (m_root)
            m_root->polish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QImage QmlHarness::grab()
{
    settle();
    return m_window->grabWindow();
}

// The folder is created when missing, and a picture with the same name is overwritten.
QString QmlHarness::grabTo(const QString& name)
{
    const QString dir = QStringLiteral(MARLOWFEN_TEST_OUTPUT_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return grab().save(path) ? path : QString();
}
