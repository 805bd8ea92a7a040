#include "device/Consent.h"

#include "device/LogUtil.h"

#include "platform/store/PlayerPrefs.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kTag = "Consent";

// Outside-service calls waiting for the answer. The SDK stand-ins call in from their own
// threads, hence the lock.
struct HeldQueue {
    std::mutex mutex;
    const Consent* holder = nullptr;  // the run that awaits the answer
    std::deque<std::function<void()>> calls;
    std::size_t dropped = 0;
};

HeldQueue& Held() {
    static HeldQueue held;
    return held;
}

bool Stored() { return zp::PlayerPrefs::HasKey(Consent::KEY_YES); }

} // namespace

Consent& Consent::Of(zp::Runtime& runtime) {
    return runtime.GetOrAddSystem<Consent>([] { return std::make_unique<Consent>(); });
}

Consent* Consent::Find(const zp::Runtime& runtime) { return runtime.GetSystem<Consent>(); }

Consent::Consent() {
    m_given = Stored();
    if (m_given) return;
    HeldQueue& held = Held();
    std::lock_guard lock(held.mutex);
    held.holder = this;
}

Consent::~Consent() {
    HeldQueue& held = Held();
    std::size_t dropped = 0;
    {
        std::lock_guard lock(held.mutex);
        if (held.holder != this) return;
        held.holder = nullptr;
        dropped = held.calls.size() + held.dropped;
        held.calls.clear();
        held.dropped = 0;
    }
    if (dropped > 0) LogUtil::D(kTag, "未同意隐私政策，" + std::to_string(dropped) + " 条统计未发送");
}

bool Consent::Given() {
    if (!m_given && Stored()) Open();
    return m_given;
}

void Consent::WhenGiven(std::function<void()> action) {
    if (!action) return;
    if (Given()) {
        action();
    } else {
        m_waiting.push_back(std::move(action));
    }
}

void Consent::Give() {
    zp::PlayerPrefs::SetString(KEY_YES, "yes");
    Open();
}

void Consent::GiveForThisRun() { Open(); }

void Consent::OnInput(zp::Runtime&) {
    if (!m_given && Stored()) Open();
}

void Consent::Open() {
    if (m_given) return;
    m_given = true;
    LogUtil::D(kTag, "用户已同意隐私政策");
    // What was held goes out first, in order; a call made meanwhile on another thread queues
    // behind it, so the services see everything in the order it was made.
    HeldQueue& held = Held();
    for (;;) {
        std::deque<std::function<void()>> due;
        {
            std::lock_guard lock(held.mutex);
            if (held.holder != this) break;
            if (held.calls.empty()) {
                held.holder = nullptr;
                if (held.dropped > 0) {
                    LogUtil::D(kTag, std::to_string(held.dropped) + " 条统计超出上限，未发送");
                    held.dropped = 0;
                }
                break;
            }
            due.swap(held.calls);
        }
        for (auto& call : due) call();
    }
    // An action may hand in another one, which then runs at once: run them from a copy.
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_waiting);
    for (auto& action : waiting) action();
}

void Consent::Deliver(std::function<void()> call) {
    if (!call) return;
    {
        HeldQueue& held = Held();
        std::lock_guard lock(held.mutex);
        if (held.holder) {
            if (held.calls.size() < kMaxHeldCalls) {
                held.calls.push_back(std::move(call));
            } else {
                ++held.dropped;
            }
            return;
        }
    }
    call();
}

std::size_t Consent::HeldCalls() {
    HeldQueue& held = Held();
    std::lock_guard lock(held.mutex);
    return held.calls.size();
}
