// Reads back the resources of this program, which is linked with the host's own resource script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies a resource of the running program byte for byte; the string may hold zeros, as its length
// comes from SizeofResource. A resource that is not found gives an empty string, which the tests
// check before they look inside.
std::string resourceText(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(data, SizeofResource(nullptr, found));
}

#pragma pack(push, 2)
// One entry as it lies in the resource. With 2-byte packing it takes 14 bytes; default alignment
// would pad it to 16, and every entry after the first would be read from the wrong place.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Reads the version block from the program's file on disk; empty when there is none or it cannot
// be read. VerQueryValueW hands out pointers into this block, so the caller has to keep it while
// using them.
std::vector<BYTE> ownVersionInfo()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(self, &ignored));
    if (block.empty() || !GetFileVersionInfoW(self, 0, static_cast<DWORD>(block.size()), block.data()))
        return {};
    return block;
}

std::wstring versionString(std::vector<BYTE>& block, const wchar_t* key)
{
    void* value = nullptr;
    UINT length = 0;
    // The table name is language and code page in hex: 0409 and 04e4, which is 1252. The version
    // test checks the same pair in the Translation value.
    const std::wstring path = L"\\StringFileInfo\\040904e4\\" + std::wstring(key);
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return static_cast<const wchar_t*>(value);
}

} // namespace

TEST(ResourcesTest, ManifestAsksForInvokerPerMonitorV2AndWindows10)
{
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    // The second search starts one character past the first hit. A separate closing tag would
    // count as a second hit too, so the element has to close itself.
    EXPECT_EQ(manifest.find("supportedOS", manifest.find("supportedOS") + 1), std::string::npos) << "one OS";
}

TEST(ResourcesTest, IconGroup101HoldsSevenSizesAt32Bits)
{
    const std::string group = resourceText(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    ASSERT_EQ(header->count, 7);
    // Seven entries make 6 + 7 * 14 = 104 bytes; the exact match ensures the entries read below
    // all lie inside the resource.
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
    std::vector<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        // The width is a single byte, so 256 does not fit and is stored as 0.
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bitCount, 32);
    }
    // The order counts as well: the entries have to run from the smallest to the largest.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0), nullptr);
}

TEST(ResourcesTest, VersionBlockCarriesTheProgramsNumbersAndNames)
{
    std::vector<BYTE> block = ownVersionInfo();
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 4));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 4));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1252);

    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } strings[] = {
        {L"FileVersion", L"1.0.04"},
        {L"ProductVersion", L"1.0.04"},
        {L"CompanyName", L"Marlowfen"},
        {L"FileDescription", L"Marlowfen"},
        {L"InternalName", L"Marlowfen"},
        {L"ProductName", L"Marlowfen"},
        {L"OriginalFilename", L"Marlowfen.exe"},
    };
    // The key is narrowed character by character for the failure message only, which works because
    // the keys are plain ASCII.
    for (const auto& s : strings)
        EXPECT_EQ(versionString(block, s.key), s.value) << std::string(s.key, s.key + wcslen(s.key));
    EXPECT_FALSE(versionString(block, L"LegalCopyright").empty());
}
