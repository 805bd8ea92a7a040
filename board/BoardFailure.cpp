#include "board/BoardFailure.h"

#include "ads_analytics/StatisticUtil.h"
#include "board/BoardButtons.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/ObjectPool.h"
#include "board/Scene_Main.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/ParticleSystem.h"

#include <algorithm>
#include <string>

namespace {

constexpr float kBoomDelay = 0.2f;  // seconds between two explosions of a lost game

} // namespace

void BoardFailure::Bind(Scene_Main& scene) {
    m_scene = &scene;
}

void BoardFailure::Tick() {
    Scene_Main* scene = m_scene.Get();
    // The failure sequence: one explosion at a time.
    if (!scene || !scene->isOpenBoom || scene->Boom.empty()) return;
    scene->isOpenBoom = false;
    zp::Ref<zp::Node> next = scene->Boom.front();
    scene->Boom.pop_front();
    ClassSphere* ball = next.Get() ? next->GetComponent<ClassSphere>() : nullptr;
    if (ball && !next->IsDestroying()) {
        // Input is accepted while this ball waits to explode.
        Scene_Main::isOpenCreatMerge = false;
        scene->BoomEffet(ball);
    } else {
        // Gone already (the ball that touched the line): go on with the next one. The
        // input stays as it was, so a lost game whose last queued ball is that one
        // still blocks the board until the result dialog closes.
        scene->isOpenBoom = true;
    }
    if (scene->Boom.empty()) {
        StatisticUtil::sendEvent("game_failed");
        OpenBoardPanel<PanelName::Panel_PassCheckpoint>({.isWin = false});
    }
}

void BoardFailure::isFailBoom() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    ++m_boomRound;
    Scene_Main::isOpenCreatMerge = true;
    if (zp::Node* container = scene->m_SphereParent.Get()) {
        for (zp::Node* child : container->Children()) scene->Boom.emplace_back(child);
    }
    scene->isOpenBoom = true;
}

void BoardFailure::BoomEffet(ClassSphere* ball) {
    if (!ball) return;
    if (zp::Node* zha = ball->GetNode()->FindChild("zha")) {
        const int value = static_cast<int>(std::min(ball->SphereNum(), 2147483647.0f));
        if (zp::Node* burst = zha->FindChild(std::to_string(value))) {
            if (auto* effect = burst->GetComponent<zp::ParticleSystem>()) effect->Play();
        }
    }
    StartCoroutine(WaitBoom(ball));
}

zp::Routine BoardFailure::WaitBoom(zp::Ref<ClassSphere> ball) {
    const int round = m_boomRound;
    co_await zp::WaitForSeconds(kBoomDelay);
    if (ClassSphere* b = ball.Get(); b && !b->GetNode()->IsDestroying()) {
        const float value = b->SphereNum();
        const int points = value < 2048 ? ClassSphere::log2(static_cast<int>(std::max(value, 0.0f))) : 10;
        DataManager::addScore(points);
        // Both scores in the form the score display always shows them (the best one may have
        // grown too); a second form here made the label jump between "49分" and "52".
        if (Scene_Main* scene = m_scene.Get()) scene->SetInfo();
        GetRuntime().Destroy(b->GetNode());
    }
    // The lose view opens while the last explosion still runs; a restart from it before this
    // wait is over has given the board back, and must not be blocked again.
    if (round != m_boomRound) co_return;
    if (Scene_Main* scene = m_scene.Get()) scene->isOpenBoom = true;
    Scene_Main::isOpenCreatMerge = true;
}

void BoardFailure::RetryEvent() {
    Scene_Main* scene = m_scene.Get();
    ++m_boomRound;
    DataManager::setLevelScore(0);
    DataManager::setScore(0);
    DataManager::setSphereInfo({});
    if (scene) scene->SetInfo();
    if (Config* config = Config::Instance()) {
        config->CreateLevel();
        config->CreateDefute();
    }
    if (ObjectPool* pool = ObjectPool::Instance()) pool->ResetMergeEvents();
    zp::Node* container = scene ? scene->m_SphereParent.Get() : nullptr;
    if (container) {
        for (zp::Node* child : container->Children()) GetRuntime().Destroy(child);
    }
}
