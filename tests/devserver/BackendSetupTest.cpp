// Everything around serving: the records file, HTTPS, data across restarts, the game's
// config file, the program's command line and the SQLite wrapper underneath.
#include "tests/devserver/BackendTestSupport.h"

#include "devserver/CommandLine.h"
#include "platform/core/Log.h"
#include "platform/store/SqlDatabase.h"
#include "tests/net/LoopbackServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using json::Json;
using zp::devserver::BackendOptions;
using zp::devserver::BackendServer;

// Takes off both layers of a "config" answer: the value text is parsed, and the record is its data
// field.
Json ConfigRecord(BackendClient& client) {
    Json inner;
    EXPECT_TRUE(json::ParseJsonText(client.Config("config").Data()["value"].get<std::string>(), inner));
    return inner["data"];
}

// Adds nothing to BackendTest but a suite name of its own for these tests.
class BackendSetupTest : public BackendTest {};

TEST_F(BackendSetupTest, AMissingRecordsFileIsWrittenWithTheDefaults) {
    // The test does not create the "conf" folder, so the server has to make it along with the
    // file.
    const auto file = m_folder / "conf" / "records.json";
    Options().recordsFile = file;
    StartServer();
    const std::string text = ReadRaw(file);
    Json written;
    ASSERT_TRUE(json::ParseJsonText(text, written)) << text;
    for (const char* section : {"config", "xiaoetixian", "tixiandang", "update", "daytask", "tiers", "ip_regions",
                                "default_region", "withdraw_daycap"}) {
        EXPECT_TRUE(written.contains(section)) << section;
    }
    EXPECT_EQ(written["tiers"].size(), 6u);
    // What is served must match what was written, or an owner who edits the new file would start
    // from values that were not in use.
    EXPECT_EQ(ConfigRecord(Client())["lvmax"], written["config"]["lvmax"]);
}

TEST_F(BackendSetupTest, APartialRecordsFileKeepsTheDefaultsItLeavesOut) {
    const auto file = m_folder / "records.json";
    // The sections merge differently. "config" is merged key by key, so the settings not named
    // here keep their defaults, while a table such as "ip_regions" is replaced as a whole.
    WriteRaw(file, R"({"config": {"lvmax": 80, "cash_out": false}, "withdraw_daycap": 3,
                       "ip_regions": {"10.1.2.3": {"Region": "Qinghai", "CountryLong": "China", "City": "Xining"}}})");
    Options().recordsFile = file;
    StartServer();
    const Json config = ConfigRecord(Client());
    EXPECT_EQ(config["lvmax"], 80);
    EXPECT_EQ(config["cash_out"], false);
    EXPECT_EQ(config["tixian_inter_show"], 30);      // left out: the default
    EXPECT_EQ(config["composite_ball_number"], "5");
    EXPECT_EQ(Client().Config("update").Data()["withdraw_daycap"], 3);
    Json tiers;
    ASSERT_TRUE(json::ParseJsonText(Client().Config("tixian_config").Data()["value"].get<std::string>(), tiers));
    EXPECT_EQ(tiers["data"]["tixian"].size(), 6u);

    const int id = Client().Login("device-a")["ID"].get<int>();
    Json lookup = {{"user_id", id}, {"app_id", kAppId}, {"user_ip", "10.1.2.3"}};
    EXPECT_EQ(Client().Post("/en/get/ipinfo", json::WriteJsonText(lookup)).Data()["Region"], "Qinghai");
    // The file's table replaces the built-in one.
    lookup["user_ip"] = "203.0.113.7";
    // The built-in table knows this address, as the API tests show. With the table replaced it is
    // unknown and gets the default region, which this file leaves at its built-in value.
    EXPECT_EQ(Client().Post("/en/get/ipinfo", json::WriteJsonText(lookup)).Data()["Region"], "Guangdong");
}

