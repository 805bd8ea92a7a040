// The WeChat stand-in as a desktop player meets it: a code issued for a user of the
// configured app, exchanged once for a token, the user's info with an avatar this backend
// draws, and the WeChat login that binds the device's guest account with that name and
// picture. Also the active days and the days ahead a person gives an account or the
// backend from the command line.
#include "tests/devserver/BackendTestSupport.h"

#include "devserver/BackendService.h"
#include "devserver/RemoteRecords.h"
#include "devserver/Storage.h"
#include "platform/core/Log.h"
#include "platform/render/Bitmap.h"
#include "platform/store/FileIO.h"
#include "platform/store/SqlDatabase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using json::Json;
using zp::devserver::BackendServer;
using zp::devserver::StoreStatus;

Json ParseBody(const httplib::Result& result) {
    Json body;
    EXPECT_TRUE(result && result->status == 200) << (result ? result->status : 0);
    if (result) {
        EXPECT_TRUE(json::ParseJsonText(result->body, body)) << result->body;
    }
    return body;
}

// Adds the steps of a WeChat login to the backend fixture. Authorize gets a code, Exchange turns
// it into a token with an openid, and WeChatLogin hands both to the backend; Bind runs the three
// in that order. Authorize and Exchange can be pointed at another server through a client, while
// the other helpers talk to the fixture's own.
class WeChatStandInTest : public BackendTest {
protected:
    // The user goes into the query as given, so a caller escapes special characters itself. The
    // answer holds either a code or an errcode, and the caller decides which one it expects.
    Json Authorize(const std::string& appId, const std::string& user, BackendClient* client = nullptr) {
        return ParseBody((client ? *client : Client()).Get("/sns/desktop/authorize?appid=" + appId + "&user=" + user));
    }
    // A code for the configured app; the test fails when none is issued.
    std::string CodeFor(const std::string& user) {
        const Json answer = Authorize(kWxAppId, user);
        EXPECT_TRUE(answer.contains("code")) << json::WriteJsonText(answer);
        // The empty fallback lets the test run on after the failure recorded above; the later
        // exchange is then made with an empty code.
        return answer.value("code", std::string());
    }
    // The secret is always the configured one, so a call with another appId tests the app check
    // alone. A second server must keep the same secret for this helper to work with it.
    Json Exchange(const std::string& code, const std::string& appId = kWxAppId, BackendClient* client = nullptr) {
        return ParseBody((client ? *client : Client())
                             .Get("/sns/oauth2/access_token?appid=" + appId + "&secret=" + kWxSecret + "&code=" + code +
                                  "&grant_type=authorization_code"));
    }
    // Name and avatar_url are sent empty on purpose: whatever the answer carries in them was
    // filled in by the backend. A token answer without its keys leads to empty strings here, and
    // the refusal then shows in the login's code.
    Answer WeChatLogin(const Json& token, const std::string& deviceId) {
        Json record = {{"user_id", 0},
                       {"app_id", kAppId},
                       {"platform", 1},
                       {"token", token.value("access_token", std::string())},
                       {"openid", token.value("openid", std::string())},
                       {"device_id", deviceId},
                       {"name", ""},
                       {"avatar_url", ""},
                       {"country", "cn"},
                       {"adid", ""},
                       {"app_version", "19"}};
        return Client().Post("/en/user/login", json::WriteJsonText(record));
    }
    // The whole way from the desktop's WeChat to the backend's login answer.
    Json Bind(const std::string& user, const std::string& deviceId) {
        // Takes a fresh code on each call, since a code can be exchanged just once. That makes it
        // possible to bind the same user repeatedly.
        const Json token = Exchange(CodeFor(user));
        Answer login = WeChatLogin(token, deviceId);
        EXPECT_EQ(login.Code(), 0) << login.Message();
        return login.Data();
    }
    std::optional<Bitmap> FetchPicture(const std::string& url) {
        const std::string base = Server().BaseUrl();
        // rfind with position 0 can match at the very start and nowhere else, which makes it a
        // prefix test. The base URL ends in a slash, so cutting it off leaves "wx/avatar/...", and
        // the next line puts the leading slash back.
        EXPECT_EQ(url.rfind(base, 0), 0u) << url << " is not on " << base;
        auto result = Client().Get("/" + url.substr(base.size()));
        // ASSERT macros need a void function, so the failure is added by hand and an empty
        // optional returned. Callers assert on that before they touch the pixels.
        if (!result || result->status != 200) {
            ADD_FAILURE() << url << ": " << (result ? result->status : 0);
            return std::nullopt;
        }
        EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
        // The length 8 is given so that the comparison covers exactly the PNG signature. substr is
        // harmless on a shorter body: it returns what there is, and the comparison fails.
        EXPECT_EQ(result->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // LoadBitmap reads from a path, so the body goes through a file in the test's folder.
        // Later fetches reuse the name; the returned Bitmap is already decoded by then.
        const auto file = m_folder / "avatar.png";
        WriteRaw(file, result->body);
        std::string error;
        std::optional<Bitmap> picture = LoadBitmap(file, &error);
        EXPECT_TRUE(picture) << error;
        return picture;
    }
};

// Follows one user through the whole path: guest login, code, token, user info, WeChat login, the
// next guest login and at last the picture. Values read early, such as the guest's ID, the
// nickname and the avatar URL, are what the later answers are measured against.
TEST_F(WeChatStandInTest, AnIssuedCodeBindsTheGuestAccountWithTheWeChatNameAndAvatar) {
    StartServer();
    const Json guest = Client().Login("device-a");
    EXPECT_EQ(guest["name"], "");
    EXPECT_EQ(guest["avatar_url"], "");
    // The balance is set before binding. Finding 12.34 again after the WeChat login shows that the
    // guest's account was taken over rather than a new one created.
    ASSERT_EQ(Client().SetMoney(guest["ID"].get<int>(), 12.34).Code(), 0);

    const Json issued = Authorize(kWxAppId, "desktop-user-1");
    const std::string code = issued.value("code", std::string());
    EXPECT_EQ(code.size(), 32u) << "128 random bits in hex";
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos) << code;
    EXPECT_EQ(issued["expires_in"], 300);
    // Asks for a second code while the first is still unspent. The exchange below uses the first,
    // so this also shows that issuing another code doesn't cancel an earlier one.
    EXPECT_NE(CodeFor("desktop-user-1"), code) << "every code is new";

