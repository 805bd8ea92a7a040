/*
 * Runs ViewBase::Init on a small hand-built panel and checks how it wires buttons, makes the skin
 * and fills transList. Build creates the nodes and the view but leaves Init to the test, so a test
 * can change the panel first. NotingView writes its hooks and taps to the shared journal, and the
 * tests fire taps by calling the buttons directly, without a raycast. The outcome for a node
 * depends on its name and on whether it already has a standard button.
 */
#include "ViewsFixture.h"

#include "shell/base/ResourceMgr.h"

#include "platform/ui/Button.h"
#include "platform/ui/EventData.h"

#include <gtest/gtest.h>

namespace {

using namespace viewstest;
using Strings = std::vector<std::string>;

// A view with an empty skin (or the skin at `path`) that notes its taps and front hooks.
class NotingView : public ViewBase {
public:
    // Must be set before Init, which runs the hook that reads it. Left empty, it asks for an empty
    // skin.
    std::string path;
    void OnInitFront() override {
        ViewBase::OnInitFront();
        Note("OnInitFront");
    }
    void OnInitSkinFront() override { SetMainSkinPath(path); }
    void OnClick(zp::Node* node) override { Note("OnClick:" + node->Name()); }
    void OnDown(zp::Node* node) override { Note("OnDown:" + node->Name()); }
    void OnUp(zp::Node* node) override { Note("OnUp:" + node->Name()); }
};

zp::PointerEventData LeftClick() {
    zp::PointerEventData e;
    e.button = zp::PointerEventData::Left;
    e.clickCount = 1;
    return e;
}

// The base fixture supplies the runtime, the canvas and a cleared journal; the panel itself is
// made by Build, which each test calls first.
struct ViewBaseTest : ViewsTest {
    zp::Node* root = nullptr;
    NotingView* view = nullptr;

