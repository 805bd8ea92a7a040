// The backend's storage under load, over real HTTP on a database file: requests that only
// read, or that would change nothing, never wait for the write lock; what changes is written
// once, and concurrent changes all land; rules on stored money stay judged inside the
// transaction that applies them, however many requests race.
#include "tests/devserver/BackendTestSupport.h"

#include "platform/store/SqlDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using json::Json;

std::string Text(const Json& value) { return json::WriteJsonText(value); }

class StorageContentionTest : public BackendTest {
protected:
    StorageContentionTest() { Options().databaseFile = m_folder / "backend.db"; }
};

TEST_F(StorageContentionTest, AnUpdateThatChangesNothingWritesNothing) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    const Answer first = Client().SetMoney(id, 5, 2);
    ASSERT_EQ(first.Code(), 0);
    const std::int64_t written = first.Data()["update_at"].get<std::int64_t>();
    EXPECT_EQ(written, Now());

    Advance(60);
    // The same balance, and a video count that never goes down: nothing to write.
    for (int rvCount : {2, 1}) {
        const Answer same = Client().SetMoney(id, 5, rvCount);
        ASSERT_EQ(same.Code(), 0);
        EXPECT_EQ(same.Data()["update_at"], written) << rvCount;
        EXPECT_EQ(same.Data()["rv_count"], 2) << rvCount;
    }
    for (const auto& [money, rvCount] : std::vector<std::pair<double, int>>{{5.01, 2}, {5.01, 3}}) {
        const Answer changed = Client().SetMoney(id, money, rvCount);
        ASSERT_EQ(changed.Code(), 0);
        EXPECT_EQ(changed.Data()["update_at"], Now()) << money << " " << rvCount;
        EXPECT_EQ(changed.Data()["money"], money);
        EXPECT_EQ(changed.Data()["rv_count"], rvCount);
        Advance(60);
    }
}

TEST_F(StorageContentionTest, ReadsAndUnchangedUpdatesDoNotWaitForTheWriteLock) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(id, 5, 2).Code(), 0);
    const Json day = {{"code", 0}, {"user_id", id}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
    ASSERT_EQ(Client().Post("/en/set/useractivity", Text(day)).Code(), 0);
    const Json pair = {{"user_id", id}, {"app_id", kAppId}, {"data", {{{"data_k", "k"}, {"data_v", "v"}}}}};
    ASSERT_EQ(Client().Post("/en/user/data", Text(pair)).Code(), 0);

    // Another program (say, `zephyra-backend --pay`) holds the write lock the whole time.
    std::string error;
    auto other = SqlDatabase::Open(Options().databaseFile, {}, &error);
    ASSERT_TRUE(other) << error;
    {
        SqlTransaction lock(*other);
        ASSERT_TRUE(lock.Active()) << lock.Error();
        EXPECT_EQ(Client().SetMoney(id, 5, 1).Code(), 0);
        EXPECT_EQ(Client().Post("/en/set/useractivity", Text(day)).Data()["days"], 1);
        EXPECT_EQ(Client().Post("/en/user/data", Text(pair)).Code(), 0);
        const Json history = {{"user_id", id}, {"app_id", kAppId}, {"wd_type", 0}, {"page", 0}, {"page_size", 0}};
        EXPECT_EQ(Client().Post("/en/get/userwithdraw", Text(history)).Code(), 0);
        const Json read = {{"user_id", id}, {"app_id", kAppId}, {"key", {"k"}}};
        EXPECT_EQ(Client().Post("/en/get/userdata", Text(read)).Data()["data"][0]["data_v"], "v");

        // A change waits for the lock (within SQLite's busy time) and then lands.
        std::atomic<int> code{-2};
        std::thread credit([&] {
            BackendClient client("127.0.0.1", Server().Port());
            code = client.SetMoney(id, 6.5).Code();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(code.load(), -2);  // still waiting
        ASSERT_TRUE(lock.Commit());
        credit.join();
        EXPECT_EQ(code.load(), 0);
    }
    EXPECT_EQ(Client().Login("device-a")["money"], 6.5);
}

TEST_F(StorageContentionTest, ConcurrentCreditsAllLandAndWithdrawalsStayWithinTheBalance) {
    StartServer();
    constexpr int kPlayers = 8;
    constexpr int kCredits = 40;
    std::vector<int> ids;
    for (int i = 0; i < kPlayers; ++i) ids.push_back(Client().Login("device-" + std::to_string(i))["ID"].get<int>());

    std::atomic<int> failures{0};
    std::vector<std::thread> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.emplace_back([&, i] {
            BackendClient client("127.0.0.1", Server().Port());
            for (int n = 1; n <= kCredits; ++n) {
                // Every credit is a new balance; a repeat now and then changes nothing.
                if (client.SetMoney(ids[i], n / 10.0, n).Code() != 0) ++failures;
                if (n % 5 == 0 && client.SetMoney(ids[i], n / 10.0, n).Code() != 0) ++failures;
            }
        });
    }
    for (std::thread& player : players) player.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kPlayers; ++i) {
        const Json user = Client().Login("device-" + std::to_string(i));
        EXPECT_EQ(user["money"], kCredits / 10.0) << i;
        EXPECT_EQ(user["rv_count"], kCredits) << i;
    }

    // Ten withdrawals of 0.6 race for a balance of 1.0: exactly one is paid for.
    ASSERT_EQ(Client().SetMoney(ids[0], 1.0).Code(), 0);
    std::atomic<int> granted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 10; ++i) {
        racers.emplace_back([&] {
            BackendClient client("127.0.0.1", Server().Port());
            const Json record = {{"user_id", ids[0]}, {"app_id", kAppId}, {"wd_type", 5},
                                 {"withdraw_value", 0.6}, {"level", 0},   {"openid", ""}};
            const int code = client.Post("/en/set/userwithdraw", Text(record)).Code();
            if (code == 0) ++granted;
            if (code == 409) ++refused;
        });
    }
    for (std::thread& racer : racers) racer.join();
    EXPECT_EQ(granted.load(), 1);
    EXPECT_EQ(refused.load(), 9);
    EXPECT_EQ(Client().Login("device-0")["money"], 0.4);
}

}  // namespace
}  // namespace zp::test