    const Json token = Exchange(code);
    ASSERT_TRUE(token.contains("access_token")) << json::WriteJsonText(token);
    const std::string openid = token["openid"].get<std::string>();
    const Json info = ParseBody(Client().Get("/sns/userinfo?access_token=" + token["access_token"].get<std::string>() +
                                             "&openid=" + openid));
    EXPECT_EQ(info["openid"], openid);
    const std::string nickname = info["nickname"].get<std::string>();
    EXPECT_FALSE(nickname.empty());
    const std::string avatar = info["headimgurl"].get<std::string>();
    // The avatar address is absolute and built from the openid. FetchPicture relies on it starting
    // with the server's base URL.
    EXPECT_EQ(avatar, Server().BaseUrl() + "wx/avatar/" + openid + ".png");

    // Just the token and openid are passed on; the nickname and avatar read above stay in the
    // test. The backend has to obtain the same values by itself for the comparisons below to hold.
    Answer login = WeChatLogin(token, "device-a");
    ASSERT_EQ(login.Code(), 0) << login.Message();
    EXPECT_EQ(login.Data()["ID"], guest["ID"]) << "the guest account is bound, balance and all";
    EXPECT_EQ(login.Data()["money"], 12.34);
    EXPECT_EQ(login.Data()["openid"], openid);
    EXPECT_EQ(login.Data()["name"], nickname) << "the request left the name empty";
    EXPECT_EQ(login.Data()["avatar_url"], avatar) << "the request left the avatar empty";
    const Json nextStart = Client().Login("device-a");
    EXPECT_EQ(nextStart["openid"], openid);
    EXPECT_EQ(nextStart["name"], nickname);
    EXPECT_EQ(nextStart["avatar_url"], avatar) << "the guest login of the next start carries them too";