TEST_F(BackendSetupTest, ADamagedRecordsFileStopsStartWithAClearReason) {
    struct Case {
        const char* content;
        const char* named;  // part of the reason
    };
    // The damage goes from the syntax to the meaning: no valid JSON, a wrong top level, wrong
    // types in a section, then values that cannot work. 100 and 100.04 of one type are too close
    // to stand as two tiers. The reason has to name the spot, so that the owner can find it.
    const std::vector<Case> cases = {
        {"{\"config\": ", "not valid JSON"},
        {"[1, 2]", "JSON object"},
        {R"({"config": {"cash_out": "yes"}})", "cash_out"},
        {R"({"tiers": {"money": 100}})", "tiers"},
        {R"({"ip_regions": ["10.0.0.1"]})", "ip_regions"},
        {R"({"tiers": [{"money": 100, "wd_type": 1}, {"money": 100.04, "wd_type": 1}]})", "100.0"},
        {R"({"tiers": [{"money": -5, "wd_type": 1}]})", "positive"},
        {R"({"withdraw_daycap": -1})", "withdraw_daycap"},
    };
    for (const Case& c : cases) {
        const auto file = m_folder / "damaged.json";
        WriteRaw(file, c.content);
        // Each case works on a copy of the options with a server of its own, so nothing carries
        // over from one failed start to the next.
        BackendOptions options = Options();
        options.recordsFile = file;
        BackendServer server(options);
        std::string error;
        EXPECT_FALSE(server.Start(&error)) << c.content;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.content << " -> " << error;
        EXPECT_EQ(ReadRaw(file), c.content);  // left for the owner to mend
    }
}

