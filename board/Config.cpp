/*
 * Supplies the ball that waits on the bar, reports the balls in the container for saving, and
 * passes panel, reward and login events on to the board. CreateDefute and CreateTypeSphere reuse
 * the bar's first child if it is a ball and otherwise go through CreateSphere, which draws from
 * ObjectPool. Awake registers the snapshot function and the listeners, and OnDestroy takes the
 * listeners off by the ids kept in between. The version check, the support mail and the preference
 * counters work independently of the balls.
 */
#include "board/Config.h"

#include "backend/BuildConfig.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "board/ObjectPool.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"
#include "state/IOperate.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"

#include <cmath>
#include <string>

namespace {

constexpr zp::Vec2 kWaitingPlace{0, -100};

void PutWaiting(ClassSphere& ball) {
    zp::Node* node = ball.GetNode();
    node->SetLocalPosition({kWaitingPlace.x, kWaitingPlace.y, 0});
    node->SetLocalScale({1, 1, 1});
}

// ClassSphere::OnEnable switches the collider on, so a waiting ball needs it switched off after
// spawning. ClassSphere::RemoveObj also refuses a ball whose collider is off, which keeps the
// armed removal tool from taking the waiting one.
void DisableCollider(ClassSphere& ball) {
    if (auto* circle = ball.GetNode()->GetComponent<zp::CircleCollider2D>()) circle->SetEnabled(false);
}

ClassSphere* WaitingBall(zp::Node* bar) {
    if (!bar || bar->ChildCount() == 0) return nullptr;
    return bar->Child(0)->GetComponent<ClassSphere>();
}

} // namespace

// Four neighbouring powers of two that rise with the level score, never starting below 2: a score
// of 5 gives 8, 16, 32, 64, while 3 or less gives 2, 4, 8, 16.
std::array<int, 4> Config::m_GetStartIndex() const {
    const int s = DataManager::getLevelScore();
    const int b = s - 2 > 1 ? s - 2 : 1;
    return {getPowBy(b), getPowBy(b + 1), getPowBy(b + 2), getPowBy(b + 3)};
}

int Config::getResult(const std::array<int, 4>& rate, int total) {
    if (total < 1) return 0;
    return PickIndex(rate, GetRuntime().GetRandom().Range(1, total + 1));
}

// Walks the running sum of the rates until it exceeds the draw. With rates 40, 30, 20, 10 and
// draws from 1 to 100, 1-39 give 0, 40-69 give 1, 70-89 give 2 and 90-99 give 3; 100 falls through
// to the final 0, which brings index 0 to its full 40.
int Config::PickIndex(const std::array<int, 4>& rate, int a) {
    int sum = 0;
    for (int i = 0; i < static_cast<int>(rate.size()); ++i) {
        sum += rate[i];
        if (a < sum) return i;
    }
    return 0;
}

int Config::getPowBy(int temp) {
    // Past 2^30 an int overflows; no level step gets near it.
    if (temp < 0) return 0;
    if (temp > 30) temp = 30;
    return 1 << temp;
}

// Level score 1 gives 2^9 = 512, and each further level doubles it until getPowBy caps the
// exponent at 30.
int Config::getLevelScore() const {
    return getPowBy(DataManager::getLevelScore() + 8);
}

// The start value is chosen before the bar is looked at, so a ball that already waits keeps its
// own value and the choice goes unused.
void Config::CreateDefute() {
    const std::array<int, 4> window = m_GetStartIndex();
    int index = isRangeResult ? getResult(m_StartRange, 100) : m_Result;
    if (index < 0 || index > 3) {
        LogUtil::Error("Config", "m_Result must be 0 to 3, is " + std::to_string(index));
        index = std::clamp(index, 0, 3);
    }
    const int candidate = window[static_cast<std::size_t>(index)];

    zp::Node* bar = SphereCreateParent.Get();
    if (!bar) return;
    ClassSphere* ball = WaitingBall(bar);
    if (ball) {
        PutWaiting(*ball);
    } else {
        ball = CreateSphere(bar, candidate, kWaitingPlace, ClassSphere::Type::nomal);
        if (!ball) return;
    }
    const float n = std::log2(ball->SphereNum());
    // Balls above 128 hang 10 units lower per doubling, as their pictures are larger: 256 sits at
    // -110 and 2048 at -140.
    const float y = n > 7 ? -100 - 10 * (n - 7) : -100;
    ball->GetNode()->SetLocalPosition({0, y, 0});
    DisableCollider(*ball);
}

