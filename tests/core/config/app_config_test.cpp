#include "core/config/app_config.h"

#include <gtest/gtest.h>

TEST(AppConfigTest, BuildsTheServerUrlsFromAHost)
{
    EXPECT_EQ(AppConfig::pluginUrl("h.test"), "http://h.test:9090/plugins/SkelbyPlugin/");
    EXPECT_EQ(AppConfig::imagesUrl("h.test"), "http://h.test/images");
    EXPECT_EQ(AppConfig::rootUrl("h.test"), "http://h.test");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "a/b.jpg"), "http://h.test/images/a/b.jpg");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "/a.jpg"), "http://h.test/images//a.jpg");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "https://cdn.test/x.png"), "https://cdn.test/x.png");
    EXPECT_EQ(AppConfig::resourceUrl("h.test", "httpish/x.png"), "httpish/x.png") << "any text beginning with http";
}