TEST_F(BackendSetupTest, BadOptionsAreRefusedBeforeAnythingStarts) {
    struct Case {
        const char* what;
        std::function<void(BackendOptions&)> change;
    };
    // Each entry spoils one setting of options that are otherwise valid, so the refusal can be put
    // down to that one. AES takes an IV of 16 bytes, and the one here has 17. "config" is already
    // the key of another record, so the tier table cannot use it too. Ports end at 65535.
    const std::vector<Case> cases = {
        {"short key", [](BackendOptions& o) { o.payloadKey = "short"; }},
        {"long IV", [](BackendOptions& o) { o.iv = "12345678901234567"; }},
        {"tier key clash", [](BackendOptions& o) { o.tierConfigKey = "config"; }},
        {"certificate without key", [](BackendOptions& o) { o.certFile = "/no/such/cert.pem"; }},
        {"no threads", [](BackendOptions& o) { o.threads = 0; }},
        {"port out of range", [](BackendOptions& o) { o.port = 70000; }},
    };
    for (const Case& c : cases) {
        BackendOptions options = Options();
        c.change(options);
        BackendServer server(options);
        std::string error;
        EXPECT_FALSE(server.Start(&error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // The reason may end up in a log or on a console, so it must not quote the payload key.
        EXPECT_EQ(error.find(kTestKey), std::string::npos) << c.what;
    }
}

TEST_F(BackendSetupTest, ServesHttpsWithAVerifiedSelfSignedCertificate) {
    const TestCertificate cert = MakeSelfSignedCertificate(m_folder.Path(), "backend", "IP:127.0.0.1,DNS:localhost");
    Options().certFile = cert.certFile;
    Options().keyFile = cert.keyFile;
    BackendServer& server = StartServer();
    EXPECT_EQ(server.BaseUrl(), "https://127.0.0.1:" + std::to_string(server.Port()) + "/");

    httplib::SSLClient tls("127.0.0.1", server.Port());
    // A self-signed certificate is its own issuer, so the client is given the certificate itself
    // as its authority.
    tls.set_ca_cert_path(cert.certFile.c_str());
    tls.enable_server_certificate_verification(true);
    // This request does not go through BackendClient, so the two headers it would send are written
    // out here, and the answer is decrypted by hand.
    httplib::Headers headers = {{"iv", kTestIv}, {"app_id", std::to_string(kAppId)}};
    auto result = tls.Get("/en/get/servertime", headers);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    ASSERT_EQ(result->status, 200);
    std::optional<std::string> plain = Decrypt(result->body);
    ASSERT_TRUE(plain);
    Json envelope;
    ASSERT_TRUE(json::ParseJsonText(*plain, envelope));
    EXPECT_EQ(envelope["data"]["servertime"].get<std::int64_t>(), Now());

    // A client that trusts only the system's certificates refuses the connection.
    httplib::SSLClient strict("127.0.0.1", server.Port());
    strict.enable_server_certificate_verification(true);
    strict.set_ca_cert_path("/nonexistent-ca.pem");
    // The handshake fails before HTTP begins, so there is no response with a status, just an empty
    // result.
    EXPECT_FALSE(strict.Get("/ip"));
}

TEST_F(BackendSetupTest, DataSurvivesARestartOnTheSameDatabase) {
    Options().databaseFile = m_folder / "data" / "backend.db";
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    ASSERT_EQ(Client().SetMoney(id, 20, 4).Code(), 0);
    Json withdrawal = {{"user_id", id}, {"app_id", kAppId}, {"wd_type", 5}, {"withdraw_value", 2.5},
                       {"level", 0},    {"openid", ""}};
    ASSERT_EQ(Client().Post("/en/set/userwithdraw", json::WriteJsonText(withdrawal)).Code(), 0);
    Json pair = {{"user_id", id}, {"app_id", kAppId}, {"data", {{{"data_k", "k"}, {"data_v", "v"}}}}};
    ASSERT_EQ(Client().Post("/en/user/data", json::WriteJsonText(pair)).Code(), 0);
    // The first server has to let go of the file before the second one opens it.
    StopServer();

    StartServer();  // a new server object on the same file
    const Json again = Client().Login("device-a");
    EXPECT_EQ(again["ID"], id);
    EXPECT_EQ(again["is_register"], 0);
    // 20 - 2.5 = 17.5. The balance after the withdrawal was stored, not the amount set at first.
    EXPECT_EQ(again["money"], 17.5);
    EXPECT_EQ(again["rv_count"], 4);
    // This record has no GetUserWithdrawResp array, unlike the one the API tests send, so the
    // field is optional in a request.
    Json history = {{"user_id", id}, {"app_id", kAppId}, {"wd_type", 0}, {"page", 0}, {"page_size", 0}};
    EXPECT_EQ(Client().Post("/en/get/userwithdraw", json::WriteJsonText(history)).Data()["GetUserWithdrawResp"].size(),
              1u);
    Json read = {{"user_id", id}, {"app_id", kAppId}, {"key", {"k"}}};
    EXPECT_EQ(Client().Post("/en/get/userdata", json::WriteJsonText(read)).Data()["data"][0]["data_v"], "v");
}

// A database of ours with a few users in it, closed.
std::string FilledDatabase(const BackendOptions& base, const std::filesystem::path& file) {
    BackendOptions options = base;
    options.databaseFile = file;
    {
        BackendServer server(options);
        std::string error;
        EXPECT_TRUE(server.Start(&error)) << error;
        BackendClient client("127.0.0.1", server.Port());
        // 40 device ids of more than 200 characters take over 8000 bytes, which pushes the
        // database beyond its first pages of 4096 bytes. The caller needs pages after the first to
        // garble.
        for (int i = 0; i < 40; ++i) client.Login("device-" + std::to_string(i) + std::string(200, 'd'));
    }
    // Read after the block above has ended: the server is gone by then and the file closed, so its
    // content is complete.
    return ReadRaw(file);
}

TEST_F(BackendSetupTest, ADamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
    // Not a database at all; a database whose pages after the first are garbled; our
    // tables' names laid out otherwise.
    std::string garbled = FilledDatabase(Options(), m_folder / "filled.db");
    ASSERT_GT(garbled.size(), 3u * 4096);
    // The first 4096 bytes stay intact, so the file still has a valid SQLite header and the damage
    // shows when later pages are read. The pattern is computed, not random, so each run sees the
    // same damage: at i = 4096 the product is 0x7000, whose low byte is 0, which gives 0xA5.
    for (std::size_t i = 4096; i < garbled.size(); ++i) garbled[i] = static_cast<char>(0xA5 ^ (i * 7));
    std::string foreign;
    {
        std::string error;
        auto db = SqlDatabase::Open(m_folder / "foreign.db", {}, &error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->Execute("CREATE TABLE users (nickname TEXT); INSERT INTO users VALUES ('x');", &error)) << error;
    }
    // Read after the block has closed the database, so the table and its row are in the file.
    foreign = ReadRaw(m_folder / "foreign.db");
    struct Case {
        const char* what;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"not a database", std::string(4096, 'x')},
        {"garbled pages", garbled},
        {"another layout", foreign},
    };
    // Each run has a server of its own that is gone before the next, as runs of the game are.
    auto run = [this](const std::filesystem::path& file, const std::function<void(BackendClient&)>& use) {
        BackendOptions options = Options();
        options.databaseFile = file;
        BackendServer server(options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        BackendClient client("127.0.0.1", server.Port());
        use(client);
    };
    for (const Case& c : cases) {
        // A capture per case, so a message from an earlier case cannot satisfy the check on the
        // log.
        zp::LogCapture log;
        const auto folder = m_folder / c.what;
        std::filesystem::create_directories(folder);
        const auto file = folder / "backend.db";
        WriteRaw(file, c.content);
        // Leftovers of a crashed run: SQLite looks for journals under these names beside the
        // database. If they stayed there, they would lie next to a database they do not belong to.
        WriteRaw(folder / "backend.db-wal", "stale journal");
        WriteRaw(folder / "backend.db-shm", "stale index");
        run(file, [&](BackendClient& client) {
            // A fresh database: the device is new to it, and what it is told stays.
            const Json user = client.Login("device-a");
            EXPECT_EQ(user["is_register"], 1) << c.what;
            EXPECT_EQ(client.SetMoney(user["ID"].get<int>(), 3.5).Code(), 0) << c.what;
        });
        // (Compared as flags: the contents are binary.)
        EXPECT_TRUE(ReadRaw(folder / "backend.db.damaged-1") == c.content) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "backend.db.damaged-1")) << c.what;
        // The journals went with it (SQLite itself clears journals it finds no use for beside
        // a file it could open); none is left to be replayed into the fresh database.
        EXPECT_EQ(ReadRaw(folder / "backend.db-wal").find("stale"), std::string::npos) << c.what;
        EXPECT_EQ(ReadRaw(folder / "backend.db-shm").find("stale"), std::string::npos) << c.what;

        // A second run on the same path must find the fresh database in order: the device is known
        // and its 3.5 is still there.
        run(file, [&](BackendClient& client) { EXPECT_EQ(client.Login("device-a")["money"], 3.5) << c.what; });

        // Damaged once more: the first name that is free.
        WriteRaw(file, c.content);
        run(file, [&](BackendClient& client) { EXPECT_EQ(client.Login("device-a")["is_register"], 1) << c.what; });
        // The number goes up to the first free name. The first copy must still hold its content,
        // so a second failure does not cost the owner the earlier file.
        EXPECT_TRUE(ReadRaw(folder / "backend.db.damaged-2") == c.content) << c.what;
        EXPECT_TRUE(ReadRaw(folder / "backend.db.damaged-1") == c.content) << c.what;
    }
    // A file that was never a database keeps its journals beside it, untouched.
    EXPECT_EQ(ReadRaw(m_folder / "not a database" / "backend.db.damaged-1-wal"), "stale journal");
    EXPECT_EQ(ReadRaw(m_folder / "not a database" / "backend.db.damaged-1-shm"), "stale index");
}

