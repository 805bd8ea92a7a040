// Keeps the merge gate closed while a merge finishes.
#pragma once

#include "platform/core/Object.h"

class ObjectPool;

// The merge gate (`isMerga` of Config) and the special queue's `Cando` stay closed while a
// merge finishes. A hold opens both again when it is released: at the end of the merge, or
// when the routine that carries it dies with its ball (exploded, removed, cleared by a
// restart) before the end. Without that, one lost merge kept the board from merging for the
// rest of the run.
class MergeHold {
public:
    MergeHold() = default;
    explicit MergeHold(ObjectPool* pool);
    MergeHold(MergeHold&& other) noexcept;
    MergeHold& operator=(MergeHold&& other) noexcept;
    MergeHold(const MergeHold&) = delete;
    MergeHold& operator=(const MergeHold&) = delete;
    ~MergeHold() { Release(); }
    // Opens the gate and the special queue now (once; later calls do nothing).
    void Release();

private:
    zp::Ref<ObjectPool> m_pool;
};
