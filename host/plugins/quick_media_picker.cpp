/*
 * Lets the member choose media files in a Qt Quick file dialog and returns their local paths. The
 * three public methods set the folder and the name filters, and all end in pick, which builds the
 * dialog, opens it and suspends until it is accepted or rejected. Cancelling is not an error: it
 * gives an empty list or nullopt, while a missing window or a dialog that cannot be built throws
 * PluginError.
 */
#include "quick_media_picker.h"

#include "core/platform/plugins/plugin_error.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include <qcoro/qcorosignal.h>

namespace {

// The dialog's type belongs to a QML module, so it is made from this small source at run time and
// then reached by property, signal and method names.
constexpr const char* kDialog = "import QtQuick.Dialogs\nFileDialog {}\n";

// Turns the dialog's two endings into one signal to await.
class DialogEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void done(bool accepted);
public slots:
    void accept() { emit done(true); }
    void reject() { emit done(false); }
};

// Sets both colours in each of the palette's three groups, so the row looks the same when the
// window loses focus. A popup without a palette object is left as it is.
void setHighlight(QObject* popup, const QColor& highlight, const QColor& text)
{
    auto* palette = popup->property("palette").value<QObject*>();
    if (!palette)
        return;
    for (const char* group : {"active", "inactive", "disabled"}) {
        if (auto* colours = palette->property(group).value<QObject*>()) {
            colours->setProperty("highlight", highlight);
            colours->setProperty("highlightedText", text);
        }
    }
}

// The style marks the chosen row in white on a pale wash of the highlight, which cannot be read. The app's list
// text on a wash of its bar blue can, in every state of the window.
void makeChosenRowReadable(QQuickWindow* window)
{
    const QColor barBlue(0x48, 0x88, 0xF9);
    const QColor text(0x3B, 0x3B, 0x3B);
    // The popup's own item sits in the window's overlay, a child of the popup object.
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        for (QQuickItem* item : layer->childItems()) {
            // The item's QObject parent is the popup, unlike its visual parent, which is the
            // overlay layer. A native dialog has no such popup, so nothing is changed then.
            QObject* popup = item->parent();
            if (!popup || !popup->inherits("QQuickFileDialogImpl"))
                continue;
            setHighlight(popup, barBlue, text);
        }
    }
}

} // namespace

QuickMediaPicker::QuickMediaPicker(QQmlEngine* engine, QQuickWindow* window)
    : m_engine(engine)
    , m_window(window)
{
}

QCoro::Task<std::optional<QString>> QuickMediaPicker::pickVideo()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Built before the await: GCC 12 mishandles temporaries inside a co_await.
    const QStringList filters{QStringLiteral("Videos (*.mp4 *.mov *.m4v)"), QStringLiteral("All files (*)")};
    const QStringList picked = co_await pick(false, folder, filters);
    if (picked.isEmpty())
        co_return std::nullopt;
    co_return picked.first();
}

QCoro::Task<QStringList> QuickMediaPicker::pickImages(int maxCount, int /*jpegQuality*/)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList filters{QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.heic)")};
    const QStringList picked = co_await pick(maxCount > 1, folder, filters);
    // Cuts the choice to the limit: five files picked with maxCount 3 give the first three, and a
    // limit of zero or less gives an empty list.
    co_return picked.mid(0, std::max(0, maxCount));
}

QCoro::Task<std::optional<QString>> QuickMediaPicker::pickImage(int /*maxWidth*/, int jpegQuality)
{
    const QStringList picked = co_await pickImages(1, jpegQuality);
    if (picked.isEmpty())
        co_return std::nullopt;
    co_return picked.first();
}

QCoro::Task<QStringList> QuickMediaPicker::pick(bool many, QString folder, QStringList filters)
{
    // Both pointers turn null when their objects are destroyed, which can happen before a later
    // pick.
    if (!m_engine || !m_window)
        throw PluginError(QStringLiteral("no window to open the file dialog over"));
    QQmlComponent component(m_engine);
    component.setData(kDialog, QUrl(QStringLiteral("qrc:/host/MediaPickerDialog.qml")));
    const QVariantMap properties{
        {QStringLiteral("parentWindow"), QVariant::fromValue(static_cast<QWindow*>(m_window.data()))},
        {QStringLiteral("fileMode"), many ? 2 : 0}, // FileDialog.OpenFiles : FileDialog.OpenFile
        {QStringLiteral("nameFilters"), filters},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)}};
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog)
        throw PluginError(QStringLiteral("the file dialog cannot be made: ") + component.errorString());
    // Declared after the dialog, so it is destroyed first and its connections go with it. Both
    // objects live in the coroutine's frame and stay alive across the await.
    DialogEnd end;
    // The dialog is known here only as a QObject, so the signals are connected by name.
    QObject::connect(dialog.get(), SIGNAL(accepted()), &end, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &end, SLOT(reject()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    // Must follow the open call, since the popup's item is looked for in the window's overlay.
    makeChosenRowReadable(m_window);
    const bool accepted = co_await qCoro(&end, &DialogEnd::done);
    if (!accepted)
        co_return QStringList();
    QStringList paths;
    for (const QUrl& url : dialog->property("selectedFiles").value<QList<QUrl>>())
        paths << url.toLocalFile();
    co_return paths;
}

#include "quick_media_picker.moc"
