#include "board/ClassSphere.h"

#include "board/Config.h"
#include "board/ObjectPool.h"
#include "board/Scene_Main.h"
#include "device/LogUtil.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kUniversalRadius = 74;
constexpr float kGravityRadius = 80;
constexpr float kGravityMass = 100000;
// The gravity ball sinks through the pile at this speed at most (m/s) and gives the balls it
// pushes no more: at 20000 times their weight it would otherwise squeeze them against the
// walls and shoot them over the death line or out of the container.
constexpr float kGravityPushSpeed = 4;
constexpr float kGravityStep = 0.27272728f;  // 3/11 as the game has always used it

// Plain decimal text of a value: "2", "16", "2048" (a damaged save may hold a fraction).
std::string ValueText(float value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9f) {
        return std::to_string(static_cast<long long>(value));
    }
    return zp::FormatShortest(value);
}

} // namespace

int ClassSphere::log2(int n) {
    int count = 0;
    while (n > 1) {
        n /= 2;
        ++count;
    }
    return count;
}

int ClassSphere::TableIndex(float value) {
    // Halving the integer value counts n; values past the table (or below 2, or not a number)
    // use the nearest row so the ball still looks and weighs like a ball.
    if (!(value >= 2)) return 0;
    if (value >= 2048) return static_cast<int>(whs.size()) - 1;
    const int index = log2(static_cast<int>(value)) - 1;
    return std::clamp(index, 0, static_cast<int>(whs.size()) - 1);
}

void ClassSphere::SetSphereNum(float value) {
    sphereNum = value;
    SetThisValue(value);
}

void ClassSphere::SetSphereType(Type type) {
    sphereType = type;
    if (type == Type::universal) {
        SetThisValue();
    } else if (type == Type::gravity) {
        SetThisValue();
        if (zp::Rigidbody2D* body = m_Rigidbody.Get()) {
            body->SetMass(kGravityMass);
            body->SetPushSpeedLimit(kGravityPushSpeed);
        }
    }
}

void ClassSphere::SetThisValue(float value) {
    if (sphereType != Type::nomal || !m_InfoNum) return;
    m_InfoNum->text = ValueText(value);
    const zp::Vec2 size = numToV2();
    if (zp::Node* node = GetNode()) node->SetSizeDelta(size);
}

zp::Vec2 ClassSphere::numToV2() {
    const int i = TableIndex(sphereNum);
    const int n = i + 1;
    if (m_Circle) SetCir(whs[i] * 0.5f - 1);
    zp::PlayerPrefs::SetInt("dijigeQQ", zp::PlayerPrefs::GetInt("dijigeQQ", 0) + 1);
    if (zp::Rigidbody2D* body = m_Rigidbody.Get()) {
        body->SetMass(static_cast<float>(2 * n + 3));
        body->SetGravityScale(static_cast<float>(i) * kGravityStep + 1);
    }
    if (zp::Image* image = m_Image.Get()) image->SetSprite(SphereSprite[i]);
    return {whs[i], whs[i]};
}

void ClassSphere::SetThisValue() {
    float r = 0;
    const char* picture = nullptr;
    zp::ParticleSystem* effect = nullptr;
    if (sphereType == Type::universal) {
        r = kUniversalRadius;
        picture = "universal";
        effect = m_Universal.Get();
    } else if (sphereType == Type::gravity) {
        r = kGravityRadius;
        picture = "gravity";
        effect = m_Gravity.Get();
    } else {
        return;
    }
    if (zp::Image* image = m_Image.Get()) {
        image->SetSprite(picture);
        image->color = zp::Color::White();
    }
    if (zp::Node* node = GetNode()) node->SetSizeDelta({2 * r, 2 * r});
    if (zp::Text* label = m_InfoNum.Get()) label->GetNode()->SetActive(false);
    if (effect) effect->Play();
    SetCir(r);
}

