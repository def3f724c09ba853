/*
 * Checks the pure rules of the update: reading the manifest, comparing versions, deciding whom to
 * prompt, and choosing the installer's address, the description and the manifest's address. No
 * network or dialog is involved; most tests are tables in which a row gives the inputs and the
 * expected result. The rules build on one another: parsed fields stay raw text, the resolving
 * functions pick between platform and common tags, and the prompt rule interprets what they
 * return. Addresses also depend on the files port, which comes from the environment.
 */
#include "features/update/update_info.h"
#include "features/update/update_service.h"

#include "core/config/app_config.h"

#include "support/env_scope.h"

#include <gtest/gtest.h>

namespace {

// The name is free text for messages. It is turned into a valid test name further down.
struct ParseCase {
    const char* name;
    const char* xml;
    const char* versionWin; // expected version_win
};

class ManifestParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ManifestParse, ReadsTheWindowsVersion)
{
    const ParseCase& c = GetParam();
    // Parsing has no error result: unusable input gives an empty version, which the prompt rule
    // later treats as no update.
    EXPECT_EQ(UpdateInfo::parse(QString::fromUtf8(c.xml)).version_win, QString::fromUtf8(c.versionWin)) << c.name;
}

// The rows describe a plain text search, not a full XML reader. Attributes, nested markup or CDATA
// make an element unusable, and the search then goes on to the next one with the same tag.
// Entities are not decoded. Closed comments are removed before the search, so "1.<!-- beta -->3"
// reads as "1.3" and a commented-out 9.9 is never found, while an unclosed comment removes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestParse,
    ::testing::Values(ParseCase{"plain", "<root><version_win>1.0.5</version_win></root>", "1.0.5"},
                      ParseCase{"trimmed across lines", "<version_win>\n  1.0.5 \t\n</version_win>", "1.0.5"},
                      ParseCase{"missing tag", "<root><version_apk>2.0</version_apk></root>", ""},
                      ParseCase{"empty text", "", ""},
                      ParseCase{"garbage", "\x01\x02 <<<>>> </version_win> <version_win", ""},
                      ParseCase{"html page", "<html><body><h1>404 Not Found</h1></body></html>", ""},
                      ParseCase{"attributes make it empty", "<version_win lang=\"x\">1.0.5</version_win>", ""},
                      ParseCase{"nested markup makes it empty", "<version_win><b>1.0.5</b></version_win>", ""},
                      ParseCase{"cdata is not interpreted", "<version_win><![CDATA[1.0.5]]></version_win>", ""},
                      ParseCase{"entities are kept", "<version_win>1&amp;2</version_win>", "1&amp;2"},
                      ParseCase{"first usable place wins",
                                "<version_win><b/></version_win><version_win>2.0</version_win>", "2.0"},
                      ParseCase{"first of two", "<version_win>1.1</version_win><version_win>1.2</version_win>", "1.1"},
                      ParseCase{"commented out element", "<!-- <version_win>9.9</version_win> -->", ""},
                      ParseCase{"commented out first, real second",
                                "<!--\n<version_win>9.9</version_win>\n--><version_win>1.2</version_win>", "1.2"},
                      ParseCase{"comment inside the element", "<version_win>1.<!-- beta -->3</version_win>", "1.3"},
                      ParseCase{"unclosed comment stays", "<version_win>1.4</version_win><!-- never closed", "1.4"},
                      ParseCase{"a longer tag name is another tag", "<version_win2>1.0</version_win2>", ""},
                      ParseCase{"version is not version_win", "<version>3.0</version>", ""}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest names may hold only letters, digits and underscores: "html page" becomes
        // "html_page". Two names that differ only in punctuation would collide. The cast is needed
        // because isalnum is undefined for negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(ManifestParseTest, ReadsEveryUsedTagOfAFullManifest)
{
    // The platform and common variants of a tag carry different values, so a mix-up such as
    // reading "cn_descr" for "cn_descr_win" changes the result. Flags and user lists are expected
    // as the raw text, including the blank in "ann, bob"; splitting is left to the prompt rule.
    const UpdateInfo info = UpdateInfo::parse(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<update>
  <version>0.1</version>
  <version_apk>2.1.0</version_apk><open_updata_apk>true</open_updata_apk><user_updata_apk>a,b</user_updata_apk>
  <cn_descr_apk>安卓</cn_descr_apk><en_descr_apk>android</en_descr_apk><description_apk>x</description_apk>
  <cn_url_apk>http://d.example/cn/app.apk</cn_url_apk><en_url_apk>http://d.example/en/app.apk</en_url_apk>
  <version_ios>3.0</version_ios><url_ios>https://apps.example</url_ios>
  <version_win>1.0.5</version_win><open_updata_win>false</open_updata_win><user_updata_win>ann, bob</user_updata_win>
  <cn_descr_win>修复问题</cn_descr_win><en_descr_win>Fixes</en_descr_win><description_win>Both</description_win>
  <cn_url_win>http://d.example/cn/setup.exe</cn_url_win><en_url_win>http://d.example/en/setup.exe</en_url_win>
  <open_updata>true</open_updata><user_updata>carl</user_updata>
  <cn_descr>通用</cn_descr><en_descr>Common</en_descr><description>Plain</description>
  <cn_url>http://d.example/c/</cn_url><en_url>http://d.example/e/</en_url>
</update>)"));
    // Fields not set here keep their defaults. The whole objects are compared, so a field that is
    // filled by mistake fails the test too.
    UpdateInfo expected;
    expected.version_apk = QStringLiteral("2.1.0");
    expected.open_updata_apk = QStringLiteral("true");
    expected.user_updata_apk = QStringLiteral("a,b");
    expected.cn_url_apk = QStringLiteral("http://d.example/cn/app.apk");
    expected.en_url_apk = QStringLiteral("http://d.example/en/app.apk");
    expected.version_ios = QStringLiteral("3.0");
    expected.version_win = QStringLiteral("1.0.5");
    expected.open_updata_win = QStringLiteral("false");
    expected.user_updata_win = QStringLiteral("ann, bob");
    expected.cn_descr_win = QStringLiteral("修复问题");
    expected.en_descr_win = QStringLiteral("Fixes");
    expected.description_win = QStringLiteral("Both");
    expected.cn_url_win = QStringLiteral("http://d.example/cn/setup.exe");
    expected.en_url_win = QStringLiteral("http://d.example/en/setup.exe");
    expected.open_updata = QStringLiteral("true");
    expected.user_updata = QStringLiteral("carl");
    expected.cn_descr = QStringLiteral("通用");
    expected.en_descr = QStringLiteral("Common");
    expected.description = QStringLiteral("Plain");
    expected.cn_url = QStringLiteral("http://d.example/c/");
    expected.en_url = QStringLiteral("http://d.example/e/");
    EXPECT_EQ(info, expected);
}

TEST(VersionTest, NormalizeVersion)
{
    // Normalizing is all or nothing: leading zeros go from every part, or the text comes back
    // untouched when it has a single part or a part that is not made of digits alone. A sign or a
    // blank is enough for that, as "1.-2" and " 1.2" show. A part of zeros keeps one of them, so
    // "0.00" becomes "0.0".
    const std::vector<std::pair<QString, QString>> cases = {
        {"1.0.04", "1.0.4"},
        {"01.002.3", "1.2.3"},
        {"1.0.0", "1.0.0"},
        {"0.00", "0.0"},
        {"007", "007"},         // one part: unchanged
        {"", ""},               // no part: unchanged
        {"1.0.4+2", "1.0.4+2"}, // a part that is not an integer: unchanged
        {"1.0.", "1.0."},       // an empty part: unchanged
        {"1.-2", "1.-2"},
        {" 1.2", " 1.2"},
        {"1.000000000000000000000000007", "1.7"}, // no overflow on long parts
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UpdateService::normalizeVersion(in), out) << in.toStdString();
}

TEST(VersionTest, IsVersionNewer)
{
    struct Case {
        const char* server;
        const char* local;
        bool newer;
    };
    const Case cases[] = {
        {"1.1", "1.0.9", true},    {"1.0.10", "1.0.9", true}, {"1.0.9", "1.0.10", false},
        {"1.0", "1.0.0", false},   {"1.0.0", "1.0", false},   {"1.0.1", "1.0", true},
        {"2.0-beta", "1.9", true}, {"1.0.4", "1.0.4", false}, {"1.0.4", "1.0.04", false},
        {"", "1.0", false},        {"1.0", "", true},         {"x.y", "0.0", false},
        {"1.a", "1.0", false},     {"10", "9", true},         {"99999999999999999999.0", "1.0", true},
        {"1.0.0.1", "1.0", true},  {"0.9", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::isVersionNewer(QString::fromLatin1(c.server), QString::fromLatin1(c.local)), c.newer)
            << c.server << " vs " << c.local;
}

TEST(PromptTest, NeedPromptRules)
{
    struct Case {
        const char* why;
        const char* local;
        const char* open;
        const char* server;
        const char* gray;
        const char* user;
        bool prompt;
    };
    // Both versions must be present and the server's must be newer before anything else counts; a
    // listed user with the same version gets no prompt. After that the flag must be exactly
    // "true", or the user must be in the list. "TRUE" does not open the update, but the list still
    // works beside it. Items are trimmed, so " ann " matches "ann", while case and length must
    // agree. The row ",," leaves no items at all.
    const Case cases[] = {
        {"no installed version", "", "true", "1.1", "", "ann", false},
        {"no server version", "1.0", "true", "", "", "ann", false},
        {"same version", "1.0.4", "true", "1.0.4", "ann", "ann", false},
        {"open to everybody", "1.0", "true", "1.1", "", "", true},
        {"open flag in capitals is not open", "1.0", "TRUE", "1.1", "", "ann", false},
        {"open flag in capitals, listed", "1.0", "TRUE", "1.1", "ann", "ann", true},
        {"nobody logged in", "1.0", "", "1.1", "ann", "", false},
        {"listed with blanks", "1.0", "false", "1.1", "zed ,  ann , bob", "ann", true},
        {"not listed", "1.0", "", "1.1", "zed,bob", "ann", false},
        {"listing is exact", "1.0", "", "1.1", "Ann,anne", "ann", false},
        {"empty items are dropped", "1.0", "", "1.1", ",,", "ann", false},
    };
    // The strings are plain ASCII, so the Latin-1 conversion changes nothing. The reason is
    // printed to identify a failing row.
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::needPrompt(QString::fromLatin1(c.local), QString::fromLatin1(c.open),
                                            QString::fromLatin1(c.server), QString::fromLatin1(c.gray),
                                            QString::fromLatin1(c.user)),
                  c.prompt)
            << c.why;
}

TEST(PromptTest, OpenFlagAndGrayListFallBackToTheCommonTags)
{
    UpdateInfo info;
    info.open_updata = QStringLiteral("true");
    info.user_updata = QStringLiteral("carl");
    info.open_updata_apk = QStringLiteral("false");
    // True asks for the Windows tag, which is still empty, so the common "true" is used. False
    // asks for the package's tag, whose "false" is not empty and therefore wins over the common
    // value.
    EXPECT_EQ(UpdateService::resolveOpenFlag(info, true), QStringLiteral("true"));
    EXPECT_EQ(UpdateService::resolveOpenFlag(info, false), QStringLiteral("false"));
    EXPECT_EQ(UpdateService::resolveGrayList(info, true), QStringLiteral("carl"));
    // A tag with any text overrides the common one, even a text like "no" that the prompt rule
    // does not know. The update is then closed, although the common flag says "true".
    info.open_updata_win = QStringLiteral("no");
    info.user_updata_win = QStringLiteral("dora");
    EXPECT_EQ(UpdateService::resolveOpenFlag(info, true), QStringLiteral("no"));
    EXPECT_EQ(UpdateService::resolveGrayList(info, true), QStringLiteral("dora"));
}

TEST(InstallerUrlTest, WindowsUpgradeUrl)
{
    // Port 80 is the default for http, so the expected addresses show no port. The variable is set
    // here to keep the result independent of the machine's environment.
    EnvScope filesPort("MARLOWFEN_FILES_PORT", "80");
    struct Case {
        const char* package;
        const char* windows;
        const char* url;
    };
    // A Windows address wins unchanged. Otherwise the package's address is reshaped: in the second
    // row port 8080, the query and the fragment are dropped and "a.apk" is replaced, giving
    // "/app/v2/Marlowfen.exe". An address ending in a slash is taken as a folder and gets the name
    // appended. Without a path or a valid address the result is empty, which the installer treats
    // as a failure.
    const Case cases[] = {
        {"http://d.example/a.apk", "http://w.example/setup.exe", "http://w.example/setup.exe"},
        {"http://d.example:8080/app/v2/a.apk?x=1#f", "", "http://d.example/app/v2/Marlowfen.exe"},
        {"https://d.example/a.apk", "", "https://d.example/Marlowfen.exe"},
        {"https://d.example/folder/", "", "https://d.example/folder/Marlowfen.exe"},
        {"http://d.example", "", ""},      // no path
        {"", "", ""},                      // nothing at all
        {"http://exa mple/a.apk", "", ""}, // not a URL
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::windowsUpgradeUrl(QString::fromLatin1(c.package), QString::fromLatin1(c.windows)),
                  QString::fromLatin1(c.url))
            << c.package;

    // Replaces the value while the first scope is still alive; locals are destroyed in reverse
    // order, so this one ends first. The port has to be read on each call, since a value
    // remembered from the loop above would give port 80.
    EnvScope otherFilesPort("MARLOWFEN_FILES_PORT", "8081");
    EXPECT_EQ(UpdateService::windowsUpgradeUrl("http://d.example:8080/app/a.apk", ""),
              "http://d.example:8081/app/Marlowfen.exe")
        << "on the files port";
}

TEST(InstallerUrlTest, PicksTheCountrysUrls)
{
    UpdateInfo info;
    info.cn_url_apk = QStringLiteral("http://d.example:81/cn/app.apk");
    info.en_url = QStringLiteral("http://d.example/common/en.apk");
    // Port 81 belongs to the package and is not carried over; the expected address takes its root
    // from the configuration. The folder "/cn" is kept.
    EXPECT_EQ(UpdateService::installerUrl(info, true), AppConfig::rootUrl("d.example") + "/cn/Marlowfen.exe");
    // No English package address is set, so the common English one supplies the folder.
    EXPECT_EQ(UpdateService::installerUrl(info, false), AppConfig::rootUrl("d.example") + "/common/Marlowfen.exe");
    info.cn_url_win = QStringLiteral("http://w.example/Marlowfen_Setup.exe");
    EXPECT_EQ(UpdateService::installerUrl(info, true), QStringLiteral("http://w.example/Marlowfen_Setup.exe"));
    // An empty manifest gives an empty address, not one built from defaults.
    EXPECT_EQ(UpdateService::installerUrl(UpdateInfo{}, false), QString());
}

// Fields are added from the weakest to the strongest, and each step shows which text now wins. A
// Windows text beats a common one, and within a level the member's language beats the neutral
// text.
TEST(DescriptionTest, FirstNonEmptyTextInTheMembersLanguage)
{
    UpdateInfo info;
    EXPECT_EQ(UpdateService::description(info, true), QString());
    info.description = QStringLiteral("plain");
    EXPECT_EQ(UpdateService::description(info, true), QStringLiteral("plain"));
    info.cn_descr = QStringLiteral("通用");
    // A Chinese text is not shown to an English reader; the neutral one is used instead.
    EXPECT_EQ(UpdateService::description(info, true), QStringLiteral("plain"));
    EXPECT_EQ(UpdateService::description(info, false), QStringLiteral("通用"));
    info.description_win = QStringLiteral("win");
    // The neutral Windows text outranks the common Chinese one: being meant for Windows counts for
    // more than the language.
    EXPECT_EQ(UpdateService::description(info, false), QStringLiteral("win"));
    info.en_descr_win = QStringLiteral("Fixes");
    EXPECT_EQ(UpdateService::description(info, true), QStringLiteral("Fixes"));
    // The English Windows text leaves the Chinese result as it was.
    EXPECT_EQ(UpdateService::description(info, false), QStringLiteral("win"));
}

TEST(ManifestUrlTest, ChinaReadsFromTheDownloadFolderOthersFromTheDownloadHost)
{
    // The first host serves China and keeps the manifest in a "download" folder, while the second
    // serves it from its root. The roots come from the same configuration call as in the code
    // under test's other addresses, so a different files port does not break the comparison.
    EXPECT_EQ(UpdateService::manifestUrl("China", "cn.example", "dl.example").toString(),
              AppConfig::rootUrl("cn.example") + "/download/version_brisloe.xml");
    EXPECT_EQ(UpdateService::manifestUrl("Overseas", "cn.example", "dl.example").toString(),
              AppConfig::rootUrl("dl.example") + "/version_brisloe.xml");
}

} // namespace
