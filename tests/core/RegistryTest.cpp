/*
 * Checks that a registry of named entries finds, replaces, lists and removes them by name. The
 * single test builds on its own earlier steps, so their order matters.
 */
#include "platform/core/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegistryTest, NamesFindTheirEntryAndANewRegistrationReplacesTheOld) {
    zp::Registry<int> registry;
    EXPECT_EQ(registry.Find("Panel_Egg"), nullptr) << "nothing is registered yet";
    registry.Register("Panel_Egg", 1);
    registry.Register("Panel_Red", 2);
    registry.Register("Panel_Egg", 3);

    const std::string text = "Panel_Egg!";
    // The view covers the 9 characters of "Panel_Egg" and stops before the "!", so a lookup that
    // ignored the view's length would miss the entry.
    const std::string_view lookedUp = std::string_view(text).substr(0, 9);
    ASSERT_NE(registry.Find(lookedUp), nullptr) << "a view of any text finds its name";
    EXPECT_EQ(*registry.Find(lookedUp), 3) << "registering a name again replaces its entry";
    // The vector comparison checks order as well as content.
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"Panel_Egg", "Panel_Red"})) << "one entry per name";

    EXPECT_TRUE(registry.Unregister("Panel_Egg"));
    EXPECT_FALSE(registry.Unregister("Panel_Egg")) << "a name goes once";
    EXPECT_FALSE(registry.Has("Panel_Egg"));
    EXPECT_TRUE(registry.Has("Panel_Red")) << "removing one name leaves the others";
}

} // namespace