    std::optional<Bitmap> picture = FetchPicture(avatar);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->height, 96);
    // The centre is near (48, 48). The corner lies about 68 pixels from it, beyond a disc that
    // fits into 96 pixels, while (48, 4) is 44 pixels above the centre and so inside near the
    // upper edge.
    EXPECT_EQ(picture->At(0, 0).a, 0) << "outside the disc is transparent";
    EXPECT_EQ(picture->At(48, 4).a, 255) << "the disc is opaque";
    EXPECT_NE(picture->At(48, 4), (Rgba8{255, 255, 255, 255})) << "the disc is coloured";
}

// Separates the ways a code can fail: 40163 for one already exchanged, 40029 for one that is
// expired or unknown. A refusal caused by the app must not spend the code.
TEST_F(WeChatStandInTest, ACodeIsTakenOnceAndOnlyWithinItsFiveMinutes) {
    StartServer();
    const std::string code = CodeFor("user-a");
    EXPECT_TRUE(Exchange(code).contains("access_token"));
    const Json again = Exchange(code);
    EXPECT_EQ(again["errcode"], 40163);
    EXPECT_EQ(again["errmsg"], "code been used");
    EXPECT_FALSE(again.contains("access_token"));

    // Two codes from the same moment are needed to test both sides of the limit, because a
    // successful exchange uses a code up. One is exchanged at 299 s; one second more brings the
    // other to exactly 300 s, which is already too late.
    const std::string late = CodeFor("user-a");
    const std::string inTime = CodeFor("user-a");
    Advance(299);
    EXPECT_TRUE(Exchange(inTime).contains("access_token")) << "299 s after it was issued";
    Advance(1);
    const Json expired = Exchange(late);
    EXPECT_EQ(expired["errcode"], 40029) << "300 s after it was issued";
    EXPECT_EQ(expired["errmsg"], "invalid code");
    // Has the form of an issued code, 32 lowercase hex digits, so it is refused for being unknown
    // and not for its shape.
    EXPECT_EQ(Exchange("0123456789abcdef0123456789abcdef")["errcode"], 40029) << "never issued";

    // A code is checked only after the app and its secret: a refused exchange leaves it unused.
    const std::string kept = CodeFor("user-a");
    EXPECT_EQ(Exchange(kept, "wx0000000000000000")["errcode"], 40013);
    EXPECT_TRUE(Exchange(kept).contains("access_token"));
}

TEST_F(WeChatStandInTest, TheIssuingPathRefusesAnotherAppAndAMissingOrOverlongUser) {
    StartServer();
    struct Case {
        std::string query;
        int errcode;
    };
    // A std::string copy, so that the literals below can be joined to it with +.
    const std::string app = kWxAppId;
    // A missing app id is answered like a wrong one, with 40013, and a missing user like an empty
    // one, with 40035. The last case is one byte over the limit of 128; the line after the loop
    // checks the limit itself.
    const std::vector<Case> cases = {
        {"appid=wx0000000000000000&user=alice", 40013},
        {"user=alice", 40013},
        {"appid=" + app, 40035},
        {"appid=" + app + "&user=", 40035},
        {"appid=" + app + "&user=" + std::string(129, 'k'), 40035},
    };
    for (const Case& c : cases) {
        const Json answer = ParseBody(Client().Get("/sns/desktop/authorize?" + c.query));
        EXPECT_EQ(answer["errcode"], c.errcode) << c.query;
        EXPECT_FALSE(answer.contains("code")) << c.query;
    }
    EXPECT_TRUE(Authorize(app, std::string(128, 'k')).contains("code")) << "128 bytes are allowed";
    // Six escaped bytes, which form two three-byte UTF-8 characters, followed by a plain space:
    // the user isn't restricted to ASCII or to letters.
    EXPECT_TRUE(Authorize(app, "%E5%BE%AE%E4%BF%A1 user").contains("code")) << "any text, escaped";
    // The query would be accepted with GET, so the 405 comes from the method alone.
    auto post = Client().Http().Post("/sns/desktop/authorize?appid=" + app + "&user=alice", "", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);

    // An unconfigured stand-in issues nothing.
    StopServer();
    // With the configured id empty, an empty appid in the request equals it. A bare comparison
    // would let the request through, so the backend has to refuse the unconfigured case
    // explicitly.
    Options().wxAppId.clear();
    StartServer();
    EXPECT_EQ(Authorize("", "alice")["errcode"], 40013);
}

