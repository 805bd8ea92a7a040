// One special merge request: the universal ball that reported the contact and the ball it
// touched.
#pragma once

#include "board/ClassSphere.h"

class MergeEvent {
public:
    MergeEvent(ClassSphere* aa, ClassSphere* bb) : m_AA(aa), m_BB(bb) {}
    ClassSphere* AA() const { return m_AA.Get(); }
    ClassSphere* BB() const { return m_BB.Get(); }
    bool SamePair(const MergeEvent& other) const {
        return m_AA.Get() == other.m_AA.Get() && m_BB.Get() == other.m_BB.Get();
    }

private:
    zp::Ref<ClassSphere> m_AA;
    zp::Ref<ClassSphere> m_BB;
};
