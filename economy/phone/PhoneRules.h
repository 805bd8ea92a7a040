// The phone-fragment draw's rules, apart from any screen: the eight prizes of the wheel, the
// five chance tables and which one a player's balance and fragments choose, the roll that
// picks a slot, and what the panel shows for a set of counters. The panel and the tests share
// them, so a draw in the game and a draw in a test are the same draw.
#pragma once

#include <array>
#include <string>

namespace zp {
class Random;
}

namespace phone {

inline constexpr int kSlots = 8;
// A chance table: one weight per wheel slot, summing to 100.
using Weights = std::array<int, kSlots>;

inline constexpr Weights GetRange0{20, 0, 30, 10, 20, 0, 10, 10};
inline constexpr Weights GetRange1{5, 0, 30, 5, 5, 0, 5, 50};
inline constexpr Weights GetRange2{0, 0, 0, 33, 0, 34, 33, 0};
inline constexpr Weights GetRange3{5, 0, 30, 0, 5, 10, 0, 50};
inline constexpr Weights GetRange4{0, 0, 0, 0, 0, 100, 0, 0};

// The captions of the slots, in slot order.
inline constexpr std::array<const char*, kSlots> kCaptions{
    "手机碎片*1", "手机碎片*2", "手机碎片*0.5", "现金红包", "手机碎片*1", "谢谢参与", "现金红包", "手机碎片*0.2",
};

// The slot a roll lands on when no running sum reaches it.
inline constexpr int kFallbackSlot = 5;
// What a cash slot shows as won (the balance does not change).
inline constexpr float kCashShown = 0.01f;
// Ten fragments are said to make the phone; 100 yuan is the withdrawal the cash pop-up counts to.
inline constexpr float kFragmentsForPhone = 10.0f;
inline constexpr float kWithdrawTarget = 100.0f;

enum class PrizeKind { Fragments, Cash, Nothing };
struct Prize {
    PrizeKind kind = PrizeKind::Nothing;
    float fragments = 0;  // for PrizeKind::Fragments
};
// The prize of a slot 0..7 (nothing outside the wheel).
Prize PrizeOf(int slot);

// Which table (0..4) applies at `balance` yuan (taken at two decimals) holding `fragments`
// (taken at one decimal): below 99.8 yuan by the fragments (< 3, 3..7.5, > 7.5), from 99.8
// yuan on by the fragments (<= 7.5, > 7.5).
int TableFor(float balance, float fragments);
const Weights& Table(int index);

// The slot a roll of 1..100 lands on: walking the slots from 0, the first whose running sum
// of weights reaches the roll; the fallback slot when none does.
int PickSlot(const Weights& weights, int roll);

// A whole draw's choice from the run's random source: the roll on the table the state
// chooses, then the laps (2 or 3) the light runs before it stops there.
struct Draw {
    int table = 0;
    int roll = 0;
    int slot = kFallbackSlot;
    int laps = 2;
};
Draw ChooseDraw(float balance, float fragments, zp::Random& random);

// --- what the panel shows ---

// A task button beside the wheel: its label, its picture and the line beside it.
struct TaskButton {
    std::string label;
    std::string sprite;
    std::string caption;
};
// The video task at `videos` watched videos.
TaskButton VideoTask(int videos);
// The red-packet task at `merged` red packets opened with a video and `credits` unspent credits.
TaskButton RedPacketTask(int merged, int credits);

// The centre of the wheel: ready to draw, locked behind a video, or done for now.
enum class PlayArea { Play, Locked, Tomorrow };
PlayArea PlayAreaFor(int chances, int videos, int merged);

// A number as the pop-ups write it: its shortest text at one decimal ("0.5", "9.3", "2").
std::string Plain(float value);
std::string FragmentsWonText(float fragments);
std::string FragmentsLeftText(float held);
std::string CashWonText();
// What is left to 100 yuan at `balance`, two decimals; nothing is left once past it.
std::string CashLeftText(float balance);
std::string ExchangeText(float held);
std::string ChancesText(int chances);

} // namespace phone
