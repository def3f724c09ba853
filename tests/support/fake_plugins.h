/*
 * Stands in for the platform plug-ins with objects whose answers a test sets through public fields
 * and whose received calls it reads back from them. FakePlugins hands one of each to
 * PluginRegistry when built and takes them out when destroyed, so it has to outlive the code that
 * looks plug-ins up. The fakes answer from memory without waiting, except the media picks, which
 * can be held at a gate.
 */
#pragma once

#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/clipboard.h"
#include "core/platform/plugins/connectivity.h"
#include "core/platform/plugins/media_picker.h"
#include "core/platform/plugins/plugin_error.h"
#include "core/platform/plugins/screen_info.h"
#include "core/platform/plugins/secure_storage.h"
#include "core/platform/plugins/url_launcher.h"
#include "core/platform/plugins/window_manager.h"

#include <QStringList>

#include "support/pause_gate.h"

#include <map>

// In-memory secure store; `failing` makes every call raise like a locked keyring.
class FakeSecureStorage final : public SecureStorage {
public:
    std::map<QString, QString> values;
    bool failing = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Thrown inside a coroutine, so the error is stored in the task and comes out where the
        // caller awaits it, not at the call itself.
        if (failing)
            throw PluginError(QStringLiteral("keyring locked"));
        auto it = values.find(key);
        // A missing key gives nullopt, which stays distinct from a key stored with an empty
        // string.
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failing)
            throw PluginError(QStringLiteral("keyring locked"));
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failing)
            throw PluginError(QStringLiteral("keyring locked"));
        // Erasing an absent key does nothing, so removing twice succeeds.
        values.erase(key);
        co_return;
    }
};

// Records what the app asked of the window.
class FakeWindowManager final : public WindowManager {
public:
    // Call names in the order they came, so a test can check that setSize preceded show. Arguments
    // are kept in the fields below, where a later call overwrites an earlier one; size() leaves no
    // entry.
    QStringList calls;
    QSize currentSize{1280, 720};
    QSize minimumSize;
    QString title;
    bool visible = false;
    bool resizable = false;

    QCoro::Task<> ensureInitialized() override
    {
        calls << QStringLiteral("ensureInitialized");
        co_return;
    }
    QCoro::Task<> waitUntilReadyToShow() override
    {
        calls << QStringLiteral("waitUntilReadyToShow");
        co_return;
    }
    void setSize(QSize s) override
    {
        calls << QStringLiteral("setSize");
        // Taken as given: minimumSize is recorded but does not limit it.
        currentSize = s;
    }
    QSize size() const override { return currentSize; }
    void setMinimumSize(QSize s) override
    {
        calls << QStringLiteral("setMinimumSize");
        minimumSize = s;
    }
    void center() override { calls << QStringLiteral("center"); }
    void setTitle(const QString& t) override
    {
        calls << QStringLiteral("setTitle");
        title = t;
    }
    void show() override
    {
        calls << QStringLiteral("show");
        visible = true;
    }
    void focus() override { calls << QStringLiteral("focus"); }
    void setResizable(bool r) override
    {
        calls << QStringLiteral("setResizable");
        resizable = r;
    }
};

class FakeConnectivity final : public Connectivity {
public:
    Status status = Status::Online;
    // Holds a single listener; setting another replaces it.
    std::function<void(Status)> listener;

    QCoro::Task<Status> check() override { co_return status; }
    void setListener(std::function<void(Status)> l) override { listener = std::move(l); }
    // Stores the status before calling the listener, so a check() made from inside the listener
    // already sees the new value. The listener runs within this call, even when the status is the
    // same as before.
    void change(Status s)
    {
        status = s;
        if (listener)
            listener(s);
    }
};

class FakeUrlLauncher final : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        // Reports success whatever the URL; the list keeps the order and any repeats.
        opened << url;
        return true;
    }
};

class FakeScreenInfo final : public ScreenInfo {
public:
    QRect geometry{0, 0, 1920, 1040};
    QRect availableGeometry() const override { return geometry; }
    // At 1.0, logical and device pixels are the same, so expected sizes need no scaling.
    qreal devicePixelRatio() const override { return 1.0; }
};

// Answers picks with what the test put in; `failure` makes a pick raise. Picks pass `gate` first, so a test can
// hold one while the page goes.
class FakeMediaPicker final : public MediaPicker {
public:
    std::optional<QString> video;
    QStringList images;
    QString failure;
    // Counted before the gate, as are the last arguments, so a test can see that a pick has
    // started while it is still held.
    int picks = 0;
    int lastMaxCount = 0;
    int lastMaxWidth = 0;
    int lastQuality = 0;
    PauseGate gate;

    QCoro::Task<std::optional<QString>> pickVideo() override
    {
        ++picks;
        co_await gate.pass();
        // Read after the gate, so a test may still set the failure or the answer while the pick is
        // waiting.
        if (!failure.isEmpty())
            throw PluginError(failure);
        co_return std::optional<QString>(video);
    }
    QCoro::Task<QStringList> pickImages(int maxCount, int jpegQuality) override
    {
        ++picks;
        lastMaxCount = maxCount;
        lastQuality = jpegQuality;
        co_await gate.pass();
        if (!failure.isEmpty())
            throw PluginError(failure);
        // With five images set and maxCount 3 the first three come back; a shorter list comes back
        // whole.
        co_return images.mid(0, maxCount);
    }
    QCoro::Task<std::optional<QString>> pickImage(int maxWidth, int jpegQuality) override
    {
        ++picks;
        lastMaxWidth = maxWidth;
        lastQuality = jpegQuality;
        co_await gate.pass();
        if (!failure.isEmpty())
            throw PluginError(failure);
        // No images gives nullopt, the same answer pickVideo() gives while `video` is unset.
        if (images.isEmpty())
            co_return std::nullopt;
        co_return std::optional<QString>(images.first());
    }
};

// Keeps what was copied.
class FakeClipboard final : public Clipboard {
public:
    QString copied;
    void setText(const QString& text) override { copied = text; }
    QString text() const override { return copied; }
};

// Registers a fresh fake of every plug-in and removes them again when it goes.
struct FakePlugins {
    // Shared with the registry, so a field changed here after registration is seen by the code
    // under test.
    std::shared_ptr<FakeSecureStorage> secureStorage = std::make_shared<FakeSecureStorage>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeScreenInfo> screenInfo = std::make_shared<FakeScreenInfo>();
    std::shared_ptr<FakeMediaPicker> mediaPicker = std::make_shared<FakeMediaPicker>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();

    FakePlugins()
    {
        PluginRegistry::set<SecureStorage>(secureStorage);
        PluginRegistry::set<WindowManager>(windowManager);
        PluginRegistry::set<Connectivity>(connectivity);
        PluginRegistry::set<UrlLauncher>(urlLauncher);
        PluginRegistry::set<ScreenInfo>(screenInfo);
        PluginRegistry::set<MediaPicker>(mediaPicker);
        PluginRegistry::set<Clipboard>(clipboard);
    }
    ~FakePlugins()
    {
        // The destructor's body runs before the members are released, so each fake still exists
        // while it is taken out of the registry.
        PluginRegistry::remove<SecureStorage>();
        PluginRegistry::remove<WindowManager>();
        PluginRegistry::remove<Connectivity>();
        PluginRegistry::remove<UrlLauncher>();
        PluginRegistry::remove<ScreenInfo>();
        PluginRegistry::remove<MediaPicker>();
        PluginRegistry::remove<Clipboard>();
    }
};
