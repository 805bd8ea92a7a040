// The "en/..." API over real HTTP on loopback: wire checks, login, configuration, balance,
// withdrawals, active days, the key-value store, reset and region lookup.
#include "tests/devserver/BackendTestSupport.h"

#include "platform/json/JsonRecord.h"
#include "platform/store/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using json::Json;

std::string Text(const Json& value) { return json::WriteJsonText(value); }

// The app id is a parameter so that a test can put another one in the record than the client sends
// in its header. Without it the two agree on kAppId.
Json UserRecord(int userId, int appId = kAppId) { return {{"user_id", userId}, {"app_id", appId}}; }

// The configuration answers carry JSON inside a JSON text, so this takes off the second layer. The
// checks are EXPECT because gtest's ASSERT macros need a function that returns void. A value that
// is not text then makes get throw, which ends the test there.
Json ParseText(const Json& text) {
    Json parsed;
    EXPECT_TRUE(text.is_string());
    EXPECT_TRUE(json::ParseJsonText(text.get<std::string>(), parsed));
    return parsed;
}

// The helpers send complete records, so a test states just the fields it is about. The server is
// not started here: a test first changes Options, as UseLadder does, and then calls StartServer
// itself.
class BackendApiTest : public BackendTest {
protected:
    // Hands back the answer unchecked, because the callers expect refusals as often as success.
    // The empty openid suits a guest; a request that names a foreign account is refused with 403
    // in WithdrawalsNeedAPositiveAmountTheBalanceCovers.
    Answer Withdraw(int userId, int wdType, double amount) {
        Json record = {{"user_id", userId}, {"app_id", kAppId}, {"wd_type", wdType},
                       {"withdraw_value", amount}, {"level", 0},  {"openid", ""}};
        return Client().Post("/en/set/userwithdraw", Text(record));
    }
    // wdType 0 asks for withdrawals of every type, another value filters by it. With page and
    // page_size both 0 the tests get their whole list back, oldest first, so an index into the
    // result is the order of creation. The empty array goes out under the name that the answer
    // fills.
    Json History(int userId, int wdType) {
        Json record = {{"user_id", userId}, {"app_id", kAppId}, {"wd_type", wdType},
                       {"page", 0},         {"page_size", 0},   {"GetUserWithdrawResp", Json::array()}};
        Answer answer = Client().Post("/en/get/userwithdraw", Text(record));
        EXPECT_EQ(answer.Code(), 0) << answer.Message();
        return answer.Data()["GetUserWithdrawResp"];
    }
    // Returns the number of active days after this report. The record says 0 days, yet the server
    // answers its own count, so a second report on the same date gives the same number again.
    int ReportActivity(int userId) {
        Json record = {{"code", 0}, {"user_id", userId}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
        Answer answer = Client().Post("/en/set/useractivity", Text(record));
        EXPECT_EQ(answer.Code(), 0) << answer.Message();
        return answer.Data()["days"].get<int>();
    }
    // A ladder whose first tiers need no active days, so that the order rules show alone.
    void UseLadder() {
        // Must run before StartServer, since it works through Options. The file holds nothing but
        // tiers; sections that a records file leaves out keep their defaults, so the rest of the
        // configuration stays as in the other tests.
        const std::string file = (m_folder / "records.json").string();
        WriteRaw(file, R"({"tiers": [
            {"money": 0.3, "wd_type": 1, "activity_day": 0},
            {"money": 100, "wd_type": 1, "activity_day": 0},
            {"money": 150, "wd_type": 1, "activity_day": 2}]})");
        Options().recordsFile = file;
    }
};

TEST_F(BackendApiTest, ServertimeAnswersTheClockAndKeepsTheConnectionUsable) {
    StartServer();
    // The GET carries "{}" that the server never reads; the requests after it on the same
    // client must still be understood.
    for (int i = 0; i < 3; ++i) {
        Answer answer = Client().Servertime();
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.Code(), 0);
        // The comparison can be exact because the server reads the test's clock, not the system's.
        // Advance moves that clock by one second per round, so a cached or repeated answer would
        // fail in the second round.
        EXPECT_EQ(answer.Data()["servertime"].get<std::int64_t>(), Now());
        Advance(1);
    }
    EXPECT_EQ(Client().Config("config").Code(), 0);
    // Three servertime requests and one for the configuration make the four.
    EXPECT_GE(Server().RequestsServed(), 4u);
}

