// Makes and destroys ball nodes and drains the merge queues: one special request per frame,
// one normal merge per 0.1 s.
#pragma once

#include "board/MergeEvent.h"
#include "board/MergeHold.h"
#include "shell/base/ResourceMgr.h"
#include "shell/base/Singleton.h"

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ObjectPool : public SingletonGetMono<ObjectPool> {
public:

    std::deque<MergeEvent> MergeEvents;
    bool Cando = true;
    float time = 0;
    std::map<std::string, std::vector<zp::Ref<zp::Node>>> poolsDict;

    // Instantiates "Prefabs/<name>" under `parent` (keeping its world placement), strips
    // "(Clone)" from its name and returns its T, or null when the template or T is missing.
    template <class T>
    T* Spawn(std::string_view name, zp::Node* parent);
    void Unspawn(zp::Node* node);
    void DestorySpawn(zp::Node* node);
    void ClearPool(const std::string& name);

    // Queues a special request unless the same pair already waits: a universal ball resting
    // on balls reports every touching ball on every physics step.
    void AddMergeEvent(ClassSphere* aa, ClassSphere* bb);
    // A fresh special queue for a new game, with the gate and the special queue open.
    void ResetMergeEvents();
    // Closes the gate and the special queue for a merge that is starting.
    MergeHold HoldForMerge();
    // The merge gate (`isMerga` of Config) is set here only. Closed by a resting pair's
    // request until that request has been drained; opened by ReopenGate.
    void CloseGate();
    // Opens the merge gate and the special queue: a request turned out stale or incomplete,
    // or a merge is over.
    void ReopenGate();

    void Update() override;

private:
    zp::Node* SpawnNode(std::string_view name, zp::Node* parent);
};

template <class T>
T* ObjectPool::Spawn(std::string_view name, zp::Node* parent) {
    zp::Node* node = SpawnNode(name, parent);
    return node ? node->GetComponent<T>() : nullptr;
}
