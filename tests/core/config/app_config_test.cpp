/*
 * Checks how AppConfig builds server addresses from a host name and two port settings in the
 * environment. Both tests fix the two variables through EnvScope before they ask for a URL, so the
 * expected ports don't depend on the shell that runs them.
 */
#include "core/config/app_config.h"

#include "support/env_scope.h"

#include <gtest/gtest.h>

TEST(AppConfigTest, BuildsTheServerUrlsFromAHost)
{
    EnvScope plugin("MARLOWFEN_PLUGIN_PORT", nullptr);
    EnvScope files("MARLOWFEN_FILES_PORT", nullptr);
    EXPECT_EQ(AppConfig::pluginUrl("h.test"), "http://h.test:9090/plugins/SkelbyPlugin/");
    EXPECT_EQ(AppConfig::imagesUrl("h.test"), "http://h.test/images");
    EXPECT_EQ(AppConfig::rootUrl("h.test"), "http://h.test");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "a/b.jpg"), "http://h.test/images/a/b.jpg");
    // The path is joined on as it is behind "/images/", so its own leading slash stays and two
    // stand in a row.
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "/a.jpg"), "http://h.test/images//a.jpg");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "https://cdn.test/x.png"), "https://cdn.test/x.png");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "httpish/x.png"), "httpish/x.png") << "any text beginning with http";
}

TEST(AppConfigTest, PortsAreSettingsOfTheDeployment)
{
    struct Case {
        const char* plugin;
        const char* files;
        const char* pluginUrl;
        const char* imagesUrl;
    };
    // The files port is left out when it is 80, while the plugin port is written even at its
    // default 9090. Empty text, 0, 65536, "90x" and "-1" each fall back to the default of their
    // setting.
    const Case cases[] = {
        {"19090", "8080", "http://h.test:19090/plugins/SkelbyPlugin/", "http://h.test:8080/images"},
        {"9090", "80", "http://h.test:9090/plugins/SkelbyPlugin/", "http://h.test/images"},
        {"", "", "http://h.test:9090/plugins/SkelbyPlugin/", "http://h.test/images"},
        {"0", "65536", "http://h.test:9090/plugins/SkelbyPlugin/", "http://h.test/images"},
        {"90x", "-1", "http://h.test:9090/plugins/SkelbyPlugin/", "http://h.test/images"},
    };
    for (const Case& c : cases) {
        EnvScope plugin("MARLOWFEN_PLUGIN_PORT", c.plugin);
        EnvScope files("MARLOWFEN_FILES_PORT", c.files);
        EXPECT_EQ(AppConfig::pluginUrl("h.test"), c.pluginUrl) << c.plugin;
        EXPECT_EQ(AppConfig::imagesUrl("h.test"), c.imagesUrl) << c.files;
    }
}
