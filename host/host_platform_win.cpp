/*
 * Maps the host's platform steps onto the win32 layer. Console, instance claim and arguments are
 * short calls into it; adoptWindow takes the native handle, marks it as the instance's window,
 * applies the system theme and installs a filter that keeps passing that window's messages to the
 * theme code.
 */
#include "host_platform.h"

#include "win32_console.h"
#include "win32_single_instance.h"
#include "win32_text.h"
#include "win32_theme.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QQuickWindow>

namespace {

// The title bar follows the user's app theme when the system announces a colourisation change.
class ThemeNoticeFilter final : public QAbstractNativeEventFilter {
public:
    explicit ThemeNoticeFilter(HWND window)
        : m_window(window)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The message pointer is read as a MSG only for this event type.
        if (eventType != "windows_generic_MSG")
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        // The filter sees the messages of the whole application, so other windows are sorted out
        // here.
        if (msg->hwnd == m_window)
            win32::HandleThemeMessage(m_window, msg->message);
        // False lets Qt go on handling the message as usual.
        return false;
    }

private:
    HWND m_window;
};

// Adapts the Win32 layer; Qt's Windows platform does the window class, DPI and focus work.
class WindowsHostPlatform final : public HostPlatform {
public:
    void setUpConsole() override { win32::SetUpConsole(); }

    // Only the answer Another stops the start; every other outcome counts as claimed.
    bool claimSingleInstance() override { return win32::ClaimSingleInstance().claim != win32::InstanceClaim::Another; }

    QList<QByteArray> arguments(const QStringList&) override
    {
        QList<QByteArray> result;
        for (const std::string& word : win32::CollectCommandLineArguments())
            result.append(QByteArray::fromStdString(word));
        return result;
    }

    void adoptWindow(QQuickWindow* window) override
    {
        const auto handle = reinterpret_cast<HWND>(window->winId());
        win32::MarkInstanceWindow(handle);
        win32::ApplySystemTheme(handle);
        // Qt does not take ownership of the filter, so this object must keep it.
        m_themeFilter = std::make_unique<ThemeNoticeFilter>(handle);
        QCoreApplication::instance()->installNativeEventFilter(m_themeFilter.get());
    }

private:
    std::unique_ptr<ThemeNoticeFilter> m_themeFilter;
};

} // namespace

std::unique_ptr<HostPlatform> HostPlatform::create() { return std::make_unique<WindowsHostPlatform>(); }