void ClassSphere::SetCir(float radius) {
    if (zp::CircleCollider2D* circle = m_Circle.Get()) {
        circle->SetRadius(radius);
        circle->SetOffset({0, 0});
    }
}

void ClassSphere::zhatexiao(int num) {
    zp::Node* node = GetNode();
    zp::tween::KillTweensOf(node);
    // The sequence takes hold from the next tween pass; the pop starts small on this frame
    // already instead of flashing the merged ball at full size first.
    node->SetLocalScale({0, 0, 1});
    zp::tween::NewSequence()
        .Append(zp::tween::Scale(node, 0.0f, 0.0f))
        .Append(zp::tween::Scale(node, 1.1f, 0.4f))
        .Append(zp::tween::Scale(node, 1.0f, 0.2f));
    if (zp::Node* burst = zha ? zha->FindChild(std::to_string(num)) : nullptr) {
        if (auto* effect = burst->GetComponent<zp::ParticleSystem>()) effect->Play();
    }
}

void ClassSphere::LookUp() {
    zp::Node* node = GetNode();
    m_Rect = node;
    m_Rigidbody = node->GetComponent<zp::Rigidbody2D>();
    m_Circle = node->GetComponent<zp::CircleCollider2D>();
    zha = node->FindChild("zha");
    if (zp::Node* bg = node->FindChild("BG")) m_Image = bg->GetComponent<zp::Image>();
    m_InfoNum = ComponentEx::SeachTrs<zp::Text>(node, "InfoNum");
    m_Cloud = ComponentEx::SeachTrs<zp::ParticleSystem>(node, "Cloud");
    m_Aperture = ComponentEx::SeachTrs<zp::ParticleSystem>(node, "Aperture");
    m_Halo = ComponentEx::SeachTrs<zp::ParticleSystem>(node, "Halo");
    m_Gravity = ComponentEx::SeachTrs<zp::ParticleSystem>(node, "Gravity");
    m_Universal = ComponentEx::SeachTrs<zp::ParticleSystem>(node, "Universal");
}

void ClassSphere::OnEnable() {
    LookUp();
    zp::Node* node = GetNode();
    node->SetAnchoredPosition({0, -100});
    node->SetLocalEulerAngles({0, 0, 0});
    if (zp::CircleCollider2D* circle = m_Circle.Get()) circle->SetEnabled(true);
    // One listener for the ball's life, however often it is switched on.
    if (!m_clickWired) {
        if (auto* button = node->GetComponent<zp::Button>()) {
            zp::Ref<ClassSphere> self(this);
            button->onClick.AddListener([self] {
                if (ClassSphere* ball = self.Get()) ball->RemoveObj();
            });
            m_clickWired = true;
        }
    }
}

void ClassSphere::OnCollisionEnter2D(const zp::Collision2D& collision) {
    zp::Node* other = collision.node;
    if (!other) return;
    Config* config = Config::Instance();
    const bool gateOpen = config && config->isMerga;
    if (other->CompareTag("m_Sphere")) {
        ClassSphere* t = other->GetComponent<ClassSphere>();
        if (!t) return;
        if (sphereType == Type::universal) {
            if (t->sphereType == Type::universal) {
                // Two universal balls cancel out; the other ball's handler does the same.
                GetRuntime().Destroy(other);
                GetRuntime().Destroy(this);
            }
            if (gateOpen) {
                if (ObjectPool* pool = ObjectPool::Instance()) pool->AddMergeEvent(this, t);
            }
        } else if (sphereType == Type::nomal) {
            if (t->sphereNum == sphereNum && static_cast<int>(sphereNum) <= 2047 && id >= t->id && gateOpen) {
                RequestMerge(this, t);
            }
        }
    } else if (other->CompareTag("Border")) {
        if (sphereType == Type::gravity) StartCoroutine(UnspawnGravity());
    } else if (other->CompareTag("Death")) {
        LogUtil::D("死亡", other->Name());
        if (Scene_Main* scene = Scene_Main::instacne.Get()) scene->isFailBoom();
        GetRuntime().Destroy(GetNode());
    }
}