TEST_F(BackendApiTest, HeadersAndRecordMustNameTheSameAcceptedAppAndIv) {
    StartServer();
    BackendClient& client = Client();
    const int id = client.Login("device-a")["ID"].get<int>();
    EXPECT_GT(id, 0);

    client.SetIv("0000000000000000");
    EXPECT_EQ(client.Servertime().status, 400);  // a wrong IV gets no encrypted answer
    client.SetIv(kTestIv);

    client.SetAppId(99);
    EXPECT_EQ(client.Servertime().Code(), 403);
    // Header and record agree on 99 here, so the refusal comes from the app id not being accepted
    // and not from a mismatch between the two.
    EXPECT_EQ(client.Post("/en/get/useractivity", Text(UserRecord(id, 99))).Code(), 403);
    client.SetAppId(kAppId);

    // Header 18, record 22: refused, whatever the record asks.
    EXPECT_EQ(client.Post("/en/get/useractivity", Text(UserRecord(id, kTestAppId))).Code(), 403);
    // The other accepted app id does not see app 18's user.
    client.SetAppId(kTestAppId);
    // Both places now name an accepted app, so the app check passes and the request gets as far as
    // the user lookup. That is why the code is 401 for an unknown user and not 403.
    EXPECT_EQ(client.Post("/en/get/useractivity", Text(UserRecord(id, kTestAppId))).Code(), 401);
}

// Two layers of failure are kept apart. A body that cannot be decrypted is answered with HTTP
// status 400. A body that decrypts but holds a bad record gets status 200, with code 400 and a
// message inside the encrypted envelope.
TEST_F(BackendApiTest, UndecryptableBodiesAre400AndBadRecordsFailInTheEnvelope) {
    StartServer();
    BackendClient& client = Client();
    EXPECT_EQ(client.PostRaw("/en/user/login", "not base64!").status, 400);
    // Four Base64 characters decode to three bytes, while AES works on blocks of 16.
    EXPECT_EQ(client.PostRaw("/en/user/login", "AAAA").status, 400);  // Base64, but not a cipher block
    EXPECT_EQ(client.PostRaw("/en/user/login", Encrypt("{}", "ffffffffffffffff")).status, 400);  // other key
    EXPECT_EQ(client.Get("/en/user/config?en=%zz").value().status, 400);

    struct Case {
        const char* what;
        std::string plain;
    };
    // Each text is encrypted properly by Post, so it passes decryption and fails at the record.
    // The cases go inwards: the syntax, the top-level type, a field's type, a missing field, a
    // value out of range, and a text of 300 characters where a short id belongs.
    const std::vector<Case> cases = {
        {"not JSON", "{\"app_id\":"},
        {"not an object", "[1,2]"},
        {"text where a number belongs", R"({"app_id":18,"platform":"guest","device_id":"d"})"},
        {"no device", R"({"app_id":18,"platform":0})"},
        {"unknown platform", R"({"app_id":18,"platform":7,"device_id":"d"})"},
        {"device id too long", R"({"app_id":18,"platform":0,"device_id":")" + std::string(300, 'x') + "\"}"},
    };
    for (const Case& c : cases) {
        Answer answer = client.Post("/en/user/login", c.plain);
        EXPECT_EQ(answer.status, 200) << c.what;
        EXPECT_EQ(answer.Code(), 400) << c.what;
        EXPECT_FALSE(answer.Message().empty()) << c.what;
    }
}

TEST_F(BackendApiTest, GuestLoginCreatesThenFindsTheDevicesUser) {
    StartServer();
    const Json first = Client().Login("device-a");
    // is_register tells a login that created the user (1) from one that found it (0).
    EXPECT_EQ(first["is_register"], 1);
    EXPECT_EQ(first["money"], 0.0);
    EXPECT_EQ(first["device_id"], "device-a");
    EXPECT_EQ(first["app_id"], kAppId);
    EXPECT_EQ(first["thirdparty_token"], "");
    EXPECT_EQ(first["created_at"].get<std::int64_t>(), Now());
    EXPECT_EQ(first["invite_code"].get<std::string>().size(), 8u);

    // The clock has to move between the two logins. Within one second login_at and created_at
    // would be equal, and the test could not tell that the first moves on while the second stays.
    Advance(100);
    const Json again = Client().Login("device-a");
    EXPECT_EQ(again["ID"], first["ID"]);
    EXPECT_EQ(again["is_register"], 0);
    EXPECT_EQ(again["created_at"], first["created_at"]);
    EXPECT_EQ(again["login_at"].get<std::int64_t>(), Now());

    EXPECT_NE(Client().Login("device-b")["ID"], first["ID"]);
    // Keys of the answer in the record's order.
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys.front(), "ID");
    // This check is the one that notices sorted keys. Sorted by bytes, "ID" would still come first
    // because capitals precede small letters, but "thirdparty_token" would come after
    // "is_register".
    EXPECT_EQ(keys.back(), "is_register");
}

