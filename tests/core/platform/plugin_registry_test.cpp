/*
 * Checks that the registry hands out the latest instance set for an interface and that a failing
 * secure store's error reaches the caller.
 */
#include "core/platform/plugin_registry.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

TEST(PluginRegistryTest, AFakeReplacesTheRegisteredPluginAndRemovalLeavesNone)
{
    auto first = std::make_shared<FakeUrlLauncher>();
    auto second = std::make_shared<FakeUrlLauncher>();
    PluginRegistry::set<UrlLauncher>(first);
    PluginRegistry::set<UrlLauncher>(second);

    // Opening through the interface shows which fake the registry holds: a later set replaces the
    // earlier one.
    PluginRegistry::get<UrlLauncher>()->open(QUrl(QStringLiteral("https://example.invalid/")));
    EXPECT_TRUE(first->opened.isEmpty());
    EXPECT_EQ(second->opened.size(), 1);

    PluginRegistry::remove<UrlLauncher>();
    EXPECT_EQ(PluginRegistry::get<UrlLauncher>(), nullptr);
}

TEST(PluginRegistryTest, FailingSecureStoreRaisesInsteadOfFallingBack)
{
    FakePlugins plugins;
    plugins.secureStorage->failing = true;
    EXPECT_THROW(runVoidTask(PluginRegistry::get<SecureStorage>()->write("PASSWORD", "x")), PluginError);
    // The refused value must not linger in the fake's map either.
    EXPECT_TRUE(plugins.secureStorage->values.empty());
}