// Calls the service directly with made-up remote addresses. Over a real connection the test client
// would be on this machine, and the refusals could not be reached.
TEST_F(WeChatStandInTest, CodesAreIssuedOnlyToProgramsOnThisMachine) {
    auto storage = zp::devserver::Storage::Open({}, nullptr);
    ASSERT_TRUE(storage);
    zp::devserver::BackendService service(Options(), zp::devserver::RemoteRecords::Defaults(), *storage);
    const std::string target = std::string("/sns/desktop/authorize?appid=") + kWxAppId + "&user=alice";
    for (const char* address : {"127.0.0.1", "127.8.9.1", "::1", "::ffff:127.0.0.1", "192.168.1.20", "10.0.0.1",
                                "::ffff:192.168.1.20", "fe80::1", ""}) {
        zp::devserver::HttpCall call;
        call.method = "GET";
        call.path = "/sns/desktop/authorize";
        call.target = target;
        call.remoteAddr = address;
        Json body;
        ASSERT_TRUE(json::ParseJsonText(service.Handle(call).body, body));
        // Finds "127." anywhere in the text, so that the mapped form matches too. This is enough
        // for the list above; a remote address added to it must not contain "127." further in. The
        // string_view makes the second comparison one of text, not of pointers.
        const bool local = std::string_view(address).find("127.") != std::string_view::npos ||
                           std::string_view(address) == "::1";
        EXPECT_EQ(body.contains("code"), local) << address;
        if (!local) {
            EXPECT_EQ(body["errcode"], 40164) << address;
        }
    }
}

// Runs two servers with different app ids on one database file, so the second could find the first
// one's code and must turn it down because of the app.
TEST_F(WeChatStandInTest, ACodeOfOneWeChatAppIsNoGoodToAnother) {
    // Has to be set before the server starts, and before the options are copied for the second
    // server, which gets the same file that way.
    Options().databaseFile = m_folder / "backend.db";
    StartServer();
    // Alice gets two codes: this one stays unspent for the checks below, and the one on the next
    // line is spent to learn her openid.
    const std::string code = CodeFor("alice");
    const std::string openidHere = Exchange(CodeFor("alice"))["openid"].get<std::string>();

    // The copy differs in the app id alone. The secret stays valid for Exchange, so the refusal
    // below can't come from a wrong secret.
    zp::devserver::BackendOptions other = Options();
    other.wxAppId = "wx99887766554433ff";
    BackendServer second(other);
    std::string error;
    ASSERT_TRUE(second.Start(&error)) << error;
    BackendClient client("127.0.0.1", second.Port());
    // The answer is the one for an unknown code, not for a used one. The attempt must not mark the
    // code as spent either, which the last line of the test verifies.
    EXPECT_EQ(Exchange(code, other.wxAppId, &client)["errcode"], 40029) << "issued for the first app";
    const Json issued = Authorize(other.wxAppId, "alice", &client);
    const Json token = Exchange(issued.value("code", std::string()), other.wxAppId, &client);
    EXPECT_NE(token["openid"], openidHere) << "one openid per user and per app";
    EXPECT_TRUE(Exchange(code).contains("access_token")) << "still unused for its own app";
}

