#pragma once

// The Windows trust check of a program file and the certificate that signed it. Plain Win32, no Qt, so the host's
// own build can use it too. Windows only; elsewhere this header declares nothing.
#ifdef _WIN32

#include <optional>
#include <string>

namespace WinSigner {

// The SHA-256 of the signer's certificate, as 64 lower-case hexadecimal digits, when WinVerifyTrust accepts the
// file's Authenticode signature (whole chain checked for revocation); nothing when it does not or when the signer
// cannot be read.
std::optional<std::string> verifiedSignerSha256(const std::wstring& path);

} // namespace WinSigner

#endif
