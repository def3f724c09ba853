/*
 * Converts UTF-16 to UTF-8 and splits a command line into UTF-8 arguments by the system's own
 * rule.
 */
#include "win32_text.h"

#include <windows.h>

#include <shellapi.h>

namespace win32 {

std::string Utf16ToUtf8(const wchar_t* text)
{
    if (!text)
        return {};
    // The length query counts the terminator, since the whole input (-1) is measured.
    const int withTerminator =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 means invalid input and 1 means only the terminator; both give an empty string.
    if (withTerminator <= 1)
        return {};
    std::string result(static_cast<size_t>(withTerminator - 1), '\0');
    const int inputLength = static_cast<int>(wcslen(text));
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, inputLength, result.data(),
                                            withTerminator - 1, nullptr, nullptr);
    if (written != withTerminator - 1)
        return {};
    return result;
}

std::vector<std::string> CollectCommandLineArguments(const wchar_t* commandLine)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(commandLine ? commandLine : GetCommandLineW(), &count);
    if (!words)
        return {};
    std::vector<std::string> result;
    // Word 0 is the program path. A word that cannot be converted is kept as an empty string, so
    // the later ones do not move up.
    for (int i = 1; i < count; ++i)
        result.push_back(Utf16ToUtf8(words[i]));
    LocalFree(words);
    return result;
}

} // namespace win32