TEST_F(BackendSetupTest, ADatabaseOfANewerBackendIsLeftAlone) {
    const auto file = m_folder / "backend.db";
    {
        std::string error;
        auto db = SqlDatabase::Open(file, {}, &error);
        ASSERT_TRUE(db) << error;
        // SQLite keeps user_version in the file's header, where it serves here as the version of
        // the layout. 3 is higher than this backend knows.
        ASSERT_TRUE(db->Execute("PRAGMA user_version = 3", &error)) << error;
    }
    const std::string content = ReadRaw(file);
    Options().databaseFile = file;
    BackendServer server(Options());
    std::string error;
    // Unlike a damaged file, this one holds data that is in order for another program. The start
    // has to fail, with the file unchanged byte for byte and not moved aside.
    EXPECT_FALSE(server.Start(&error));
    EXPECT_NE(error.find("newer backend"), std::string::npos) << error;
    EXPECT_TRUE(ReadRaw(file) == content);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "backend.db.damaged-1"));
}

TEST(GameConfigTest, ReadsTheBackendSettingsOfTheGamesConfigFile) {
    TempFolder folder;
    const auto file = folder / "config.json";
    // The app ids are texts in this file and come out as numbers, the normal one before the test
    // one. product_name is no setting of the backend and must not disturb the reading.
    WriteRaw(file, R"({"aes_key": "0f1e2d3c4b5a6978", "aes_iv": "3141592653589793", "config_key": "tiers_v2",
                       "wx_app_id": "wx1", "wx_app_secret": "s3cr3t", "backend_app_id": "18",
                       "backend_test_app_id": "22", "product_name": "Zephyra"})");
    std::string error;
    std::optional<BackendOptions> options = zp::devserver::OptionsFromGameConfig(file, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->payloadKey, "0f1e2d3c4b5a6978");
    EXPECT_EQ(options->iv, "3141592653589793");
    EXPECT_EQ(options->tierConfigKey, "tiers_v2");
    EXPECT_EQ(options->wxAppId, "wx1");
    EXPECT_EQ(options->wxAppSecret, "s3cr3t");
    EXPECT_EQ(options->appIds, (std::vector<int>{18, 22}));

    struct Case {
        const char* content;
        const char* named;
    };
    // A missing setting, a wrong length, a number where a text belongs and a text that is no
    // number are each blamed on the setting by name.
    const std::vector<Case> cases = {
        {R"({"aes_iv": "3141592653589793"})", "aes_key"},
        {R"({"aes_key": "tooshort", "aes_iv": "3141592653589793"})", "aes_key"},
        {R"({"aes_key": "0f1e2d3c4b5a6978", "aes_iv": 3141592653589793})", "aes_iv"},
        {R"({"aes_key": "0f1e2d3c4b5a6978", "aes_iv": "3141592653589793", "backend_app_id": "x"})", "backend_app_id"},
        {"not json", "JSON"},
    };
    for (const Case& c : cases) {
        WriteRaw(file, c.content);
        EXPECT_FALSE(zp::devserver::OptionsFromGameConfig(file, &error)) << c.content;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // The reason names the setting but must not repeat the key's value.
        EXPECT_EQ(error.find("0f1e2d3c4b5a6978"), std::string::npos) << error;
    }
    // A missing config file is an error, unlike a missing records file: there are no defaults for
    // the keys.
    EXPECT_FALSE(zp::devserver::OptionsFromGameConfig(folder / "missing.json", &error));
}

