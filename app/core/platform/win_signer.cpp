/*
 * On Windows, has the system verify a file's signature and gives the SHA-256 of the certificate
 * that signed it, as hexadecimal text. The verification leaves a state behind, from which the
 * signer's certificate is read. TrustState closes that state on leaving, so whatever is taken from
 * it must be copied before then.
 */
#include "core/platform/win_signer.h"

#ifdef _WIN32

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#ifdef _MSC_VER
#pragma comment(lib, "wintrust")
#pragma comment(lib, "crypt32")
#endif

namespace {

// Ends the trust check's state whatever way the check leaves.
class TrustState {
public:
    explicit TrustState(WINTRUST_DATA& data, GUID& action)
        : m_data(data)
        , m_action(action)
    {
    }
    ~TrustState()
    {
        m_data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_action, &m_data);
    }
    TrustState(const TrustState&) = delete;
    TrustState& operator=(const TrustState&) = delete;

private:
    WINTRUST_DATA& m_data;
    GUID& m_action;
};

// Each byte gives two digits, high half first: 0xAF gives "af", so a 32-byte digest gives 64
// digits.
std::string hex(const BYTE* bytes, DWORD size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

} // namespace

std::optional<std::string> WinSigner::verifiedSignerSha256(const std::wstring& path)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // Made after the verify call, which fills in the state handle, and before the status test,
    // because a refused file leaves a state to close as well. Declared after data and action, it
    // is destroyed before them.
    const TrustState state(data, action);
    if (status != ERROR_SUCCESS)
        return std::nullopt;

    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    if (!provider)
        return std::nullopt;
    // Index 0 with FALSE asks for the first signer itself, not for a countersigner such as a time
    // stamp.
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return std::nullopt;
    // The first certificate of the signer's chain is the one that signed the file.
    PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    BYTE digest[32];
    DWORD size = sizeof(digest);
    if (!CertGetCertificateContextProperty(certificate, CERT_SHA256_HASH_PROP_ID, digest, &size) || size != 32)
        return std::nullopt;
    return hex(digest, size);
}

#endif
