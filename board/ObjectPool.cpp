/*
 * Creates and destroys ball nodes and paces the merges. AddMergeEvent fills MergeEvents with
 * special requests, while ordinary balls wait in ClassSphere::sphereQueue; Update drains both and
 * hands each complete pair to RefreshSphere. Cando holds back the special queue alone, and a
 * MergeHold keeps it false until released or destroyed. An incomplete pair goes to ReopenGate
 * instead, so the gate does not stay shut behind it.
 */
#include "board/ObjectPool.h"

#include "board/Config.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"

#include <string>
#include <utility>

zp::Node* ObjectPool::SpawnNode(std::string_view name, zp::Node* parent) {
    ResourceMgr* resources = ResourceMgr::GetInstance();
    zp::Node* node = resources ? resources->Instantiate("Prefabs/" + std::string(name), true) : nullptr;
    if (!node) return nullptr;
    node->SetParent(parent, true);
    std::string nodeName = node->Name();
    // 7 is the length of "(Clone)": "Ball(Clone)" becomes "Ball", and a name without it stays as
    // it is.
    if (const auto at = nodeName.find("(Clone)"); at != std::string::npos) nodeName.erase(at, 7);
    node->SetName(std::move(nodeName));
    return node;
}

void ObjectPool::Unspawn(zp::Node* node) {
    if (node) GetRuntime().Destroy(node);
}

void ObjectPool::DestorySpawn(zp::Node* node) {
    if (node) GetRuntime().Destroy(node);
}

void ObjectPool::ClearPool(const std::string& name) {
    auto it = poolsDict.find(name);
    if (it == poolsDict.end()) return;
    for (const zp::Ref<zp::Node>& node : it->second) {
        if (zp::Node* n = node.Get()) GetRuntime().Destroy(n);
    }
    poolsDict.erase(it);
}

void ObjectPool::AddMergeEvent(ClassSphere* aa, ClassSphere* bb) {
    MergeEvent request(aa, bb);
    // Order counts: while (a, b) waits, another (a, b) is dropped but (b, a) is still queued.
    for (const MergeEvent& waiting : MergeEvents) {
        if (waiting.SamePair(request)) return;
    }
    MergeEvents.push_back(std::move(request));
}

void ObjectPool::ResetMergeEvents() {
    MergeEvents = {};
    ReopenGate();
}

MergeHold::MergeHold(ObjectPool* pool) : m_pool(pool) {}

MergeHold::MergeHold(MergeHold&& other) noexcept : m_pool(std::exchange(other.m_pool, {})) {}

MergeHold& MergeHold::operator=(MergeHold&& other) noexcept {
    if (this != &other) {
        Release();
        m_pool = std::exchange(other.m_pool, {});
    }
    return *this;
}

void MergeHold::Release() {
    // m_pool is emptied before the gate opens, so a second Release, or the destructor after it,
    // finds nothing to do.
    zp::Ref<ObjectPool> pool = std::exchange(m_pool, {});
    if (ObjectPool* p = pool.Get()) p->ReopenGate();
}

MergeHold ObjectPool::HoldForMerge() {
    Cando = false;
    // The caller must keep the result: a discarded hold is destroyed at once and sets Cando true
    // again.
    return MergeHold(this);
}

void ObjectPool::CloseGate() {
    if (Config* config = Config::Instance()) config->isMerga = false;
}

void ObjectPool::ReopenGate() {
    Cando = true;
    if (Config* config = Config::Instance()) config->isMerga = true;
}

void ObjectPool::Update() {
    if (!MergeEvents.empty() && Cando) {
        MergeEvent request = MergeEvents.front();
        MergeEvents.pop_front();
        ClassSphere* aa = request.AA();
        ClassSphere* bb = request.BB();
        if (aa && bb) {
            aa->RefreshSphere(bb);
        } else {
            ReopenGate();
        }
    }

    auto& queue = ClassSphere::sphereQueue;
    if (!queue.empty()) {
        time += GetRuntime().Time().deltaTime;
        if (time > 0.1f) {
            time = 0;
            // The queue is flat, two entries to a pair: from a, b, c this turn takes a and b, and
            // the next takes c alone and only reopens the gate.
            zp::Ref<ClassSphere> a = queue.front();
            queue.pop_front();
            zp::Ref<ClassSphere> b;
            if (!queue.empty()) {
                b = queue.front();
                queue.pop_front();
            }
            if (a.Get() && b.Get()) {
                a->RefreshSphere(b.Get());
            } else {
                ReopenGate();
            }
        }
    }
}