TEST_F(BackendApiTest, EveryConfigurationKeyAnswersItsRecord) {
    StartServer();
    BackendClient& client = Client();

    // "config", "xiaoetixian", "tixiandang": the record sits in the value text's data.
    struct Wrapped {
        const char* key;
        const char* field;
    };
    for (const Wrapped& c : {Wrapped{"config", "cash_out"}, Wrapped{"xiaoetixian", "LuckRed"},
                             Wrapped{"tixiandang", "tixiandang"}}) {
        // The version passed here is echoed as app_ver, and the key comes back twice: in the
        // answer's data and again in the text inside it.
        Answer answer = client.Config(c.key, "19");
        ASSERT_EQ(answer.Code(), 0) << c.key;
        EXPECT_EQ(answer.Data()["key"], c.key);
        EXPECT_EQ(answer.Data()["app_ver"], "19");
        // The outer data field is null for these keys. The record is in value, a JSON text with
        // key, value and data of its own, and the inner value is empty in turn.
        EXPECT_TRUE(answer.Data()["data"].is_null()) << c.key;
        const Json inner = ParseText(answer.Data()["value"]);
        EXPECT_EQ(inner["key"], c.key);
        EXPECT_EQ(inner["value"], "");
        EXPECT_TRUE(inner["data"].contains(c.field)) << c.key;
    }
    const Json config = ParseText(client.Config("config").Data()["value"])["data"];
    EXPECT_EQ(config["cash_out"], true);
    // The JSON type is part of the check: the text "5" does not equal the number 5. This setting
    // is text while tixian_inter_show below is a number, and a change of either type fails here.
    EXPECT_EQ(config["composite_ball_number"], "5");
    EXPECT_EQ(config["tixian_inter_show"], 30);

    // "update" and "daytask": the value text is the record itself.
    Answer update = client.Config("update");
    ASSERT_EQ(update.Code(), 0);
    EXPECT_EQ(ParseText(update.Data()["value"])["latest_version"], "19");
    EXPECT_EQ(ParseText(update.Data()["value"])["force_version"], "0");
    // The daily cap stands beside the value text, not inside it, and has to be an integer.
    EXPECT_TRUE(update.Data()["withdraw_daycap"].is_number_integer());
    EXPECT_FALSE(ParseText(client.Config("daytask").Data()["value"])["newBieTasks"].empty());

    // The tier table, in the value text's data.tixian.
    Answer tiers = client.Config("tixian_config");
    ASSERT_EQ(tiers.Code(), 0);
    const Json ladder = ParseText(tiers.Data()["value"])["data"]["tixian"];
    ASSERT_EQ(ladder.size(), 6u);
    EXPECT_EQ(ladder[0]["money"], 0.3);
    // nlohmann compares an integer and a floating-point number by value, so the table may hold 500
    // or 500.0.
    EXPECT_EQ(ladder[5]["money"], 500.0);
    EXPECT_EQ(ladder[1]["wd_type"], 1);

    EXPECT_EQ(client.Config("no-such-key").Code(), 404);
    // The third argument changes the app id in the query alone; the client's header still says
    // kAppId.
    EXPECT_EQ(client.Config("config", "19", kTestAppId).Code(), 403);  // query and header disagree
}

