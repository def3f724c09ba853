/*
 * Tests how the theme setting in the registry turns into the window attribute for a dark title
 * bar. ThemeValue writes the real registry value and removes it again, while RecordingAccess
 * replaces only the call to the window manager and stores what it was given. One test applies the
 * theme directly to a made-up handle; the other sends messages to a real window whose procedure
 * passes them to the theme handler.
 */
#include "win32_theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

const wchar_t* const kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// One recorded call, with the value copied out of the caller's memory.
struct DwmCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};

// The real registry reader over the wine prefix's registry, with the window manager call recorded.
struct RecordingAccess {
    std::vector<DwmCall> calls;
    win32::ThemeAccess access()
    {
        win32::ThemeAccess a = win32::ThemeAccess::system();
        // The lambda keeps a pointer to this object, so the recorder has to outlive each access it
        // hands out.
        a.setWindowAttribute = [this](HWND window, DWORD attribute, const void* value, DWORD size) {
            // A size other than that of BOOL is recorded as -1, which equals neither TRUE nor
            // FALSE, and the pointer is not read.
            calls.push_back({window, attribute, size, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
            return S_OK;
        };
        return a;
    }
};

// Writes the theme value for one case; nothing written means the value is missing.
class ThemeValue {
public:
    // Deleting at both ends gives each case a clean start, even after an earlier run that broke
    // off. The result is ignored, since a value that is already missing is just what is wanted.
    ThemeValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme"); }
    ~ThemeValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme"); }
    void setDword(DWORD value)
    {
        ASSERT_EQ(
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &value, sizeof value),
            ERROR_SUCCESS);
    }
    void setText(const wchar_t* text)
    {
        // The size includes the terminator. For the text 0 that makes 2 * 2 = 4 bytes, as many as
        // a DWORD has, so only the type tells the two apart.
        const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, text, bytes),
                  ERROR_SUCCESS);
    }
};

// No such window needs to exist: the recorder stores the handle and never passes it to the system.
HWND fakeWindow() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234)); }

} // namespace

TEST(ApplySystemThemeTest, DarkOnlyForZeroAndNothingWhenUnreadable)
{
    struct Case {
        const char* name;
        std::optional<DWORD> dword;
        const wchar_t* text;
        std::optional<BOOL> dark; // none: no call at all
    };
    // Only 0 means dark; 2 counts as light. A missing value or one of the wrong type must lead to
    // no call, which is not the same as a call with FALSE.
    const Case cases[] = {
        {"dark apps", 0, nullptr, TRUE},
        {"light apps", 1, nullptr, FALSE},
        {"unknown value 2", 2, nullptr, FALSE},
        {"missing value", std::nullopt, nullptr, std::nullopt},
        {"text value", std::nullopt, L"0", std::nullopt},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so its destructor removes the value before the next case
        // begins.
        ThemeValue value;
        if (c.dword)
            value.setDword(*c.dword);
        if (c.text)
            value.setText(c.text);
        RecordingAccess recording;
        win32::ApplySystemTheme(fakeWindow(), recording.access());
        if (!c.dark) {
            EXPECT_TRUE(recording.calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(recording.calls.size(), 1u) << c.name;
        const DwmCall& call = recording.calls.front();
        EXPECT_EQ(call.window, fakeWindow()) << c.name;
        EXPECT_EQ(call.attribute, 20u) << c.name;
        EXPECT_EQ(call.size, 4u) << c.name;
        EXPECT_EQ(call.value, *c.dark) << c.name;
    }
}

namespace {

// Null except while the theme test has its recorder in place; the window procedure then leaves
// everything to the default handling.
RecordingAccess* g_recording = nullptr;

LRESULT CALLBACK themedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_recording && win32::HandleThemeMessage(window, message, g_recording->access()))
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The colourisation notice re-applies the theme: a member who switches to dark apps gets a dark title bar.
TEST(HandleThemeMessageTest, ColourisationNoticeFollowsTheNewTheme)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = themedWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MarlowfenThemeTest";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"theme", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    RecordingAccess recording;
    // Set only after the window exists, so messages sent during its creation cannot add calls.
    g_recording = &recording;
    ThemeValue value;
    value.setDword(1);
    // SendMessageW to a window of the same thread runs the procedure before it returns, so the
    // recorder can be checked straight away.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"other message"));
    EXPECT_TRUE(recording.calls.empty());
    value.setDword(0);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].window, window);
    EXPECT_EQ(recording.calls[0].value, TRUE);
    // Destroying the window sends it further messages, so the pointer to the local recorder is
    // cleared first.
    g_recording = nullptr;
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}