// Shows which key decides at login: an openid that has an account leads to that account from any
// device, and the device's account is taken over just while it has no openid.
TEST_F(WeChatStandInTest, TwoUsersKeepTwoOpenidsAndABoundAccountIsNeverRebound) {
    StartServer();
    const int guest = Client().Login("device-a")["ID"].get<int>();
    const std::string alice = Exchange(CodeFor("alice"))["openid"].get<std::string>();
    EXPECT_EQ(Exchange(CodeFor("alice"))["openid"], alice) << "the same user, the same openid";
    const std::string bob = Exchange(CodeFor("bob"))["openid"].get<std::string>();
    EXPECT_NE(alice, bob);

    const Json aliceAccount = Bind("alice", "device-a");
    EXPECT_EQ(aliceAccount["ID"], guest);
    EXPECT_EQ(aliceAccount["openid"], alice);

    // Bob on the same device: the device's account has an openid already, so he gets his own.
    const Json bobAccount = Bind("bob", "device-a");
    EXPECT_NE(bobAccount["ID"], guest);
    EXPECT_EQ(bobAccount["openid"], bob);
    // is_register is 1 when the login created the account and 0 when it found an existing one, as
    // in Alice's return below.
    EXPECT_EQ(bobAccount["is_register"], 1);
    EXPECT_NE(bobAccount["avatar_url"], aliceAccount["avatar_url"]);
    EXPECT_NE(bobAccount["name"], aliceAccount["name"]);

    // This device hasn't logged in before in this test. Matching by device first would give Alice
    // a new account here.
    const Json aliceAgain = Bind("alice", "device-b");
    EXPECT_EQ(aliceAgain["ID"], guest) << "alice keeps her account from any device";
    EXPECT_EQ(aliceAgain["openid"], alice);
    EXPECT_EQ(aliceAgain["is_register"], 0);

    std::optional<Bitmap> alicePicture = FetchPicture(aliceAccount["avatar_url"].get<std::string>());
    std::optional<Bitmap> bobPicture = FetchPicture(bobAccount["avatar_url"].get<std::string>());
    ASSERT_TRUE(alicePicture && bobPicture);
    // Compares decoded pixels, so a difference in the files that doesn't change the image would
    // not count.
    EXPECT_NE(alicePicture->rgba, bobPicture->rgba) << "a picture per openid";
}

// Name and avatar are decided separately at binding: a field with a value is kept, an empty one is
// filled. The update below sets a name but no avatar, so one account shows both.
TEST_F(WeChatStandInTest, AProfileTheAccountHasIsKept) {
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    Json update = {{"user_id", id}, {"app_id", kAppId}, {"app_version", "19"}, {"coin", 0},
                   {"money", 0},    {"rv_count", 0},    {"name", "小明"}};
    ASSERT_EQ(Client().Post("/en/update/userinfo", json::WriteJsonText(update)).Code(), 0);
    const Json bound = Bind("alice", "device-a");
    EXPECT_EQ(bound["ID"], id);
    EXPECT_EQ(bound["name"], "小明") << "the player's own name stays";
    EXPECT_NE(bound["avatar_url"], "") << "the empty avatar is filled";
}

