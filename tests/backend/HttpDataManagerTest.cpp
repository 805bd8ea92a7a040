/*
 * Checks how the configuration, the update record and the cookie are kept in PlayerPrefs, and what
 * a reader gets when a record is absent, partial or damaged. The fixture opens a preference store
 * in a temporary folder and binds it to the static PlayerPrefs, so HttpDataManager's static
 * methods work on that file. Calling Open again inside a test stands for a restart: the store
 * object is new, the folder is the same. Answers go in through FromAnswer and saveConfig, while
 * damaged texts are written under the key directly, past both.
 */
#include "backend/HttpDataManager.h"

#include "platform/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HttpDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    // The order matters: the binding refers to the store, so it goes before the store is replaced,
    // and the old store is gone before the same file is opened again. A failed ASSERT leaves only
    // this method, with nothing bound.
    void Open() {
        m_bound.reset();
        m_store = std::make_unique<zp::PreferenceStore>();
        ASSERT_EQ(m_store->Open(m_folder / "prefs.db").status, zp::PreferenceStore::Status::Opened);
        m_bound = std::make_unique<zp::ScopedPlayerPrefs>(*m_store);
    }

    // What a "config" answer's data member decodes to.
    static ConfigInfo FromAnswer(const std::string& data) {
        // Decoding starts from a default ConfigInfo, so keys missing from the text keep the member
        // defaults. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        ConfigInfo info;
        zp::json::Result result = zp::json::FromJsonText(data, info);
        EXPECT_TRUE(result) << result.error;
        return info;
    }

    // Members are destroyed in reverse order: the binding, then the store it refers to, then the
    // folder that holds the store's file.
    zp::test::TempFolder m_folder;
    std::unique_ptr<zp::PreferenceStore> m_store;
    std::unique_ptr<zp::ScopedPlayerPrefs> m_bound;
};

// Leaves out composite_ball_number and hongbao_dialog_close_show_inter, whose values depend on
// whether the fallback record was read; callers check those two themselves. Besides the zeros,
// cash_out must be true and the three inter_show numbers 1, 1 and 30.
void ExpectDefaultsBesideTheFallbackTexts(const ConfigInfo& info) {
    EXPECT_TRUE(info.cash_out);
    EXPECT_EQ(info.red_inter_show, 1);
    EXPECT_EQ(info.complete_inter_show, 1);
    EXPECT_EQ(info.tixian_inter_show, 30);
    EXPECT_EQ(info.lvmax, 0);
    EXPECT_EQ(info.push_composite_ball_number, 0);
    EXPECT_FALSE(info.taobao__icon_home);
    EXPECT_FALSE(info.isOpenRedNativeBottom);
    EXPECT_FALSE(info.home_phone_game);
    EXPECT_FALSE(info.cashpayal);
    EXPECT_TRUE(info.app_channel.empty());
    EXPECT_TRUE(info.push_channel.empty());
    EXPECT_TRUE(info.time_section.empty());
    EXPECT_TRUE(info.fragment_probability.empty());
    // These two texts have no value at all, which is different from holding an empty text.
    EXPECT_FALSE(info.upgrade_dialog_close_show_inter.has_value());
    EXPECT_FALSE(info.fly_hongbao.has_value());
}

TEST_F(HttpDataManagerTest, FirstLaunchReadsTheFallbackRecords) {
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    ExpectDefaultsBesideTheFallbackTexts(info);
    EXPECT_EQ(info.composite_ball_number, "5");
    EXPECT_EQ(info.hongbao_dialog_close_show_inter, "2");

    const UpdateConfig update = HttpDataManager::GetUpdateInfo();
    EXPECT_EQ(update.latest_version, "0");
    EXPECT_EQ(update.force_version, "0");
    EXPECT_EQ(update.path, "");
    EXPECT_EQ(update.title, "");
    EXPECT_EQ(update.des, "");

    EXPECT_EQ(HttpDataManager::getCookie(), "");
    // Checked after the reads above, so a fallback written back by one of them would be found
    // here.
    EXPECT_FALSE(zp::PlayerPrefs::HasKey("key_config")) << "reading stores nothing";
}

