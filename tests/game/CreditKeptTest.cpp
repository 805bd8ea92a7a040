// A credit is never lost: money credited while the backend is away stays on the phone through
// a quit and a new start, and reaches the backend once it answers again, although the login
// answer still tells the older balance.
#include "tests/game/GameFixture.h"

#include "backend/HttpWithdrawal.h"
#include "backend/SdkData.h"
#include "devserver/BackendServer.h"
#include "economy/WithdrawalData.h"
#include "shell/views/SceneMgr.h"
#include "state/DataManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace gametest {
namespace {

class CreditKeptTest : public GameTest {
protected:
    bool OnTheBoard() {
        SceneMgr* scenes = SceneMgr::GetInstance();
        const SceneBase* scene = scenes ? scenes->current.Get() : nullptr;
        return scene && scene->type() == SceneType::Scene_Main;
    }
    // What the embedded backend holds for the player, in cents.
    std::optional<std::int64_t> BackendCents() {
        return game->Backend()->UserMoneyCents(WithdrawalData::GetUserId(), SdkData::Current().appID());
    }
    static std::int64_t Cents(float yuan) { return std::llround(static_cast<double>(yuan) * 100.0); }
};

TEST_F(CreditKeptTest, ACreditWhileTheBackendIsAwayReachesItAfterAQuitAndANewStart) {
    StartGame(false);
    ASSERT_NE(game->Backend(), nullptr) << err.str();
    game->AcceptConsent();
    ASSERT_TRUE(RunUntil([&] { return OnTheBoard(); }, 8.0f));
    // A first credit reaches the backend as usual.
    DataManager::addMoney(0.3f);
    ASSERT_TRUE(RunUntil([] { return !HttpWithdrawal::MoneyUnconfirmed(); }, 2.0f));
    ASSERT_EQ(BackendCents(), 30);

    // The backend goes; the next credit cannot be uploaded, however often it is tried.
    game->Backend()->Stop();
    DataManager::addMoney(0.52f);
    const float credited = DataManager::getCurrentMoney();
    ASSERT_FLOAT_EQ(credited, 0.82f);
    RunSeconds(8.0f);
    EXPECT_TRUE(HttpWithdrawal::MoneyUnconfirmed());
    EXPECT_EQ(BackendCents(), 30);
    StopGame();

    // The next start brings the backend back; its login answers the old 0.30.
    StartGame(false);
    ASSERT_NE(game->Backend(), nullptr) << err.str();
    EXPECT_EQ(BackendCents(), 30);
    float lowest = DataManager::getCurrentMoney();
    ASSERT_TRUE(RunUntil(
        [&] {
            lowest = std::min(lowest, DataManager::getCurrentMoney());
            return OnTheBoard() && !HttpWithdrawal::MoneyUnconfirmed();
        },
        8.0f));
    EXPECT_FLOAT_EQ(lowest, credited) << "the login answer never set the balance back";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), credited);
    EXPECT_EQ(BackendCents(), Cents(credited)) << "the backend holds the phone's balance";
    StopGame();
}

} // namespace
} // namespace gametest