TEST(CommandLineTest, ParsesOptionsAndRejectsMalformedOnes) {
    std::string error;
    // Values may follow after a space or an equals sign. The -1 must be taken as the value of
    // --payout-delay and not as another option. A repeated --app-id adds to a list, which is kept
    // in appIds beside the options.
    auto line = zp::devserver::ParseCommandLine({"--host", "0.0.0.0", "--port=8080", "--db", "b.db", "--records",
                                                 "r.json", "--payout-delay", "-1", "--app-id", "18", "--app-id=22"},
                                                &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->options.host, "0.0.0.0");
    EXPECT_EQ(line->options.port, 8080);
    EXPECT_EQ(line->options.databaseFile, "b.db");
    EXPECT_EQ(line->options.payoutDelay.count(), -1);
    EXPECT_EQ(line->appIds, (std::vector<int>{18, 22}));

    // One fault per line: an unknown option, no value, a port above 65535, a number with letters
    // behind it, a value for an option that takes none, a stray word, and options that need or
    // exclude one another.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},          {"--port"},          {"--port", "65536"}, {"--port", "80x"},
        {"--payout-delay", "soon"}, {"--help=yes"}, {"stray"},          {"--pay", "3"},  // --pay needs --db
        {"--db", "b.db", "--pay", "3", "--pay-due"}, {"--threads", "0"}, {"--host", ""},
    };
    for (const auto& args : bad) {
        EXPECT_FALSE(zp::devserver::ParseCommandLine(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    // The same --pay 3 as above, now with its database, so the missing --db was the reason for the
    // refusal.
    ASSERT_TRUE(zp::devserver::ParseCommandLine({"--db", "b.db", "--pay", "3"}, &error));
}

TEST(CommandLineTest, KeysComeFromTheConfigFileTheCommandLineOrTheEnvironment) {
    TempFolder folder;
    const auto config = folder / "config.json";
    WriteRaw(config, R"({"aes_key": "aaaaaaaaaaaaaaaa", "aes_iv": "1111111111111111", "backend_app_id": "18"})");
    std::map<std::string, std::string> environment = {{"ZEPHYRA_AES_KEY", "eeeeeeeeeeeeeeee"},
                                                      {"ZEPHYRA_AES_IV", "9999999999999999"}};
    // The lookup is handed in as a function, so the test can play an environment without touching
    // that of the process. It captures the map by reference, so that clearing the map later takes
    // effect.
    auto env = [&](const char* name) -> std::optional<std::string> {
        auto it = environment.find(name);
        if (it == environment.end()) return std::nullopt;
        return it->second;
    };
    std::string error;
    // Parsing has to succeed in each call; what a test looks at is the second step, which merges
    // the sources.
    auto resolve = [&](const std::vector<std::string>& args) {
        auto line = zp::devserver::ParseCommandLine(args, &error);
        EXPECT_TRUE(line) << error;
        return line ? zp::devserver::ResolveOptions(*line, env, &error) : std::nullopt;
    };

    // The environment holds other keys at this point, and the config file goes before them.
    auto fromConfig = resolve({"--config", config.string()});
    ASSERT_TRUE(fromConfig) << error;
    EXPECT_EQ(fromConfig->payloadKey, "aaaaaaaaaaaaaaaa");
    EXPECT_EQ(fromConfig->appIds, std::vector<int>{18});

    // The sources are merged setting by setting: the command line replaces the IV, while the key
    // still comes from the file.
    auto overridden = resolve({"--config", config.string(), "--aes-iv", "2222222222222222"});
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->payloadKey, "aaaaaaaaaaaaaaaa");
    EXPECT_EQ(overridden->iv, "2222222222222222");

    auto fromEnvironment = resolve({});
    ASSERT_TRUE(fromEnvironment);
    EXPECT_EQ(fromEnvironment->payloadKey, "eeeeeeeeeeeeeeee");
    EXPECT_EQ(fromEnvironment->iv, "9999999999999999");

    environment.clear();
    EXPECT_FALSE(resolve({}));
    // With no source left, the reason names the variable that would help.
    EXPECT_NE(error.find("ZEPHYRA_AES_KEY"), std::string::npos);
    // The length is checked for keys from the command line too, at the merging step and not while
    // parsing.
    EXPECT_FALSE(resolve({"--aes-key", "short", "--aes-iv", "9999999999999999"}));
}

TEST(SqlDatabaseTest, BoundTextsRoundTripAndRollBackWithTheirTransaction) {
    TempFolder folder;
    std::string error;
    auto db = SqlDatabase::Open(folder / "t.db", {}, &error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)", &error)) << error;

    // Quotes and NUL bytes are data, never SQL.
    const std::string hostile = std::string("x'); DROP TABLE t; --\0tail", 27);
    SqlStatement insert = db->Prepare("INSERT INTO t (k, v) VALUES (?1, ?2)");
    insert.Bind(1, "a").Bind(2, hostile);
    ASSERT_TRUE(insert.Run()) << insert.Error();
    SqlStatement select = db->Prepare("SELECT v FROM t WHERE k = ?1");
    select.Bind(1, "a");
    ASSERT_EQ(select.Step(), SqlStatement::StepResult::Row);
    EXPECT_EQ(select.Text(0), hostile);
    // A statement that has returned a row stays open until it is reset. This ends its read before
    // the transaction begins.
    select.Reset();

    {
        SqlTransaction tx(*db);
        ASSERT_TRUE(tx.Active());
        // Declared after the transaction and so destroyed before it: the statement is finished
        // when the rollback runs.
        SqlStatement more = db->Prepare("INSERT INTO t (k, v) VALUES ('b', 'gone')");
        ASSERT_TRUE(more.Run());
    }  // not committed
    SqlStatement count = db->Prepare("SELECT count(*) FROM t");
    ASSERT_EQ(count.Step(), SqlStatement::StepResult::Row);
    // Just the row "a" is left; "b" went with the transaction that was not committed.
    EXPECT_EQ(count.Int(0), 1);

    SqlStatement duplicate = db->Prepare("INSERT INTO t (k, v) VALUES (?1, 'again')");
    duplicate.Bind(1, "a");
    EXPECT_FALSE(duplicate.Run());
    // SQLite reports a repeated primary key as a failed UNIQUE constraint.
    EXPECT_NE(duplicate.Error().find("UNIQUE"), std::string::npos) << duplicate.Error();
    // Bad SQL does not throw. Prepare hands back an invalid statement that can still be stepped,
    // which gives Error, and that keeps its reason.
    SqlStatement broken = db->Prepare("SELEKT nothing");
    EXPECT_FALSE(broken.Valid());
    EXPECT_EQ(broken.Step(), SqlStatement::StepResult::Error);
    EXPECT_FALSE(broken.Error().empty());

    WriteRaw(folder / "junk.db", "this is not a database at all, only text that is long enough to have a header");
    // SQLite itself puts off reading a file until it is first used, so Open has to look into the
    // file to refuse it here.
    EXPECT_FALSE(SqlDatabase::Open(folder / "junk.db", {}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zp::test