TEST_F(HttpDataManagerTest, RecordKeysAreTheBackendsOwn) {
    // Collects the names in the order the object yields them, so the comparisons below pin the
    // order of the members as well as their spelling. Renaming or moving a record member fails
    // here.
    auto keys = [](const zp::json::Json& object) {
        std::vector<std::string> names;
        for (const auto& [key, value] : object.items()) names.push_back(key);
        return names;
    };
    // The optional texts of a default record hold no value, yet their names are in the list: a
    // member without a value is still written.
    EXPECT_EQ(keys(zp::json::ToJson(ConfigInfo{})),
              (std::vector<std::string>{"composite_ball_number", "fly_hongbao", "upgrade_dialog_close_show_inter",
                                        "fly_hongbao_show_time", "fly_hongbao_close_time",
                                        "hongbao_dialog_close_show_inter", "lvmax", "active_Day", "active_Red",
                                        "tixian_ad_time_100", "tixian_everyday_time_100", "tixian_ad_time_200",
                                        "tixian_everyday_time_200", "app_channel", "push_channel", "time_section",
                                        "push_composite_ball_number", "cash_out", "taobao__icon_home",
                                        "taobao__dialog", "fragment_ball_number", "taobao_appear_time",
                                        "fragment_ball_number_show", "isOpenRedNativeBottom", "home_fragmnet_icon",
                                        "home_daytask_icon", "less_tixian", "home_rain_game", "home_egg_game",
                                        "home_phone_game", "red_inter_show", "complete_inter_show",
                                        "tixian_inter_show", "cashpayal", "fragment_probability"}));
    EXPECT_EQ(keys(zp::json::ToJson(Channel{})),
              (std::vector<std::string>{"channel", "composite_ball_number", "version_code", "home_fragmnet_icon",
                                        "home_daytask_icon", "less_tixian", "home_rain_game", "home_egg_game",
                                        "home_phone_game"}));
    EXPECT_EQ(keys(zp::json::ToJson(push_Channel{})),
              (std::vector<std::string>{"push_channel", "push_composite_ball_number"}));
    EXPECT_EQ(keys(zp::json::ToJson(section{})),
              (std::vector<std::string>{"max_time_slot", "min_time_slot", "probability"}));
    EXPECT_EQ(keys(zp::json::ToJson(Probability{})),
              (std::vector<std::string>{"min_money", "max_money", "probability"}));
    EXPECT_EQ(keys(zp::json::ToJson(UpdateConfig{})),
              (std::vector<std::string>{"latest_version", "force_version", "path", "title", "des"}));
}

TEST_F(HttpDataManagerTest, AnAnswerWithoutCashOutStillShowsCash) {
    // Partial answer with a key the game does not know; no fallback texts apply once it is stored.
    HttpDataManager::saveConfig(FromAnswer(R"({"lvmax": 12, "upgrade_dialog_close_show_inter": "3",
        "app_channel": [{"channel": "vivo", "composite_ball_number": 4, "less_tixian": true}],
        "brand_new_switch": {"x": 1}})"));
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    EXPECT_TRUE(info.cash_out);
    EXPECT_EQ(info.lvmax, 12);
    EXPECT_EQ(info.upgrade_dialog_close_show_inter, "3");
    ASSERT_EQ(info.app_channel.size(), 1u);
    EXPECT_EQ(info.app_channel[0].channel, "vivo");
    EXPECT_EQ(info.app_channel[0].composite_ball_number, 4);
    EXPECT_TRUE(info.app_channel[0].less_tixian);
    // The list entry named three of its members; the others take their defaults, just as missing
    // members of the outer record do.
    EXPECT_FALSE(info.app_channel[0].home_phone_game);
    EXPECT_EQ(info.red_inter_show, 1);
    EXPECT_EQ(info.tixian_inter_show, 30);
    // On a first launch this reads "5". The fallback record stands in for a missing record as a
    // whole and is not merged member by member into a stored one.
    EXPECT_FALSE(info.composite_ball_number.has_value());
    EXPECT_FALSE(info.hongbao_dialog_close_show_inter.has_value());

    // A null counts as absent and leaves cash_out at its default of true; it takes an explicit
    // false to turn it off.
    HttpDataManager::saveConfig(FromAnswer(R"({"cash_out": null})"));
    EXPECT_TRUE(HttpDataManager::GetConfigInfo().cash_out);
    HttpDataManager::saveConfig(FromAnswer(R"({"cash_out": false})"));
    EXPECT_FALSE(HttpDataManager::GetConfigInfo().cash_out);
}

