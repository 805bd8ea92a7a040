// The red-packet rain on the rain page: while the page is active, a batch of bags every
// 0.64 s, each bag dropped from one of the five points at the top (never two bags of one
// batch from the same point), turned at random and falling to the height of `bottom` in
// 3.2 s. Fallen bags wait in `mObjects` for the next batches; a tapped bag bursts into its
// particles and shrinks away. The draws come from the run's seeded random source, so a
// seeded run rains the same bags.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zp {
class Node;
}

class RainBag : public zp::Component {
public:
    static constexpr int kDropPoints = 5;
    static constexpr float kBatchEvery = 0.64f;   // seconds between batches
    static constexpr float kFallSeconds = 3.2f;
    static constexpr float kBagScale = 0.65f;
    static constexpr int kMinTurn = -45;          // degrees, whole, both ends drawn
    static constexpr int kMaxTurn = 44;
    static constexpr float kBurstScale = 0.1f;    // what a tapped bag shrinks to
    static constexpr float kBurstSeconds = 0.5f;

    // The bag template: a hidden child of the rain page, with a Button and its particle
    // effect as first child. Bags are built from the template that built it.
    zp::Ref<zp::Node> mItem;
    // Bags whose fall has ended, oldest first.
    std::deque<zp::Ref<zp::Node>> mObjects;
    // The bags of the latest batch.
    std::vector<zp::Ref<zp::Node>> mCreates;
    int everyNum = 2;
    // The drop points and the point whose height the bags fall to, children of the rain page.
    zp::Ref<zp::Node> mTop1, mTop2, mTop3, mTop4, mTop5;
    zp::Ref<zp::Node> bottom;
    // The rain's side edges; the rain itself does not read them.
    zp::Ref<zp::Node> left, right;

    // The resource path of the template this component came from (set by its loader).
    std::string templateSource;

    void OnEnable() override;
    void OnDisable() override;

    // One batch: `everyNum` bags, reused or new, each at its own drop point, falling.
    void CreateBatch();
    // The tap handler of a bag's button.
    void doClickBag(zp::Node* bag);

    // The drop points (1 to 5) of every batch since the rain page last became active, for
    // whoever wants to see how the rain fell.
    const std::vector<std::vector<int>>& BatchPoints() const { return m_batchPoints; }
    // Bags built from the template so far.
    int BagsBuilt() const { return m_built; }

private:
    zp::Node* TakeBag();
    zp::Node* BuildBag();
    zp::Node* DropPoint(int point) const;
    void Fall(zp::Node* bag);

    std::optional<zp::NodeTemplate> m_itemTemplate;
    bool m_templateLooked = false;
    std::vector<std::vector<int>> m_batchPoints;
    int m_built = 0;
    // Tapped bags still falling: a second tap on one does nothing.
    std::vector<zp::Ref<zp::Node>> m_bursting;
};
