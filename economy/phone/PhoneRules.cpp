/*
 * Decides draws and display texts from plain numbers, without touching the player's state.
 * ChooseDraw ties the parts together: TableFor picks a table from balance and fragments, a roll is
 * made, PickSlot turns it into a slot, and PrizeOf later says what that slot gives. The remaining
 * functions map counters to labels and texts.
 */
#include "economy/phone/PhoneRules.h"

#include "platform/core/Random.h"
#include "platform/json/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace phone {

namespace {

// Balances compare in cents and fragments in tenths, as they are stored, so that 99.8 read
// back from its two-decimal text is 99.8 and not a hair below it.
long Cents(float yuan) { return std::lround(static_cast<double>(yuan) * 100.0); }
long Tenths(float fragments) { return std::lround(static_cast<double>(fragments) * 10.0); }

constexpr long kRichCents = 9980;     // 99.8 yuan
constexpr long kFewTenths = 30;       // 3 fragments
constexpr long kManyTenths = 75;      // 7.5 fragments

} // namespace

// The order must agree with kCaptions and the weight tables, which use the same indexes. Slot 5
// and anything outside the wheel fall to the default.
Prize PrizeOf(int slot) {
    switch (slot) {
    case 0: return {PrizeKind::Fragments, 1.0f};
    case 1: return {PrizeKind::Fragments, 2.0f};
    case 2: return {PrizeKind::Fragments, 0.5f};
    case 3: return {PrizeKind::Cash, 0};
    case 4: return {PrizeKind::Fragments, 1.0f};
    case 6: return {PrizeKind::Cash, 0};
    case 7: return {PrizeKind::Fragments, 0.2f};
    default: return {PrizeKind::Nothing, 0};
    }
}

// Both limits on the fragments are inclusive on the lower table: 50 yuan with 7.5 fragments gives
// table 1, with 7.6 table 2.
int TableFor(float balance, float fragments) {
    const long tenths = Tenths(fragments);
    if (Cents(balance) < kRichCents) {
        if (tenths < kFewTenths) return 0;
        return tenths <= kManyTenths ? 1 : 2;
    }
    return tenths <= kManyTenths ? 3 : 4;
}

const Weights& Table(int index) {
    static constexpr std::array<const Weights*, 5> tables{&GetRange0, &GetRange1, &GetRange2, &GetRange3, &GetRange4};
    return *tables[static_cast<std::size_t>(std::clamp(index, 0, 4))];
}

// With GetRange0 the sums run 20, 20, 50, so a roll of 20 gives slot 0 and 21 gives slot 2. A slot
// of weight 0 never wins, since rolls start at 1.
int PickSlot(const Weights& weights, int roll) {
    int sum = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        sum += weights[static_cast<std::size_t>(slot)];
        if (sum >= roll) return slot;
    }
    return kFallbackSlot;
}

Draw ChooseDraw(float balance, float fragments, zp::Random& random) {
    Draw draw;
    draw.table = TableFor(balance, fragments);
    // Range excludes its upper bound, giving 1 to 100 here and 2 or 3 laps below. Swapping the two
    // calls would change the draw a given seed produces.
    draw.roll = random.Range(1, 101);
    draw.slot = PickSlot(Table(draw.table), draw.roll);
    draw.laps = random.Range(2, 4);
    return draw;
}

TaskButton VideoTask(int videos) {
    const bool open = videos < 3;
    return {open ? "可领取" : "已完成", open ? "ic_zp_lq" : "ic_zp_wwc", "观看视频(" + std::to_string(videos) + "/3)"};
}

// Unspent credits keep the task claimable even at 30 merged: 30 with 1 credit is claimable, 30
// with none is done. Below 30 without credits it is unfinished, so 12 merged shows 1/3.
TaskButton RedPacketTask(int merged, int credits) {
    TaskButton task;
    int count = merged / 10;
    if (merged < 30 && credits <= 0) {
        task.label = "未完成";
        task.sprite = "ic_zp_wwc";
    } else if (merged < 30 || credits > 0) {
        task.label = "可领取";
        task.sprite = "ic_zp_lq";
    } else {
        task.label = "已完成";
        task.sprite = "ic_zp_wwc";
        count = 3;
    }
    task.caption = "打开10个红包(" + std::to_string(count) + "/3)";
    return task;
}

PlayArea PlayAreaFor(int chances, int videos, int merged) {
    if (chances > 0 || (videos >= 3 && merged < 30)) return PlayArea::Play;
    return videos < 3 ? PlayArea::Locked : PlayArea::Tomorrow;
}

std::string Plain(float value) {
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    // No "-0" for a value that rounds to nothing.
    return zp::FormatShortest(tenths == 0 ? 0.0 : tenths / 10.0);
}

std::string FragmentsWonText(float fragments) { return "获得华为P40手机碎片" + Plain(fragments); }

std::string FragmentsLeftText(float held) { return "还差" + Plain(kFragmentsForPhone - held) + "个碎片即可兑换手机"; }

std::string CashWonText() { return "获得" + zp::FormatShortest(kCashShown) + "元"; }

std::string CashLeftText(float balance) {
    const double left = std::max(0.0, static_cast<double>(kWithdrawTarget) - static_cast<double>(balance));
    return "还差" + zp::FormatFixed(left, 2) + "元即可提现";
}

std::string ExchangeText(float held) { return "华为P40 手机碎片" + Plain(held) + "/10"; }

std::string ChancesText(int chances) { return std::to_string(chances) + "次"; }

} // namespace phone