TEST_F(HttpDataManagerTest, EveryFieldSurvivesARestart) {
    // The values stay away from the known defaults, for example cash_out false against true and
    // tixian_inter_show -1 against 30, so a member lost on the way comes back different.
    ConfigInfo info;
    info.composite_ball_number = "7";
    info.fly_hongbao = "1";
    info.upgrade_dialog_close_show_inter = "2";
    info.fly_hongbao_show_time = "30";
    info.fly_hongbao_close_time = "";
    info.hongbao_dialog_close_show_inter = "4";
    info.lvmax = 20;
    info.active_Day = 3;
    info.active_Red = 40;
    info.tixian_ad_time_100 = 5;
    info.tixian_everyday_time_100 = 6;
    info.tixian_ad_time_200 = 7;
    info.tixian_everyday_time_200 = 8;
    // The second entry leaves out its six flags, so the list mixes a fully set element with one
    // that relies on defaults.
    info.app_channel = {Channel{"czc", 5, 19, true, true, true, true, true, true}, Channel{"vivo", 3, 20}};
    info.push_channel = {push_Channel{"oppo", 9}};
    info.time_section = {section{10, 1, 50}};
    info.push_composite_ball_number = 11;
    info.cash_out = false;
    info.taobao__icon_home = true;
    info.taobao__dialog = true;
    info.fragment_ball_number = 12;
    info.taobao_appear_time = 13;
    info.fragment_ball_number_show = 14;
    info.isOpenRedNativeBottom = true;
    info.home_fragmnet_icon = true;
    info.home_daytask_icon = true;
    info.less_tixian = true;
    info.home_rain_game = true;
    info.home_egg_game = true;
    info.home_phone_game = true;
    info.red_inter_show = 2;
    info.complete_inter_show = 3;
    info.tixian_inter_show = -1;
    info.cashpayal = true;
    info.fragment_probability = {Probability{1, 2, 3}, Probability{4, 5, 6}};
    HttpDataManager::saveConfig(info);
    HttpDataManager::saveUpdateConfig(UpdateConfig{"106", "100", "https://dl.test/z.apk", "新版本", "修复问题"});
    HttpDataManager::saveCookie("session=abc; Path=/");

    Open();  // a new run on the same store

    // Comparing the JSON texts covers the whole record without an equality operator. A member
    // missing from the JSON would be missing on both sides; the test of the record keys guards
    // against that.
    EXPECT_EQ(zp::json::ToJsonText(HttpDataManager::GetConfigInfo()), zp::json::ToJsonText(info));
    EXPECT_EQ(HttpDataManager::GetConfigInfo().fly_hongbao_close_time, "") << "an empty text is not absent";
    const UpdateConfig update = HttpDataManager::GetUpdateInfo();
    EXPECT_EQ(update.latest_version, "106");
    EXPECT_EQ(update.force_version, "100");
    EXPECT_EQ(update.path, "https://dl.test/z.apk");
    EXPECT_EQ(update.title, "新版本");
    EXPECT_EQ(update.des, "修复问题");
    EXPECT_EQ(HttpDataManager::getCookie(), "session=abc; Path=/");
    // The keys are spelled out instead of taken from the constants: changing a constant would
    // leave records stored under the old name unread.
    EXPECT_TRUE(zp::PlayerPrefs::HasKey("key_config"));
    EXPECT_TRUE(zp::PlayerPrefs::HasKey("key_update"));
    EXPECT_TRUE(zp::PlayerPrefs::HasKey("key_cookie"));
}