TEST_F(BackendApiTest, UpdateUserinfoStoresASaneBalanceAndNeverLowersTheVideoCount) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();

    Answer set = Client().SetMoney(id, 12.5, 7);
    ASSERT_EQ(set.Code(), 0);
    EXPECT_EQ(set.Data()["money"], 12.5);
    EXPECT_EQ(set.Data()["rv_count"], 7);
    // A lower count is accepted without an error, but the stored one stays: 7 and then 3 leaves 7,
    // so a client that lost its local count cannot set the server's back.
    EXPECT_EQ(Client().SetMoney(id, 12.5, 3).Data()["rv_count"], 7);

    struct Case {
        const char* what;
        Json money;
        int rvCount;
        int code;
    };
    // The cases run in order against one user, and the one valid update comes last. JSON has no
    // NaN, so nlohmann writes it as null, which must be refused and not read as 0. The cap is
    // inclusive: 10000.0 passes and 10000.01 does not.
    const std::vector<Case> cases = {
        {"negative", -0.01, 7, 400}, {"above the cap", 10000.01, 7, 400}, {"NaN written as null", nullptr, 7, 400},
        {"negative videos", 1.0, -1, 400}, {"the cap itself", 10000.0, 7, 0},
    };
    for (const Case& c : cases) {
        Json record = {{"user_id", id},      {"app_id", kAppId},     {"app_version", "19"}, {"coin", 0},
                       {"money", c.money}, {"rv_count", c.rvCount}, {"name", ""}};
        EXPECT_EQ(Client().Post("/en/update/userinfo", Text(record)).Code(), c.code) << c.what;
    }
    EXPECT_EQ(Client().Login("device-a")["money"], 10000.0);  // only the valid update landed
    // No user has this id, so the answer is 401, before the amount matters.
    EXPECT_EQ(Client().SetMoney(id + 1000, 1.0).Code(), 401);
}

TEST_F(BackendApiTest, TierWithdrawalsClimbTheLadderOnceEachWithTheirDays) {
    UseLadder();
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    // 300 covers the whole ladder (0.3 + 100 + 150 = 250.3), so none of the refusals below can be
    // blamed on the balance.
    ASSERT_EQ(Client().SetMoney(id, 300).Code(), 0);

    EXPECT_EQ(Withdraw(id, 1, 150).Code(), 409);  // skips 100
    EXPECT_EQ(Withdraw(id, 1, 50).Code(), 409);   // not a tier
    Answer small = Withdraw(id, 1, 0.3);
    ASSERT_EQ(small.Code(), 0) << small.Message();
    EXPECT_EQ(small.Data()["withdraw_value"], 0.3);
    EXPECT_EQ(Client().Login("device-a")["money"], 299.7);  // the balance pays for it
    EXPECT_EQ(Withdraw(id, 1, 0.3).Code(), 409);            // each tier once
    ASSERT_EQ(Withdraw(id, 1, 100).Code(), 0);
    EXPECT_EQ(Withdraw(id, 1, 150).Code(), 409);  // needs two active days
    // The first report makes day one. A full day later the date has changed, so the second report
    // makes two, which is just what the 150 tier asks for.
    ReportActivity(id);
    Advance(24 * 3600);
    EXPECT_EQ(ReportActivity(id), 2);
    ASSERT_EQ(Withdraw(id, 1, 150).Code(), 0);
    EXPECT_EQ(Withdraw(id, 1, 150).Code(), 409);

    const Json history = History(id, 1);
    ASSERT_EQ(history.size(), 3u);
    // current_value is the balance left after that withdrawal: 300 - 0.3 - 100 - 150 = 49.7. Index
    // 2 is the newest entry. The numbers are compared exactly, so the balance must not pick up the
    // small errors that repeated binary subtraction can leave.
    EXPECT_EQ(history[2]["current_value"], 49.7);

    // The small first tier is optional: a client may start at the second.
    const int other = Client().Login("device-b")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(other, 100).Code(), 0);
    EXPECT_EQ(Withdraw(other, 1, 100).Code(), 0);
}

TEST_F(BackendApiTest, WithdrawalsNeedAPositiveAmountTheBalanceCovers) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    // The cases below draw on this one balance, so their order matters: 99.99 - 1.5 = 98.49, then
    // 98.49 - 98.49 = 0, after which even 0.01 is too much. The refused ones must leave the
    // balance untouched, or the exact remainder would no longer be covered.
    ASSERT_EQ(Client().SetMoney(id, 99.99).Code(), 0);

    struct Case {
        int wdType;
        double amount;
        int code;
    };
    // Code 400 means that the request itself makes no sense: an amount that is not positive, or
    // the type 3. Code 409 means a well-formed request that the user's present state does not
    // allow. Type 5 is not bound to the tiers and takes an amount such as 1.5.
    const std::vector<Case> cases = {
        {1, 100, 409},   // the next tier, but the balance is 0.01 short
        {5, 0, 400},     {5, -1, 400}, {3, 1, 400},
        {5, 100, 409},   // progress withdrawals too stay within the balance
        {5, 1.5, 0},
        {5, 98.49, 0},   // exactly what is left
        {5, 0.01, 409},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Withdraw(id, c.wdType, c.amount).Code(), c.code) << c.wdType << " " << c.amount;
    }
    EXPECT_EQ(Client().Login("device-a")["money"], 0.0);
    EXPECT_EQ(Withdraw(id + 1000, 5, 1).Code(), 401);

    // A request naming a WeChat account names the user's own (this guest has none).
    ASSERT_EQ(Client().SetMoney(id, 5).Code(), 0);
    Json foreign = {{"user_id", id}, {"app_id", kAppId}, {"wd_type", 5}, {"withdraw_value", 1},
                    {"level", 0},    {"openid", "o-someone-else"}};
    EXPECT_EQ(Client().Post("/en/set/userwithdraw", Text(foreign)).Code(), 403);
}

