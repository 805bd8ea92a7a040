/*
 * Checks the Config component as the shared hub of the board: it registers itself as the instance,
 * passes events to its handlers, and freezes or frees the balls below SphereParent. Each test
 * builds its own fixed-step runtime first, because the nodes are created in the current one.
 */
#include "board/Config.h"

#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

namespace {

zp::RuntimeOptions Fixed() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    return o;
}

TEST(ConfigTest, RegistersAsTheHubAndEventsCallEveryHandlerInOrder) {
    zp::Runtime rt(Fixed());
    auto* config = zp::Node::Create("Config")->AddComponent<Config>();
    ASSERT_EQ(Config::Instance(), config);
    EXPECT_TRUE(config->isMerga);
    EXPECT_TRUE(config->isVIbrate);
    EXPECT_EQ(config->m_StartRange, (std::array<int, 4>{40, 30, 20, 10}));

    std::vector<std::string> calls;
    config->isWipes.Add([&](bool open) { calls.push_back(std::string("board:") + (open ? "1" : "0")); });
    config->isWipes.Add([&](bool) { calls.push_back("second"); });
    // The handlers run inside Invoke in the order they were added, so the list can be compared at
    // once.
    config->isWipes.Invoke(false);
    config->QQMergaDone.Invoke();  // no handler: nothing happens
    EXPECT_EQ(calls, (std::vector<std::string>{"board:0", "second"}));
}

TEST(ConfigTest, FreezeAllAndReleaseTouchOnlyActiveBallsWithBodies) {
    zp::Runtime rt(Fixed());
    // Creates the physics world before the first body is added.
    zp::PhysicsWorld::Of(rt);
    auto* config = zp::Node::Create("Config")->AddComponent<Config>();
    zp::Node* parent = zp::Node::Create("SphereParent");
    config->SphereParent = parent;
    auto* active = zp::Node::Create("a", parent)->AddComponent<zp::Rigidbody2D>();
    zp::Node* hidden = zp::Node::Create("b", parent);
    auto* inactive = hidden->AddComponent<zp::Rigidbody2D>();
    hidden->SetActive(false);
    zp::Node::Create("label", parent);  // no body: skipped

    config->SetFreeZeAll(true);
    EXPECT_EQ(active->Constraints(), zp::RigidbodyConstraints2D::FreezeAll);
    // Still None, so the inactive ball was passed over and not frozen and released.
    EXPECT_EQ(inactive->Constraints(), zp::RigidbodyConstraints2D::None);
    config->SetFreeZeAll(false);
    // Releasing does not lift every constraint: rotation stays locked and the ball can move again.
    EXPECT_EQ(active->Constraints(), zp::RigidbodyConstraints2D::FreezeRotation);
}

} // namespace