    // Panel_Test
    //   Btn_Close            plain node
    //   Btn_Play             standard button
    //   Btn_Ex               ButtonEx with a handler of its own
    //   Group (inactive)
    //     Btn_Hidden         plain node, inactive
    //   MyBtn_X              "Btn" only after the first letter
    //   btn_lower            the prefix is case-sensitive
    void Build(const std::string& skinPath = {}) {
        // The order of creation is the order of the siblings, and the transList test relies on it.
        root = zp::Node::Create("Panel_Test");
        zp::Node::Create("Btn_Close", root);
        zp::Node::Create("Btn_Play", root)->AddComponent<zp::Button>();
        auto* ex = zp::Node::Create("Btn_Ex", root)->AddComponent<ButtonEx>();
        ex->onLeftClick = [](zp::Node*) { Note("own handler"); };
        zp::Node* group = zp::Node::Create("Group", root);
        zp::Node::Create("Btn_Hidden", group);
        // Turned off after its child is made, so Btn_Hidden is out of sight through its parent
        // when Init looks for buttons.
        group->SetActive(false);
        zp::Node::Create("MyBtn_X", root);
        zp::Node::Create("btn_lower", root);
        // Added once the whole panel stands, and given its path before the test calls Init.
        view = root->AddComponent<NotingView>();
        view->path = skinPath;
    }
    zp::Node* N(const char* path) const { return root->FindChild(path); }
};

TEST_F(ViewBaseTest, PlainBtnNodesGetAButtonExWiredToTheThreeHandlers) {
    Build();
    view->Init();
    auto* ex = N("Btn_Close")->GetComponent<ButtonEx>();
    ASSERT_NE(ex, nullptr);
    auto e = LeftClick();
    ex->OnPointerDown(e);
    ex->OnPointerUp(e);
    ex->OnPointerClick(e);
    // The prefix "On" also picks up OnInitFront, because the journal is not cleared between Init
    // and the taps.
    EXPECT_EQ(Entries("On"), (Strings{"OnInitFront", "OnDown:Btn_Close", "OnUp:Btn_Close", "OnClick:Btn_Close"}));
}

TEST_F(ViewBaseTest, NodesWithAStandardButtonGetAClickListenerInstead) {
    Build();
    view->Init();
    auto* play = N("Btn_Play")->GetComponent<zp::Button>();
    EXPECT_EQ(N("Btn_Play")->GetComponent<ButtonEx>(), nullptr) << "no ButtonEx is added";
    EXPECT_EQ(play->onClick.ListenerCount(), 1);
    play->Press();
    EXPECT_TRUE(Noted("OnClick:Btn_Play"));

    // A ButtonEx is a standard button too: it gets a listener, and its own handler stays.
    auto* ex = N("Btn_Ex")->GetComponent<ButtonEx>();
    // The count covers onClick listeners; the handler set by Build sits in onLeftClick and is not
    // part of it. One left click therefore leaves two notes.
    EXPECT_EQ(ex->onClick.ListenerCount(), 1);
    auto e = LeftClick();
    ex->OnPointerClick(e);
    EXPECT_TRUE(Noted("OnClick:Btn_Ex"));
    EXPECT_TRUE(Noted("own handler"));
}

TEST_F(ViewBaseTest, OnlyNamesStartingWithBtnAreWiredInactiveOnesIncluded) {
    Build();
    view->Init();
    struct Case {
        const char* path;
        bool wired;
    };
    const Case cases[] = {
        {"Group/Btn_Hidden", true},
        {"MyBtn_X", false},
        {"btn_lower", false},
        {"Group", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        zp::Node* node = N(c.path);
        // ButtonEx is a zp::Button as well, so this one lookup covers both ways a node can be
        // wired.
        EXPECT_EQ(node->GetComponent<zp::Button>() != nullptr, c.wired);
    }
    auto* hidden = N("Group/Btn_Hidden")->GetComponent<ButtonEx>();
    ASSERT_NE(hidden, nullptr);
    ASSERT_TRUE(hidden->onLeftClick);
    // The handler is called directly because the node is inactive; what matters is that it leads
    // to the view's OnClick.
    hidden->onLeftClick(hidden->GetNode());
    EXPECT_TRUE(Noted("OnClick:Btn_Hidden"));
}

TEST_F(ViewBaseTest, TransListHoldsEveryNodeInHierarchyOrderWithTheViewFirst) {
    Build();
    view->Init();
    Strings names;
    for (const auto& n : view->transList) names.push_back(n->Name());
    // The order is depth first: Btn_Hidden comes right after its parent Group and before Group's
    // next sibling. "Skin" comes last because Init adds it as the last child, and does so before
    // the list is filled.
    EXPECT_EQ(names, (Strings{"Panel_Test", "Btn_Close", "Btn_Play", "Btn_Ex", "Group", "Btn_Hidden", "MyBtn_X",
                              "btn_lower", "Skin"}));
    EXPECT_TRUE(view->isInit);
    EXPECT_EQ(view->M_Canvas(), canvas);
}

TEST_F(ViewBaseTest, WithoutASkinPathAnEmptySkinIsMadeWithUnitPose) {
    Build();
    // The parent gets an unusual pose so that a skin that kept its world pose would be noticed:
    // under a scale of 2 its local scale would be 0.5 instead of 1.
    root->SetLocalScale({2, 2, 2});
    root->SetLocalEulerAngles({0, 0, 30});
    view->Init();
    zp::Node* skin = view->skin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Name(), "Skin");
    EXPECT_EQ(skin->Parent(), root);
    EXPECT_EQ(skin->LocalScale().x, 1);
    EXPECT_EQ(skin->LocalScale().y, 1);
    EXPECT_EQ(skin->LocalEulerAngles().z, 0);
}

TEST_F(ViewBaseTest, ASkinTemplateIsInstantiatedUncachedAndItsButtonsWired) {
    // This template comes from the test resources that the fixture adds to the runtime.
    Build("TestScene/Scene_Main");
    view->Init();
    ASSERT_NE(view->skin(), nullptr);
    EXPECT_EQ(view->skin()->Name(), "Scene_Main(Clone)");
    auto* back = view->skin()->FindChild("Btn_Back")->GetComponent<zp::Button>();
    ASSERT_NE(back, nullptr);
    back->Press();
    EXPECT_TRUE(Noted("OnClick:Btn_Back"));
    EXPECT_EQ(ResourceMgr::GetInstance()->hashtable.count("TestScene/Scene_Main"), 0u) << "skins are not cached";
}

TEST_F(ViewBaseTest, AMissingSkinTemplateLeavesTheViewWithoutSkinButWired) {
    Build("Scene/NoSuchSkin");
    zp::LogCapture log;
    view->Init();
    EXPECT_EQ(view->skin(), nullptr);
    // Warnings and errors are added up, so the test asks for a report without fixing its level.
    EXPECT_GE(log.Count(zp::LogLevel::Warning) + log.Count(zp::LogLevel::Error), 1);
    // A failed skin load must not end Init early: the panel's own nodes still get their buttons.
    EXPECT_NE(N("Btn_Close")->GetComponent<ButtonEx>(), nullptr);
}

TEST_F(ViewBaseTest, ASecondInitDoesNotRunTheFrontHooksOrMakeASecondSkin) {
    Build();
    view->Init();
    zp::Node* skin = view->skin();
    view->Init();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "OnInitFront"), 1);
    EXPECT_EQ(view->skin(), skin);
    int skins = 0;
    // Counts the children by name, since comparing skin() alone would miss a second node that the
    // view does not point to.
    for (zp::Node* child : root->Children()) skins += child->Name() == "Skin" ? 1 : 0;
    EXPECT_EQ(skins, 1);
    EXPECT_TRUE(view->isInit);
}

TEST_F(ViewBaseTest, TapsAfterTheViewIsGoneDoNothing) {
    Build();
    view->Init();
    auto* ex = N("Btn_Close")->GetComponent<ButtonEx>();
    auto* play = N("Btn_Play")->GetComponent<zp::Button>();
    // This destroys the view component and leaves its node, so the buttons below are still alive
    // and still hold what Init attached to them.
    rt->Destroy(view);
    // The frame lets the destruction take effect before the taps arrive.
    rt->RunFrame();
    auto e = LeftClick();
    ex->OnPointerClick(e);
    play->Press();
    EXPECT_FALSE(Noted("OnClick:Btn_Close"));
    EXPECT_FALSE(Noted("OnClick:Btn_Play"));
}

} // namespace
