#pragma once

#include <string>
#include <vector>

namespace win32 {

// UTF-8 of a NUL-terminated UTF-16 text; empty when it is absent, empty or not valid UTF-16 (no replacement
// characters are ever made up).
std::string Utf16ToUtf8(const wchar_t* text);

// The words of a command line after the program path, each as UTF-8, split by the system's rule (the one that
// builds argv). commandLine: the process's own when null. A word that is not valid UTF-16 becomes an empty text in
// its place; a line that cannot be split gives no words.
std::vector<std::string> CollectCommandLineArguments(const wchar_t* commandLine = nullptr);

} // namespace win32