TEST_F(BackendApiTest, WithdrawalsArePaidAfterTheDelayOrOnCommand) {
    StartServer();  // payout delay 30 s
    const int id = Client().Login("device-a")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(id, 10).Code(), 0);
    const std::int64_t created = Now();
    ASSERT_EQ(Withdraw(id, 5, 1).Code(), 0);
    // Status 1 is a withdrawal that waits, 2 one that is paid.
    EXPECT_EQ(History(id, 0)[0]["status"], 1);
    Advance(29);
    EXPECT_EQ(History(id, 0)[0]["status"], 1);
    // 29 + 1 = 30 seconds: the delay is inclusive, so the withdrawal is paid at exactly 30 and not
    // one second later.
    Advance(1);
    EXPECT_EQ(History(id, 0)[0]["status"], 2);
    EXPECT_EQ(History(id, 0)[0]["updated_at"].get<std::int64_t>(), created + 30);

    ASSERT_EQ(Withdraw(id, 5, 2).Code(), 0);
    const int second = History(id, 0)[1]["id"].get<int>();
    // A command pays at once, although the 30 seconds have not passed. It returns true just when
    // it changed something, so a repeated command is harmless and recognizable.
    EXPECT_TRUE(Server().PayWithdrawal(second));
    EXPECT_FALSE(Server().PayWithdrawal(second));  // paid already
    EXPECT_EQ(History(id, 0)[1]["status"], 2);
    // A payment on command is stamped with the moment of the command, not with the moment it would
    // have been due.
    EXPECT_EQ(History(id, 0)[1]["updated_at"].get<std::int64_t>(), Now());

    ASSERT_EQ(Withdraw(id, 1, 0.3).Code(), 0);
    Advance(31);
    // The count covers newly paid withdrawals. The two earlier ones are paid already, so of the
    // three just the tier withdrawal is left.
    EXPECT_EQ(Server().PayAllDue(), 1);

    // The type filter, oldest first.
    const Json tiers = History(id, 1);
    ASSERT_EQ(tiers.size(), 1u);
    EXPECT_EQ(tiers[0]["withdraw_value"], 0.3);
    EXPECT_EQ(tiers[0]["uid"], id);
    EXPECT_EQ(tiers[0]["cheat_status"], 0);
    const Json progress = History(id, 5);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_LT(progress[0]["id"].get<int>(), progress[1]["id"].get<int>());
    // Type 0 gives both types together: one tier and two progress withdrawals.
    EXPECT_EQ(History(id, 0).size(), 3u);
}

TEST_F(BackendApiTest, ANegativeDelayPaysOnlyOnCommand) {
    // A negative delay switches payment by time off. It has to be set before the server starts.
    Options().payoutDelay = std::chrono::seconds(-1);
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(id, 10).Code(), 0);
    ASSERT_EQ(Withdraw(id, 5, 1).Code(), 0);
    ASSERT_EQ(Withdraw(id, 5, 2).Code(), 0);
    Advance(365 * 24 * 3600);
    EXPECT_EQ(History(id, 0)[0]["status"], 1);
    // With no due time to wait for, PayAllDue takes both waiting withdrawals, whatever their age.
    EXPECT_EQ(Server().PayAllDue(), 2);
    EXPECT_EQ(History(id, 0)[1]["status"], 2);
}

TEST_F(BackendApiTest, ActiveDaysCountEachServerDateOnce) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    const int other = Client().Login("device-b")["ID"].get<int>();
    EXPECT_EQ(ReportActivity(id), 1);
    // A minute later must still be the same server date, so the test's clock has to start more
    // than a minute before midnight.
    Advance(60);
    EXPECT_EQ(ReportActivity(id), 1);
    Advance(24 * 3600);
    EXPECT_EQ(ReportActivity(id), 2);

    Answer read = Client().Post("/en/get/useractivity", Text(UserRecord(id)));
    // Reading the count does not add to it. The other user below has logged in but reported
    // nothing and stands at 0, so a login is not an active day either.
    EXPECT_EQ(read.Data()["days"], 2);
    EXPECT_EQ(Client().Post("/en/get/useractivity", Text(UserRecord(other))).Data()["days"], 0);
    EXPECT_EQ(Client().Post("/en/set/useractivity", Text(UserRecord(0))).Code(), 401);
}