ClassSphere* Config::CreateSphere(zp::Node* parent, double value, zp::Vec2 pos, ClassSphere::Type type) {
    ObjectPool* pool = ObjectPool::Instance();
    ClassSphere* ball = pool ? pool->Spawn<ClassSphere>("m_Sphere", parent) : nullptr;
    if (!ball) {
        LogUtil::Error("Config", "the ball template \"Prefabs/m_Sphere\" could not be made");
        return nullptr;
    }
    if (auto* body = ball->GetNode()->GetComponent<zp::Rigidbody2D>()) {
        // The frozen Y holds the new ball up on the bar; SetFreeZeAll later leaves only rotation
        // frozen for balls in the container.
        body->SetConstraints(zp::RigidbodyConstraints2D::FreezePositionY | zp::RigidbodyConstraints2D::FreezeRotation);
    }
    ball->SetSphereType(type);
    if (type == ClassSphere::Type::nomal) {
        // The field is set first because SetThisValue takes only the label from its argument;
        // size, mass and picture come from sphereNum.
        ball->sphereNum = static_cast<float>(value);
        ball->SetThisValue(static_cast<float>(value));
    }
    // Ids rise with each ball, and ClassSphere compares them to decide which ball of an equal pair
    // asks for the merge and survives. Two resting balls with the same id would not ask at all.
    ++id;
    ball->id = id;
    zp::Node* node = ball->GetNode();
    node->SetAnchoredPosition(pos);
    zp::Vec3 local = node->LocalPosition();
    node->SetLocalPosition({local.x, local.y, 0});
    node->SetLocalScale({1, 1, 1});
    node->SetName("Sphere_" + zp::FormatShortest(value));
    return ball;
}

// A ball already waiting is converted in place and keeps its sphereNum; on an empty bar the 0
// passed on ends up only in the new ball's name.
void Config::CreateTypeSphere(ClassSphere::Type type) {
    zp::Node* bar = SphereCreateParent.Get();
    if (!bar) return;
    ClassSphere* ball = WaitingBall(bar);
    if (ball) {
        ball->SetSphereType(type);
        PutWaiting(*ball);
    } else {
        ball = CreateSphere(bar, 0, kWaitingPlace, type);
        if (!ball) return;
    }
    DisableCollider(*ball);
}

void Config::Awake() {
    SingletonGetMono<Config>::Awake();
    // Looked up at every write, so the function stays right whichever Config is the instance.
    DataManager::setBoardSnapshot([]() -> std::optional<std::vector<SphereInfo>> {
        const Config* config = Config::Instance();
        if (!config || !config->isCanSave || config->isOpenSave) return std::nullopt;
        return config->BallsOnBoard();
    });
    // Only the registered hub answers, as it is the one the board's scene talks to.
    zp::Ref<Config> self(this);
    m_panels = PanelMgr::GetInstance();
    m_panelShowing = m_panels->Showing.Add([self](PanelName) {
        Config* config = self.Get();
        if (config && config->IsRegisteredInstance()) config->isWipes.Invoke(false);
    });
    m_panelHideDone = m_panels->HideDone.Add([self](PanelName) {
        Config* config = self.Get();
        if (!config || !config->IsRegisteredInstance()) return;
        config->SetFreeZeAll(false);
        config->isWipes.Invoke(true);
    });
    RewardCounter::SetSource([]() -> RewardCounter* { return Config::Instance(); });
    m_lookRvNumber = WithdrawalData::events().lookRvNumberAdded.Add([self](int count) {
        Config* config = self.Get();
        if (config && config->IsRegisteredInstance()) config->ShowHandeImg.Invoke(count);
    });
    m_newPlayer = HttpWithdrawal::newPlayerLoggedIn().Add([self] {
        Config* config = self.Get();
        if (config && config->IsRegisteredInstance()) config->newpeople = true;
    });
}

// Asking hasInstance first avoids calling GetInstance when no manager exists, and comparing the
// pointers keeps old ids from being removed from a different manager.
void Config::OnDestroy() {
    // The manager lives for the run; one made anew since (tests) holds none of our ids.
    if (m_panels && PanelMgr::hasInstance() && PanelMgr::GetInstance() == m_panels) {
        m_panels->Showing.Remove(m_panelShowing);
        m_panels->HideDone.Remove(m_panelHideDone);
    }
    m_panels = nullptr;
    m_panelShowing = m_panelHideDone = 0;
    WithdrawalData::events().lookRvNumberAdded.Remove(m_lookRvNumber);
    HttpWithdrawal::newPlayerLoggedIn().Remove(m_newPlayer);
    m_lookRvNumber = m_newPlayer = 0;
    SingletonGetMono<Config>::OnDestroy();
}