void ClassSphere::OnCollisionStay2D(const zp::Collision2D& collision) {
    zp::Node* other = collision.node;
    if (!other || !other->CompareTag("m_Sphere")) return;
    ClassSphere* t = other->GetComponent<ClassSphere>();
    if (!t) return;
    Config* config = Config::Instance();
    if (!config || !config->isMerga) return;
    if (sphereType == Type::universal) {
        if (ObjectPool* pool = ObjectPool::Instance()) pool->AddMergeEvent(this, t);
    } else if (sphereType == Type::nomal) {
        if (t->sphereNum == sphereNum && static_cast<int>(sphereNum) <= 2047 && id > t->id) {
            // A pair that rests together asks once; the drain or the merge opens it again.
            if (ObjectPool* pool = ObjectPool::Instance()) pool->CloseGate();
            RequestMerge(this, t);
        }
    }
}

void ClassSphere::RequestMerge(ClassSphere* survivor, ClassSphere* other) {
    // A pair waits once. Contacts between resting balls can begin again and again, and every
    // stale request of a resting universal ball reopens the gate for the next one, so without
    // this the queue grew by a pair per frame while it drains one per 0.1 s, and real merges
    // waited behind thousands of copies.
    for (std::size_t i = 0; i + 1 < sphereQueue.size(); i += 2) {
        if (sphereQueue[i].Get() == survivor && sphereQueue[i + 1].Get() == other) return;
    }
    sphereQueue.emplace_back(survivor);
    sphereQueue.emplace_back(other);
}

void ClassSphere::RefreshSphere(ClassSphere* other) {
    ObjectPool* pool = ObjectPool::Instance();
    if (!other || other->sphereNum != sphereNum) {
        if (pool) pool->ReopenGate();
        return;
    }
    const float doubled = sphereNum * 2;
    SetSphereNum(doubled);
    SetThisValue(doubled);
    const int fen = static_cast<int>(std::min(doubled, 2147483647.0f));
    zp::Node* node = GetNode();
    const std::string& name = node->Name();
    node->SetName(name.substr(0, name.find('_')) + "_" + ValueText(doubled));
    GetRuntime().Destroy(other->GetNode());
    MergeHold hold = pool ? pool->HoldForMerge() : MergeHold();
    if (fen == 2048) {
        AudioMgr::Instance().PlayAudios("08", 1);
    }
    zhatexiao(fen);
    // The routine carries the hold: whether it ends or dies with this ball, the gate and the
    // special queue open again. A ball that cannot run it opens them now (the hold's end).
    if (node->ActiveInHierarchy()) StartCoroutine(Merga(fen, std::move(hold)));
}

zp::Routine ClassSphere::Merga(int fen, MergeHold hold) {
    DataManager::compositeBall();
    if (Config* config = Config::Instance()) config->QQMergaFront.Invoke(fen);
    if (zp::Rigidbody2D* body = m_Rigidbody.Get()) body->SetVelocity({0, 0});
    co_await zp::WaitForSecondsRealtime(0.3f);
    hold.Release();
    if (Config* config = Config::Instance()) config->QQMergaDone.Invoke();
}

zp::Routine ClassSphere::UnspawnGravity() {
    co_await zp::WaitForSeconds(0.5f);
    GetRuntime().Destroy(GetNode());
    if (zp::ParticleSystem* effect = m_Gravity.Get()) effect->Stop();
}

void ClassSphere::RemoveObj() {
    if (!Scene_Main::isRemoveClassSphere) return;
    zp::CircleCollider2D* circle = m_Circle.Get();
    if (!circle || !circle->IsActiveAndEnabled()) return;
    GetRuntime().Destroy(GetNode());
    Scene_Main::isRemoveClassSphere = false;
    zp::PlayerPrefs::SetInt("diyiciqingchu", 0);
    if (Config* config = Config::Instance()) config->RetryNum.Invoke();
}