TEST_F(BackendApiTest, KeyValueStoreUpsertsAndAnswersOnlyKnownKeys) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    // In nlohmann's brace syntax a list of pairs that start with a text becomes an object. The
    // extra outer braces in the calls below therefore make the array of objects that the "data"
    // field needs.
    auto put = [&](Json pairs) {
        Json record = {{"user_id", id}, {"app_id", kAppId}, {"data", std::move(pairs)}};
        return Client().Post("/en/user/data", Text(record)).Code();
    };
    auto get = [&](Json keys) {
        Json record = {{"user_id", id}, {"app_id", kAppId}, {"key", std::move(keys)}};
        return Client().Post("/en/get/userdata", Text(record));
    };
    EXPECT_EQ(put({{{"data_k", "key_user_day"}, {"data_v", "1"}}, {{"data_k", "b"}, {"data_v", "2"}}}), 0);
    // The second put replaces the value of a key that exists. The new value is JSON text itself,
    // so its quotes must survive storage and both encodings unchanged.
    EXPECT_EQ(put({{{"data_k", "key_user_day"}, {"data_v", "{\"date\":\"20240515\"}"}}}), 0);

    Answer answer = get({"key_user_day", "missing", "b"});
    ASSERT_EQ(answer.Code(), 0);
    EXPECT_EQ(answer.Data()["user_id"], id);
    // The missing key is left out, with neither an empty entry nor an error. Arrays compare
    // element by element, so the order counts too.
    const Json expected = {{{"data_k", "key_user_day"}, {"data_v", "{\"date\":\"20240515\"}"}},
                           {{"data_k", "b"}, {"data_v", "2"}}};
    EXPECT_EQ(answer.Data()["data"], expected);
    EXPECT_TRUE(get({"missing"}).Data()["data"].empty());

    // The limits: a key may not be empty or 257 characters long, and a value may hold 64 * 1024 =
    // 65536 bytes but not one more. The same key "big" is used on both sides of that edge, so the
    // size alone decides.
    EXPECT_EQ(put({{{"data_k", ""}, {"data_v", "x"}}}), 400);
    EXPECT_EQ(put({{{"data_k", std::string(257, 'k')}, {"data_v", "x"}}}), 400);
    EXPECT_EQ(put({{{"data_k", "big"}, {"data_v", std::string(64 * 1024 + 1, 'v')}}}), 400);
    EXPECT_EQ(put({{{"data_k", "big"}, {"data_v", std::string(64 * 1024, 'v')}}}), 0);
    EXPECT_EQ(Client().Post("/en/get/userdata", Text({{"user_id", id + 1000}, {"app_id", kAppId}, {"key", {"b"}}})).Code(),
              401);
}

TEST_F(BackendApiTest, ResetDeletesTheUserOnlyFromTheirOwnDevice) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(id, 5).Code(), 0);
    ReportActivity(id);
    auto reset = [&](const char* device) {
        Json record = {{"user_id", id}, {"app_id", kAppId}, {"device_id", device}};
        return Client().Post("/en/reset/user", Text(record)).Code();
    };
    EXPECT_EQ(reset("device-b"), 403);
    // The refused reset must leave the user in place; a lookup that still succeeds shows it.
    EXPECT_EQ(Client().Post("/en/get/useractivity", Text(UserRecord(id))).Code(), 0);
    EXPECT_EQ(reset("device-a"), 0);
    EXPECT_EQ(Client().Post("/en/get/useractivity", Text(UserRecord(id))).Code(), 401);
    // The user is looked up before the device is compared, so a repeated reset reports an unknown
    // user (401), not a foreign device (403).
    EXPECT_EQ(reset("device-a"), 401);

    // The device starts afresh, under an id never handed out before.
    const Json fresh = Client().Login("device-a");
    EXPECT_EQ(fresh["is_register"], 1);
    EXPECT_EQ(fresh["money"], 0.0);
    // An old id must not be given to a new user, or a client that still holds it would reach
    // somebody else's balance.
    EXPECT_GT(fresh["ID"].get<int>(), id);
}

