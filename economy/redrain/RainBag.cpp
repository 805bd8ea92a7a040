#include "economy/redrain/RainBag.h"

#include "device/LogUtil.h"

#include "platform/core/Node.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ParticleSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr const char* kTag = "RainBag";
constexpr const char* kBatchInvoke = "CreateBatch";

// The object of the node named `name` in a template's tree, depth first; null when none.
const nlohmann::json* FindNamed(const nlohmann::json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    if (auto it = node.find("name"); it != node.end() && it->is_string() && *it == name) return &node;
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const nlohmann::json& child : *children) {
            if (const nlohmann::json* found = FindNamed(child, name)) return found;
        }
    }
    return nullptr;
}

// The bag's burst: its first child, with the effects under it that play along.
zp::Node* BurstOf(zp::Node* bag) { return bag && bag->ChildCount() > 0 ? bag->Child(0) : nullptr; }

std::vector<zp::ParticleSystem*> EffectsOf(zp::Node* burst) {
    return burst ? burst->GetComponentsInChildren<zp::ParticleSystem>(true) : std::vector<zp::ParticleSystem*>{};
}

// The skin's bag had its canvases' orders raised to the layer the dialog went to (and its
// effects drawn at their canvas's order) after the template was built; a bag built later
// takes the same orders, so its burst draws over the rain as the skin's would.
void SortLike(const zp::Node& model, zp::Node& copy) {
    const std::vector<zp::Canvas*> from = model.GetComponentsInChildren<zp::Canvas>(true);
    const std::vector<zp::Canvas*> to = copy.GetComponentsInChildren<zp::Canvas>(true);
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
        to[i]->sortingOrder = from[i]->sortingOrder;
        for (zp::ParticleSystem* effect : to[i]->GetNode()->GetComponents<zp::ParticleSystem>()) {
            effect->sortingOrder = to[i]->sortingOrder;
        }
    }
}

} // namespace

void RainBag::OnEnable() {
    m_batchPoints.clear();
    CreateBatch();
    InvokeRepeating(kBatchInvoke, kBatchEvery, kBatchEvery, [this] { CreateBatch(); });
}

// Delayed calls outlive a deactivation; the rain stops with its page.
void RainBag::OnDisable() { CancelInvoke(kBatchInvoke); }

zp::Node* RainBag::DropPoint(int point) const {
    const std::array<const zp::Ref<zp::Node>*, kDropPoints> points{&mTop1, &mTop2, &mTop3, &mTop4, &mTop5};
    return point >= 1 && point <= kDropPoints ? points[point - 1]->Get() : nullptr;
}

void RainBag::CreateBatch() {
    mCreates.clear();
    zp::Random& random = GetRuntime().GetRandom();
    std::vector<int> points;
    int previous = 0;
    for (int i = 0; i < everyNum; ++i) {
        zp::Node* bag = TakeBag();
        if (!bag) break;
        bag->SetLocalScale(zp::Vec3(kBagScale, kBagScale, kBagScale));
        // Two bags of one batch never share a point.
        int point = random.Range(1, kDropPoints + 1);
        while (point == previous) point = random.Range(1, kDropPoints + 1);
        previous = point;
        points.push_back(point);
        if (zp::Node* top = DropPoint(point)) {
            bag->SetLocalPosition(top->LocalPosition());
        } else {
            LogUtil::Error(kTag, "没有落点 " + std::to_string(point));
        }
        zp::Vec3 turn = bag->LocalEulerAngles();
        turn.z += static_cast<float>(random.Range(kMinTurn, kMaxTurn + 1));
        bag->SetLocalEulerAngles(turn);
        mCreates.emplace_back(bag);
    }
    m_batchPoints.push_back(std::move(points));
    for (const zp::Ref<zp::Node>& bag : mCreates) Fall(bag.Get());
}

zp::Node* RainBag::TakeBag() {
    while (!mObjects.empty()) {
        zp::Ref<zp::Node> bag = mObjects.front();
        mObjects.pop_front();
        if (!bag || bag->IsDestroying()) continue;
        // A tapped bag comes back whole: its shrinking stopped (it may land before it is
        // done), no burst left on it, tappable again.
        zp::tween::KillTweensOf(bag.Get());
        if (zp::Node* burst = BurstOf(bag.Get())) {
            for (zp::ParticleSystem* effect : EffectsOf(burst)) effect->Clear();
            burst->SetActive(false);
        }
        std::erase_if(m_bursting, [&](const zp::Ref<zp::Node>& b) { return !b || b == bag; });
        bag->SetActive(true);
        return bag.Get();
    }
    return BuildBag();
}

zp::Node* RainBag::BuildBag() {
    zp::Node* item = mItem.Get();
    if (!item) {
        LogUtil::Error(kTag, "没有红包模板 rain_Item");
        return nullptr;
    }
    if (!m_templateLooked) {
        m_templateLooked = true;
        // The bag is built as the page itself was: from the template's own description of
        // the bag, so every bag starts as the skin drew it.
        if (std::shared_ptr<const zp::NodeTemplate> whole = zp::Templates::Load(GetRuntime(), templateSource)) {
            if (const nlohmann::json* node = FindNamed(whole->root, item->Name())) {
                m_itemTemplate = zp::NodeTemplate{templateSource + "#" + item->Name(), *node};
            }
        }
        if (!m_itemTemplate) LogUtil::Error(kTag, "模板里没有 " + item->Name() + ": " + templateSource);
    }
    if (!m_itemTemplate) return nullptr;
    zp::Node* bag = zp::Templates::Instantiate(*m_itemTemplate, GetNode());
    if (!bag) return nullptr;
    ++m_built;
    SortLike(*item, *bag);
    bag->SetActive(true);
    if (auto* button = bag->GetComponent<zp::Button>()) {
        const zp::Ref<RainBag> self(this);
        const zp::Ref<zp::Node> tapped(bag);
        button->onClick.AddListener([self, tapped] {
            if (self && tapped) self->doClickBag(tapped.Get());
        });
    } else {
        LogUtil::Error(kTag, item->Name() + " 没有按钮");
    }
    return bag;
}

void RainBag::Fall(zp::Node* bag) {
    if (!bag) return;
    const zp::Node* floor = bottom.Get();
    if (!floor) {
        LogUtil::Error(kTag, "没有 bottom");
        mObjects.emplace_back(bag);
        return;
    }
    const zp::Ref<RainBag> self(this);
    const zp::Ref<zp::Node> fallen(bag);
    zp::tween::LocalMoveY(bag, floor->LocalPosition().y, kFallSeconds).SetEase(zp::Ease::Linear).OnComplete([self, fallen] {
        if (self && fallen) self->mObjects.push_back(fallen);
    });
}

void RainBag::doClickBag(zp::Node* bag) {
    if (!bag || !bag->ActiveInHierarchy()) return;
    // One burst per fall.
    for (const zp::Ref<zp::Node>& b : m_bursting) {
        if (b == bag) return;
    }
    m_bursting.emplace_back(bag);
    if (zp::Node* burst = BurstOf(bag)) {
        burst->SetActive(true);
        for (zp::ParticleSystem* effect : EffectsOf(burst)) effect->Play();
    }
    const zp::Ref<zp::Node> gone(bag);
    zp::tween::Scale(bag, kBurstScale, kBurstSeconds).OnComplete([gone] {
        if (gone) gone->SetActive(false);
    });
}