// An empty optional means there is no board to read, an empty list means a board without balls.
// The snapshot function passes that difference on, while Save stores an empty list for both.
// Special balls are listed by value like the others, without their kind.
std::optional<std::vector<SphereInfo>> Config::BallsOnBoard() const {
    const zp::Node* container = SphereParent.Get();
    // A container on its way out (the scene switched away) no longer shows the board.
    if (!container || container->IsDestroying() || !container->ActiveInHierarchy()) return std::nullopt;
    std::vector<SphereInfo> balls;
    balls.reserve(static_cast<std::size_t>(container->ChildCount()));
    for (zp::Node* child : container->Children()) {
        // A ball just merged away can still be a child while it is being destroyed; listing it
        // would save it beside its doubled survivor.
        if (!child->ActiveSelf() || child->IsDestroying()) continue;
        auto* ball = child->GetComponent<ClassSphere>();
        if (!ball) continue;
        const zp::Vec2 pos = child->AnchoredPosition();
        balls.push_back({ball->id, {pos.x, pos.y}, ball->SphereNum()});
    }
    return balls;
}

void Config::Save() {
    if (!isCanSave) return;
    // One write of the final list: the file ends exactly as emptying the list and appending
    // every ball would leave it, and a crash part-way cannot leave half a board.
    DataManager::setSphereInfo(BallsOnBoard().value_or(std::vector<SphereInfo>{}));
    DataManager::flush(true);
}

bool Config::isExistsFile() const {
    return IOperate::Instance().isExistsFile("Config.txt");
}

// Returns 3 when the own code is unknown or not above force_version, 1 when only latest_version is
// higher, and 2 otherwise. With own code 12, force 10 and latest 15 give 1, but force 12 gives 3
// whatever the latest is, because force is tested first.
int Config::isUpdate() const {
    const UpdateConfig info = HttpDataManager::GetUpdateInfo();
    const std::string own = AndroidSend::getNative("Code");
    if (own.empty()) return 3;
    const std::optional<int> code = zp::ParseInt(own);
    // An own version code that is not a number is as unknown as an empty one.
    if (!code) return 3;
    // Record values that are not numbers take no part in the decision.
    const int force = zp::ParseInt(info.force_version).value_or(0);
    const int latest = zp::ParseInt(info.latest_version).value_or(0);
    if (force >= *code) return 3;
    if (*code < latest) return 1;
    return 2;
}

void Config::OpenGmail() const {
    const BuildConfig& settings = BuildConfig::Current();
    const std::string subject = settings.Text(BuildConfig::Key::ProductName) + "-" +
                                settings.Text(BuildConfig::Key::VersionName) + "-" + WithdrawalData::GerDevicId() +
                                "-" + std::to_string(WithdrawalData::GetUserId());
    zp::OperatingSystem::OpenMail(settings.Text(BuildConfig::Key::SupportMail), subject);
}

bool Config::m_First() const {
    return zp::PlayerPrefs::GetInt("First", 0) == 1;
}

// The count goes up on each call and m_First tests for exactly 1, so it is true after the first
// call and false again from the second.
void Config::SetFirst() {
    zp::PlayerPrefs::SetInt("First", zp::PlayerPrefs::GetInt("First", 0) + 1);
}

int Config::RVNUM() const {
    return zp::PlayerPrefs::GetInt("RVNUM", 0);
}

void Config::SetRVNUM(int value) {
    zp::PlayerPrefs::SetInt("RVNUM", value);
}

void Config::SetFreeZeAll(bool isTrue) {
    zp::Node* parent = SphereParent.Get();
    if (!parent) return;
    for (zp::Node* ball : parent->Children()) {
        if (!ball->ActiveInHierarchy()) continue;
        auto* body = ball->GetComponent<zp::Rigidbody2D>();
        if (!body) continue;
        body->SetConstraints(isTrue ? zp::RigidbodyConstraints2D::FreezeAll : zp::RigidbodyConstraints2D::FreezeRotation);
    }
}