TEST_F(BackendApiTest, IpinfoLooksTheAddressUpOrFallsBackToTheDefaultRegion) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    auto region = [&](const char* ip) {
        Json record = {{"user_id", id}, {"app_id", kAppId}, {"user_ip", ip}};
        Answer answer = Client().Post("/en/get/ipinfo", Text(record));
        EXPECT_EQ(answer.Code(), 0);
        return answer.Data();
    };
    EXPECT_EQ(region("203.0.113.7")["Region"], "Xinjiang");
    const Json fallback = region("198.51.100.1");
    EXPECT_EQ(fallback, Json({{"Region", "Guangdong"}, {"CountryLong", "China"}, {"City", "Shenzhen"}}));
    // An empty address counts as not found: it gets the default region with code 0, not an error.
    EXPECT_EQ(region("")["Region"], "Guangdong");
}

TEST_F(BackendApiTest, TheUpdateRecordNamesAPackageThisBackendServes) {
    Options().packagesFolder = m_folder.Path() / "packages";
    std::filesystem::create_directories(Options().packagesFolder);
    {
        // The inner block closes the stream, so the bytes are on disk before the server is asked
        // for them.
        std::ofstream real(Options().packagesFolder / "real.pkg", std::ios::binary);
        real << "a real package";
    }
    StartServer();
    const Json update = ParseText(Client().Config("update").Data()["value"]);
    const std::string address = update["path"];
    const std::string base = "http://127.0.0.1:" + std::to_string(Server().Port());
    // rfind with position 0 matches at the start alone, so this is a prefix check. The port is not
    // known beforehand, so the server has to build the address from the one it really listens on.
    ASSERT_EQ(address.rfind(base + "/packages/", 0), 0u) << "a full address of this backend: " << address;

    auto standIn = Client().Get(address.substr(base.size()));
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->status, 200);
    // No such package was put in the folder, so the server makes up the content. It must be the
    // same at each request, which the next check confirms.
    EXPECT_GT(standIn->body.size(), 1024u * 1024u) << "large enough to show a download's progress";
    EXPECT_EQ(standIn->body, Client().Get(address.substr(base.size()))->body) << "the same name, the same bytes";

    EXPECT_EQ(Client().Get("/packages/real.pkg")->body, "a real package") << "a file of the folder wins";
    // Names that must not lead out of the folder or below it: none at all, the parent, a hidden
    // file, and a slash written as %2F. The last one points to a folder that does not exist,
    // though its file name is that of a real package.
    for (const char* refused : {"/packages/", "/packages/..", "/packages/.hidden", "/packages/a%2Fb",
                                "/packages/sub/real.pkg"}) {
        EXPECT_EQ(Client().Get(refused)->status, 404) << refused;
    }
}

TEST_F(BackendApiTest, PlainServicesEchoTheAddressAndHandOutSessionCookies) {
    StartServer();
    auto echo = Client().Get("/ip");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, 200);
    EXPECT_EQ(echo->body, "127.0.0.1");

    std::vector<std::string> cookies;
    for (int i = 0; i < 2; ++i) {
        auto removal = Client().Http().Delete("/lw/single-user/delete");
        ASSERT_TRUE(removal);
        EXPECT_EQ(removal->status, 200);
        // The body is compared as text, so spacing and the order of the keys count as well.
        EXPECT_EQ(removal->body, R"({"msg":"ok","code":200,"data":null})");
        cookies.push_back(removal->get_header_value("Set-Cookie"));
        EXPECT_FALSE(cookies.back().empty());
    }
    EXPECT_NE(cookies[0], cookies[1]);
    // The path exists for DELETE, so GET gets 405 (method not allowed), unlike the unknown path
    // below with 404.
    EXPECT_EQ(Client().Get("/lw/single-user/delete")->status, 405);
    EXPECT_EQ(Client().Get("/no/such/path")->status, 404);
}