TEST_F(HttpDataManagerTest, EveryReadParsesTheStoreAgain) {
    HttpDataManager::saveConfig(FromAnswer(R"({"lvmax": 1})"));
    EXPECT_EQ(HttpDataManager::GetConfigInfo().lvmax, 1);
    // Writes past saveConfig. A copy kept in memory by saveConfig or by the read before would
    // still give 1 here.
    zp::PlayerPrefs::SetString(HttpDataManager::KEY_CONFIG, R"({"lvmax": 2})");
    EXPECT_EQ(HttpDataManager::GetConfigInfo().lvmax, 2);
    HttpDataManager::saveConfig(FromAnswer(R"({"lvmax": 3})"));
    EXPECT_EQ(HttpDataManager::GetConfigInfo().lvmax, 3);

    HttpDataManager::saveCookie("a=1");
    // Saving an empty cookie replaces the stored one, so this is how a cookie is cleared.
    HttpDataManager::saveCookie("");
    EXPECT_EQ(HttpDataManager::getCookie(), "");
}

TEST_F(HttpDataManagerTest, DamagedStoredConfigGivesTheFallbackAndALogLine) {
    // The texts fail at different depths: not JSON, a list instead of a record, a member of the
    // wrong type, and a wrong type inside a list. 1.5 must not be cut to 1, and 99999999999,
    // beyond the 32-bit limit of 2147483647, must not wrap.
    const char* const damaged[] = {
        "{\"lvmax\": 3",                      // cut short
        "not json at all",
        "[1, 2, 3]",
        R"({"cash_out": "yes"})",
        R"({"lvmax": 1.5})",
        R"({"lvmax": 99999999999})",
        R"({"app_channel": {"channel": "vivo"}})",
        R"({"app_channel": [{"version_code": "19"}]})",
        "",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // Each text differs from the one before, so the rule that the same damage is reported once
        // does not swallow the log line expected below.
        zp::PlayerPrefs::SetString(HttpDataManager::KEY_CONFIG, text);
        zp::LogCapture logs;
        const ConfigInfo info = HttpDataManager::GetConfigInfo();
        // One bad member rejects the whole record. The "5" and "2" below come from the fallback; a
        // record with merely missing members would give no value there.
        ExpectDefaultsBesideTheFallbackTexts(info);
        EXPECT_EQ(info.composite_ball_number, "5");
        EXPECT_EQ(info.hongbao_dialog_close_show_inter, "2");
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "HttpDataManager>>>>")) << "no log line";
        // The damaged text stays for inspection until the next answer replaces it.
        EXPECT_EQ(zp::PlayerPrefs::GetString(HttpDataManager::KEY_CONFIG), text);
    }

    // Readers poll the configuration often: the same damage is reported once.
    zp::LogCapture logs;
    // The last damaged text is still stored, and the loop has already had it reported, so these
    // three reads must stay quiet.
    for (int i = 0; i < 3; ++i) (void)HttpDataManager::GetConfigInfo();
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 0);

    // A good answer ends the damaged state without a restart.
    HttpDataManager::saveConfig(FromAnswer(R"({"lvmax": 8})"));
    EXPECT_EQ(HttpDataManager::GetConfigInfo().lvmax, 8);
}

TEST_F(HttpDataManagerTest, DamagedStoredUpdateRecordMeansNoUpdate) {
    // The number 106 is not turned into the text "106", and "null" is valid JSON but not a record.
    // Each of the three gives the versions "0" of a first launch.
    for (const char* text : {"{\"latest_version\": 106}", "{", "null"}) {
        SCOPED_TRACE(text);
        zp::PlayerPrefs::SetString(HttpDataManager::KEY_UPDATE, text);
        zp::LogCapture logs;
        const UpdateConfig update = HttpDataManager::GetUpdateInfo();
        EXPECT_EQ(update.latest_version, "0");
        EXPECT_EQ(update.force_version, "0");
        EXPECT_EQ(update.path, "");
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "key_update"));
    }
}

} // namespace
