/*
 * Tests the UTF-8 conversion and the splitting of command lines, first on tables of strings, then
 * on a command line that passes through the system to a real child. For the latter the test starts
 * this program with a flag; main then prints the collected arguments to a pipe as hex lines, and
 * argumentsOfChild turns them back into words. Hex keeps the transport plain ASCII, whatever bytes
 * an argument holds.
 */
#include "win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// UTF-16 from code units, so the tables can hold unpaired surrogates.
std::wstring units(std::initializer_list<unsigned> values)
{
    std::wstring text;
    for (unsigned v : values)
        text.push_back(static_cast<wchar_t>(v));
    return text;
}

struct ConversionCase {
    const char* name;
    std::wstring input;
    std::string expected;
};

struct SplitCase {
    const char* name;
    std::wstring commandLine;
    Words expected;
};

// Started by the test with a real command line: prints each argument it collected as hex, one a line.
int printOwnArguments()
{
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (const std::string& word : win32::CollectCommandLineArguments()) {
        // The unsigned type matters: a UTF-8 byte such as 0xF0 would be negative as a signed char,
        // and the shift would index before the digits. Here it gives f and 0.
        for (unsigned char c : word) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        out += '\n';
    }
    DWORD written = 0;
    // WriteFile skips the C runtime's text mode, so each newline stays one byte and no carriage
    // return gets into the hex.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    return 0;
}

// Takes two digits at a time, so 6162 gives ab; an empty line gives an empty word.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs this program as a child with the given command-line tail; gives the arguments the child collected.
Words argumentsOfChild(const std::wstring& tail)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --print-arguments " + tail;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // Both ends were created inheritable, but the child needs only the write end; the read end
    // stays with the parent.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
    // The parent has to close its own write end before reading: the pipe ends only when the last
    // one is closed, and the loop below would otherwise wait forever.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started);
    std::string output;
    char buffer[512];
    DWORD got = 0;
    // Reading comes before waiting for the exit, so a child that fills the pipe is not stuck while
    // the parent waits for it. ReadFile fails once the child has ended and the pipe is empty.
    while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(child.hProcess, 30000);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    Words words;
    size_t start = 0;
    // Each word ends with a newline, so two newlines in a row yield an empty word and positions
    // are kept.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        words.push_back(fromHex(output.substr(start, end - start)));
    // The first word is the child's own flag.
    if (!words.empty())
        words.erase(words.begin());
    return words;
}

} // namespace

TEST(Utf16ToUtf8Test, ConvertsValidTextAndGivesEmptyForInvalid)
{
    // One unpaired surrogate makes the whole result empty; the valid letters around it are not
    // kept.
    const ConversionCase cases[] = {
        {"ascii", L"plain text", "plain text"},
        {"cjk", L"汉字与假名", "汉字与假名"},
        {"emoji pair", L"go 😀!", "go \xF0\x9F\x98\x80!"},
        {"empty", L"", ""},
        {"lone high surrogate", units({'a', 0xD83D, 'b'}), ""},
        {"lone low surrogate", units({0xDE00, 'x'}), ""},
        {"reversed pair", units({0xDE00, 0xD83D}), ""},
        {"high surrogate at the end", units({'a', 0xD83D}), ""},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(win32::Utf16ToUtf8(c.input.c_str()), c.expected) << c.name;
    EXPECT_EQ(win32::Utf16ToUtf8(nullptr), "");
}

TEST(CollectCommandLineArgumentsTest, SplitsByTheSystemRuleAndDropsTheProgramPath)
{
    // Backslashes are special only before a quote: two of them there give one backslash and the
    // quote still closes the word, while elsewhere each one stays. For an empty line the system
    // supplies the program's path as the only word, which is then dropped.
    const SplitCase cases[] = {
        {"program only", L"C:\\Apps\\Marlowfen.exe", {}},
        {"empty line", L"", {}},
        {"quoted program path", L"\"C:\\Program Files\\Marlowfen.exe\" a b", {"a", "b"}},
        {"quoted word with blanks", L"m.exe \"two words\" x", {"two words", "x"}},
        {"escaped quote", L"m.exe say\\\"hi\\\"", {"say\"hi\""}},
        {"backslashes before a quote", L"m.exe \"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        {"backslashes alone", L"m.exe C:\\a\\\\b", {"C:\\a\\\\b"}},
        {"empty quoted word", L"m.exe \"\" z", {"", "z"}},
        {"cjk and emoji", L"m.exe 汉字 😀", {"汉字", "\xF0\x9F\x98\x80"}},
        {"unpaired surrogate keeps positions", L"m.exe a " + units({0xD800}) + L" c", {"a", "", "c"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(win32::CollectCommandLineArguments(c.commandLine.c_str()), c.expected) << c.name;
}

TEST(CollectCommandLineArgumentsTest, ChildStartedWithARealCommandLineGetsItsWords)
{
    const std::wstring tail = L"汉字 \"with blank\" 😀 \"\" quote\\\"d " + units({0xDC00}) + L" last";
    // The empty quoted word and the lone surrogate both arrive as empty strings, so the words
    // after them keep their places.
    const Words expected = {"汉字", "with blank", "\xF0\x9F\x98\x80", "", "quote\"d", "", "last"};
    EXPECT_EQ(argumentsOfChild(tail), expected);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--print-arguments")
        return printOwnArguments();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
