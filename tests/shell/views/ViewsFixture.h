// Shared set-up of the view tests: a headless runtime with the root canvas "Canvas", the
// packaged resources plus the small test skins next to this file, a fresh SceneMgr, and two
// journalling test scenes registered as "Scene_Load" and "Scene_Main".
#pragma once

#include "tests/shell/base/ShellFixture.h"

#include "shell/controls/ButtonEx.h"
#include "shell/views/SceneBase.h"
#include "shell/views/SceneMgr.h"
#include "shell/views/SceneRegistry.h"
#include "shell/views/ViewComponents.h"

#include "platform/ui/Canvas.h"

#include <algorithm>
#include <any>
#include <string>
#include <vector>

namespace viewstest {

// An inline function's static is one object for the whole program, so all files that include this
// header share one list. It also outlives each test, which is why SetUp clears it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

inline void Note(const std::string& what) { Journal().push_back(what); }

// Matches whole entries: "OnClick" does not find "OnClick:Btn_Play". Entries below searches by
// prefix.
inline bool Noted(const std::string& what) {
    const auto& j = Journal();
    return std::find(j.begin(), j.end(), what) != j.end();
}

// A scene that notes every hook as "<Name>.<hook>", with the skin "TestScene/<Name>".
template <SceneType Kind>
class TestScene : public SceneBase {
public:
    std::string Tag(const std::string& hook) const { return std::string(SceneTypeName(Kind)) + "." + hook; }

    void OnInitFront() override {
        SceneBase::OnInitFront();
        // Set after the base hook, so that type() reports this scene's own kind whatever the base
        // does with the field.
        _type = Kind;
        Note(Tag("OnInitFront"));
    }
    void OnInitSkinFront() override {
        SceneBase::OnInitSkinFront();
        // The path has to be known here, because the skin is made between this hook and
        // OnInitSkin.
        SetMainSkinPath(std::string("TestScene/") + SceneTypeName(Kind));
        Note(Tag("OnInitSkinFront"));
    }
    void OnInitSkin() override {
        SceneBase::OnInitSkin();
        Note(Tag("OnInitSkin"));
    }
    void OnInit(std::vector<std::any> args) override {
        SceneBase::OnInit(std::move(args));
        // InitData: by now every "Btn" node is wired.
        const bool wired = !transList.empty();
        // If the arguments arrived before the nodes were collected, the note would read
        // "InitData(unwired)" and the tests that compare the order would fail.
        Note(Tag(wired ? "InitData" : "InitData(unwired)"));
    }
    void OnResetArgs(std::vector<std::any> args) override {
        SceneBase::OnResetArgs(std::move(args));
        Note(Tag("OnResetArgs"));
    }
    void OnShowing() override {
        // Tells a new scene, which has no parent yet, from a cached one that is still on its
        // layer.
        Note(Tag(GetNode()->Parent() ? "OnShowing(placed)" : "OnShowing"));
    }
    void OnShowed() override {
        zp::Node* parent = GetNode()->Parent();
        // The whole && chain is the condition of the choice, so a scene that is inactive or under
        // another parent notes "OnShowed(off layer)".
        Note(Tag(parent && parent->Name() == "Scene" && GetNode()->ActiveSelf() ? "OnShowed" : "OnShowed(off layer)"));
    }
    void OnHiding() override {
        SceneBase::OnHiding();
        Note(Tag("OnHiding"));
    }
    void OnHided() override { Note(Tag("OnHided")); }
    void OnClick(zp::Node* node) override { Note(Tag("OnClick:" + node->Name())); }
    void OnDestroy() override { Note(Tag("OnDestroy")); }
};

using LoadScene = TestScene<SceneType::Scene_Load>;
using MainScene = TestScene<SceneType::Scene_Main>;

struct ViewsTest : shelltest::ShellTest {
    zp::Node* canvas = nullptr;

    void SetUp() override {
        shelltest::ShellTest::SetUp();
        rt->AddResourceRoot(std::filesystem::path(ZEPHYRA_TEST_DATA_DIR) / "resources");
        // Done before a test loads a skin, so that the components named in it are known.
        RegisterViewComponents();
        canvas = zp::Node::Create("Canvas");
        canvas->AddComponent<zp::Canvas>();
        canvas->SetRectSize({1080, 1920});
        Journal().clear();
        // Registered for each test anew, because a test may take one of them out.
        SceneRegistry::Register<LoadScene>("Scene_Load");
        SceneRegistry::Register<MainScene>("Scene_Main");
        ResetSceneMgr();
    }
    void TearDown() override {
        // The scenes are dropped while the runtime they live in is still up; the base tear-down
        // follows.
        ResetSceneMgr();
        shelltest::ShellTest::TearDown();
    }
    // Current is cleared as a separate step. If it stayed set, the next switch to the same type
    // could count as a switch to the current scene and just warn.
    static void ResetSceneMgr() {
        SceneMgr* mgr = SceneMgr::GetInstance();
        mgr->Destroy();
        mgr->current.Reset();
    }
    static SceneMgr& Mgr() { return *SceneMgr::GetInstance(); }
    // Keeps the journal's order: the prefix "Scene_Load." gives that scene's hooks alone, even
    // when those of another scene lie between them.
    std::vector<std::string> Entries(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : Journal()) {
            if (e.starts_with(prefix)) out.push_back(e);
        }
        return out;
    }
};

} // namespace viewstest