TEST_F(BackendApiTest, WeChatStandInIssuesTokensThatBindTheGuestUser) {
    StartServer();
    const Json guest = Client().Login("device-a");
    // The odd amount marks this guest, so that the login at the end can show that the same user
    // was kept.
    ASSERT_EQ(Client().SetMoney(guest["ID"].get<int>(), 12.34).Code(), 0);

    // Failures arrive with HTTP status 200 and an errcode in the body, so the status check holds
    // for refused exchanges too. The callers look at the body to tell the outcomes apart.
    auto exchange = [&](const std::string& appId, const std::string& secret, const std::string& code) {
        auto result = Client().Get("/sns/oauth2/access_token?appid=" + appId + "&secret=" + secret + "&code=" + code +
                                   "&grant_type=authorization_code");
        Json body;
        EXPECT_TRUE(result && result->status == 200);
        if (result) {
            EXPECT_TRUE(json::ParseJsonText(result->body, body));
        }
        return body;
    };
    auto issue = [&](const std::string& user) {
        Json body;
        EXPECT_TRUE(json::ParseJsonText(
            Client().Get("/sns/desktop/authorize?appid=" + std::string(kWxAppId) + "&user=" + user)->body, body));
        return body.value("code", std::string());
    };
    const std::string code = issue("user-1");
    EXPECT_EQ(exchange("wx0000000000000000", kWxSecret, code)["errcode"], 40013);
    EXPECT_EQ(exchange(kWxAppId, "00000000000000000000000000000000", code)["errcode"], 40125);
    EXPECT_EQ(exchange(kWxAppId, kWxSecret, "")["errcode"], 40029);
    EXPECT_EQ(exchange(kWxAppId, kWxSecret, "code-1")["errcode"], 40029);  // not issued

    // The same code was sent above with a wrong app id and a wrong secret. It still works here, so
    // a refused exchange must not use it up.
    const Json token = exchange(kWxAppId, kWxSecret, code);
    ASSERT_TRUE(token.contains("access_token")) << Text(token);
    EXPECT_EQ(token["expires_in"], 7200);
    EXPECT_EQ(token["scope"], "snsapi_userinfo");
    const Json again = exchange(kWxAppId, kWxSecret, issue("user-1"));
    EXPECT_EQ(again["openid"], token["openid"]);  // the same user, the same account
    EXPECT_NE(again["access_token"], token["access_token"]);
    const Json stranger = exchange(kWxAppId, kWxSecret, issue("user-2"));
    EXPECT_NE(stranger["openid"], token["openid"]);

    const std::string accessToken = token["access_token"].get<std::string>();
    const std::string openid = token["openid"].get<std::string>();
    Json info;
    ASSERT_TRUE(json::ParseJsonText(Client().Get("/sns/userinfo?access_token=" + accessToken + "&openid=" + openid)->body, info));
    EXPECT_EQ(info["openid"], openid);
    EXPECT_FALSE(info["nickname"].get<std::string>().empty());
    ASSERT_TRUE(json::ParseJsonText(Client().Get("/sns/userinfo?access_token=forged&openid=" + openid)->body, info));
    EXPECT_EQ(info["errcode"], 40001);

    // Platform 1 is the WeChat login. user_id stays 0, and the device id is the guest's, which is
    // what leads the server to the existing user.
    auto wechatLogin = [&](const std::string& loginToken, const std::string& loginOpenid) {
        Json record = {{"user_id", 0},        {"app_id", kAppId},      {"platform", 1},        {"token", loginToken},
                       {"openid", loginOpenid}, {"device_id", "device-a"}, {"name", ""},        {"avatar_url", ""},
                       {"country", "cn"},     {"adid", ""},            {"app_version", "19"}};
        return Client().Post("/en/user/login", Text(record));
    };
    EXPECT_EQ(wechatLogin("forged-token", openid).Code(), 403);
    EXPECT_EQ(wechatLogin(accessToken, stranger["openid"].get<std::string>()).Code(), 403);  // not its token
    EXPECT_EQ(wechatLogin("", "").Code(), 403);

    Answer bound = wechatLogin(accessToken, openid);
    ASSERT_EQ(bound.Code(), 0) << bound.Message();
    // The login adds the account to the guest found by device and creates no second user, hence
    // is_register 0 below.
    EXPECT_EQ(bound.Data()["ID"], guest["ID"]);  // the guest's balance carries over
    EXPECT_EQ(bound.Data()["money"], 12.34);
    EXPECT_EQ(bound.Data()["openid"], openid);
    EXPECT_EQ(bound.Data()["is_register"], 0);
    EXPECT_EQ(bound.Data()["thirdparty_token"], "");
    EXPECT_EQ(Client().Login("device-a")["openid"], openid);  // the next start sees the binding

    // The token expires with WeChat's two hours.
    Advance(7201);
    EXPECT_EQ(wechatLogin(accessToken, openid).Code(), 403);
}

}  // namespace
}  // namespace zp::test