TEST_F(WeChatStandInTest, AvatarPathsNameAnOpenidOrAreNotFound) {
    StartServer();
    // In turn: no name, another extension, a dot inside the name, a name that unescapes to "..",
    // no extension, and nothing at all.
    for (const char* path : {"/wx/avatar/.png", "/wx/avatar/abc.jpg", "/wx/avatar/a.b.png", "/wx/avatar/%2e%2e.png",
                             "/wx/avatar/abc", "/wx/avatar/"}) {
        auto result = Client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
    // 65 characters are one too many and 64 are allowed. The accepted openids belong to no account
    // made in this test, so a picture needs a well-formed name and no existing user.
    EXPECT_EQ(Client().Get("/wx/avatar/" + std::string(65, 'a') + ".png")->status, 404);
    EXPECT_EQ(Client().Get("/wx/avatar/" + std::string(64, 'a') + ".png")->status, 200);
    EXPECT_EQ(Client().Get("/wx/avatar/o_Z-9.png")->status, 200);
}

// Builds a version 1 database by hand, lets the backend open it, and checks that the user
// survived, that codes work and that the version has moved to 2.
TEST_F(WeChatStandInTest, ADatabaseOfTheFormerSchemaGainsTheCodesAndKeepsItsUsers) {
    const auto file = m_folder / "backend.db";
    {
        // The inner block closes this connection before the backend opens the same file.
        std::string error;
        auto db = SqlDatabase::Open(file, {}, &error);
        ASSERT_TRUE(db) << error;
        // The literals join into one script, with user_version set last. The row's app 18 and
        // device-a must match what the guest login below sends; otherwise the login would create a
        // new account instead of answering with ID 1.
        ASSERT_TRUE(db->Execute(
            "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id INTEGER NOT NULL,"
            " device_id TEXT NOT NULL, openid TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '',"
            " avatar_url TEXT NOT NULL DEFAULT '', invite_code TEXT NOT NULL DEFAULT '',"
            " country TEXT NOT NULL DEFAULT '', adid TEXT NOT NULL DEFAULT '', app_version TEXT NOT NULL DEFAULT '',"
            " coin INTEGER NOT NULL DEFAULT 0, money_cents INTEGER NOT NULL DEFAULT 0,"
            " rv_count INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, update_at INTEGER NOT NULL,"
            " login_at INTEGER NOT NULL);"
            "INSERT INTO users (app_id, device_id, openid, name, money_cents, created_at, update_at, login_at)"
            " VALUES (18, 'device-a', 'o-bound-before', '老玩家', 250, 1, 1, 1);"
            "PRAGMA user_version = 1;",
            &error))
            << error;
    }
    Options().databaseFile = file;
    StartServer();
    const Json user = Client().Login("device-a");
    EXPECT_EQ(user["ID"], 1);
    // The column holds cents, so the stored 250 comes back as 2.5.
    EXPECT_EQ(user["money"], 2.5);
    EXPECT_EQ(user["avatar_url"], "") << "bound before avatars; filled at its next WeChat login";
    // The hand-made file has no table for codes, so issuing and exchanging one works only once the
    // upgrade has added it.
    EXPECT_EQ(Exchange(CodeFor("alice")).count("access_token"), 1u);
    StopServer();

    std::string error;
    auto db = SqlDatabase::Open(file, {}, &error);
    ASSERT_TRUE(db) << error;
    // The value can be read after Step has reported a row. The statement is declared after db and
    // therefore destroyed before it.
    SqlStatement version = db->Prepare("PRAGMA user_version");
    ASSERT_EQ(version.Step(), SqlStatement::StepResult::Row);
    EXPECT_EQ(version.Int(0), 2);
}

TEST(GrantActiveDaysTest, AddsTheLatestUncountedDaysBeforeToday) {
    auto storage = zp::devserver::Storage::Open({}, nullptr);
    ASSERT_TRUE(storage);
    zp::devserver::LoginProfile profile{"device-a", "cn", "", "19"};
    const auto login = storage->GuestLogin(18, profile, 1000);
    ASSERT_TRUE(login);
    const std::int64_t id = login->user.id;
    ASSERT_EQ(storage->AddActiveDay(id, "20260301"), 1);  // today, already active
    ASSERT_EQ(storage->AddActiveDay(id, "20260228"), 2);  // yesterday

    // Starts as Failed, so an Ok below must have been written by the call.
    StoreStatus status = StoreStatus::Failed;
    // Passes yesterday, counted already, and crosses the month.
    EXPECT_EQ(storage->GrantActiveDays(id, 2, "20260301", &status), 4);
    EXPECT_EQ(status, StoreStatus::Ok);
    // AddActiveDay returns the total and leaves it alone for a day already counted, so it serves
    // as a probe. An unchanged 4 means the day was granted; the rise to 5 two lines on means
    // 20260225 was not, and adds it.
    EXPECT_EQ(storage->AddActiveDay(id, "20260227"), 4) << "granted";
    EXPECT_EQ(storage->AddActiveDay(id, "20260226"), 4) << "granted";
    EXPECT_EQ(storage->AddActiveDay(id, "20260225"), 5) << "not granted";
    // A leap day on the way back, and a year boundary.
    EXPECT_EQ(storage->GrantActiveDays(id, 3, "20240302", &status), 8);
    EXPECT_EQ(storage->AddActiveDay(id, "20240229"), 8);
    EXPECT_EQ(storage->GrantActiveDays(id, 1, "20250101", &status), 9);
    EXPECT_EQ(storage->AddActiveDay(id, "20241231"), 9);

    EXPECT_FALSE(storage->GrantActiveDays(id + 1, 1, "20260301", &status));
    EXPECT_EQ(status, StoreStatus::NoSuchUser);
    zp::LogCapture quiet;
    // Refused are a count of zero, a count that is too large, a date not on the calendar, one a
    // digit short, and one with dashes. The last has eight characters, so checking the length
    // alone would not catch it.
    for (const auto& [count, today] : std::vector<std::pair<int, std::string>>{
             {0, "20260301"}, {3651, "20260301"}, {1, "20260230"}, {1, "2026031"}, {1, "2026-3-1"}}) {
        EXPECT_FALSE(storage->GrantActiveDays(id, count, today, &status)) << count << " " << today;
        EXPECT_EQ(status, StoreStatus::Failed);
    }
    EXPECT_EQ(storage->ActiveDays(id), 9) << "the refused grants changed nothing";
}

// AdvanceDays adds to a stored offset and returns the new total; Today adds that offset to the
// real date it is given.
TEST(GrantActiveDaysTest, AdvancedDaysMoveTheBackendsTodayOnTheCalendar) {
    auto storage = zp::devserver::Storage::Open({}, nullptr);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->Today("20260301"), "20260301") << "not moved yet";
    EXPECT_EQ(storage->AdvanceDays(1), 1);
    EXPECT_EQ(storage->Today("20260301"), "20260302");
    EXPECT_EQ(storage->AdvanceDays(30), 31);
    // The offset is 1 + 30 = 31 days by now, and 31 days after 28 February 2026 is 31 March.
    EXPECT_EQ(storage->Today("20260228"), "20260331");
    EXPECT_EQ(storage->Today("20241231"), "20250131");

    zp::LogCapture quiet;
    EXPECT_FALSE(storage->AdvanceDays(0));
    // Nine moves of 3650 on top of 31 make 32881 days. A tenth would reach 36531, which is more
    // than a hundred years even with 25 leap days.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(storage->AdvanceDays(3650));
    EXPECT_EQ(storage->AdvanceDays(3650), std::nullopt) << "beyond a hundred years ahead";
    EXPECT_EQ(storage->AdvanceDays(1), 31 + 9 * 3650 + 1) << "the refused move changed nothing";
    EXPECT_FALSE(storage->Today("2026-3-1"));
}

TEST_F(WeChatStandInTest, ARunningBackendCountsTheMovedDay) {
    // A real file is needed here, because a second Storage opens the same database further down.
    Options().databaseFile = m_folder / "backend.db";
    StartServer();
    const int id = Client().Login("device-a")["ID"].get<int>();
    // Sends days as 0, so the number that comes back is the backend's own count.
    auto report = [&] {
        Json record = {{"code", 0}, {"user_id", id}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
        return Client().Post("/en/set/useractivity", json::WriteJsonText(record)).Data()["days"];
    };
    EXPECT_EQ(report(), 1);
    EXPECT_EQ(report(), 1) << "the same day";
    {
        // Moves the day through a separate connection while the server keeps running. The server
        // has to take the offset from the database again; one remembered from its start would
        // leave the next report at 1.
        auto beside = zp::devserver::Storage::Open(m_folder / "backend.db", nullptr);
        ASSERT_TRUE(beside);
        ASSERT_EQ(beside->AdvanceDays(1), 1);
    }
    EXPECT_EQ(report(), 2) << "the next day, moved from beside the running backend";
    EXPECT_EQ(report(), 2);
}

} // namespace
} // namespace zp::test
