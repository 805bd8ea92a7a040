// The player's local state: counters, money, charges and dates in the preference store, and
// the saved player record in "Config.txt". Static operations only. Both live in memory as the
// truth of the frame, so a value written is what the next read sees, from anywhere; what
// changed is written by flush(), once per frame while a frame loop runs it (Game installs it
// at the end of every frame), at once otherwise.
#pragma once

#include "shell/base/GameEvent.h"
#include "state/ClassPlayerInfo.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataManager {
public:
    // --- what the state tells as it changes ---
    // The player's state is the lowest of the game's parts: the money display, analytics and
    // the backend client follow it through these events instead of being called from here.
    // The facades are subscribed where they are all known (game/GameLinks.cpp), the backend
    // client follows money itself while it is the registered client. Each is raised after
    // the change is stored, on the thread that made the change, with the texts and values the
    // facades send.
    struct Events {
        GameEvent<float, float> moneyAdded;               // addMoney: the credit, the balance after it
        GameEvent<float> debrisAdded;                     // addDebris: the fragments added
        GameEvent<int> scoreSet;                          // addScore: the new score
        GameEvent<int> maxScoreSet;                       // setMaxScore: a new best score
        GameEvent<int> maxLevelSet;                       // setMaxLevel: a new best level
        GameEvent<> createTimeSet;                        // setCreateTime: the first launch is stored
        GameEvent<> loginTimeSet;                         // setLoginTime: this launch is stored
        GameEvent<std::string_view> attributionMilestone;  // a milestone for attribution
        GameEvent<std::string_view> analyticsMilestone;    // a milestone for analytics
    };
    static Events& events();

    // --- preference keys ---
    static inline const std::string KEY_MONEY = "key_current_money";
    static inline const std::string KEY_LOTTERY = "key_current_lottery";
    static inline const std::string KEY_DEBRIS = "key_current_Debris";
    static inline const std::string KEY_MERGAREDNUM = "key_Merga_RedNum";
    static inline const std::string KEY_MERGALOTTERYREDNUM = "key_Merga_Lottery_RedNum";
    static inline const std::string KEY_SHOWVIDEO = "KEY_ShowVideo";
    static constexpr const char* KEY_RED_BAG_GIVE_UP = "key_red_bag_give_up";
    static constexpr const char* KEY_MAX_SCORE = "key_max_score";
    static constexpr const char* KEY_MAX_LEVEL = "key_max_level";
    static constexpr const char* KEY_CREATE_TIME = "key_create_time";
    static constexpr const char* KEY_LOGIN_TIME = "key_login_time";
    static constexpr const char* KEY_RV_COUNT = "key_rv_count";
    static constexpr const char* KEY_RV_COUNT_DNU = "key_rv_count_dun";
    static constexpr const char* KEY_COMPOSITE_COUNT = "key_composite_count";
    static constexpr const char* KEY_LEVEL_NUN = "key_level_nun";
    static constexpr const char* KEY_INTER_COUNT = "key_inter_count";
    static constexpr const char* KEY_TWO_OPEN = "KEY_TWO_OPEN";
    static constexpr const char* KEY_RED_INT = "key_red_int";
    static constexpr const char* KEY_SHOW_ALI = "key_show_ali";
    static constexpr const char* KEY_RED_BAG_OPEN = "key_red_bag_open";
    // The shipping address the player keeps on the phone-fragment draw.
    static constexpr const char* KEY_ADDRESS_NAME = "key_address_name";
    static constexpr const char* KEY_ADDRESS_PHONE = "key_address_phone";
    static constexpr const char* KEY_ADDRESS_CITY = "key_address_city";
    static constexpr const char* KEY_ADDRESS_DETAIL = "key_address_detail";

    // --- money ---
    static float getCurrentMoney();
    static void setCurrentMoney(float money);
    static void UpdateCurrentMoney(float money);
    static void addMoney(float money);

    // --- phone-fragment draw stock ---
    static int getCurrentLottery();
    static void setCurrentLottery(int n);
    static void addLottery(int n);
    static float getCurrentDebris();
    static void setCurrentDebris(float d);
    static void addDebris(float d);
    static int getMergaRedNum();
    static void setMergaRedNum(int n);
    static void addMergaRedNum(int n);
    static int getRedMergaLotteryNum();
    static void setRedMergaLotteryNum(int n);
    static void addRedMergaLotteryNum(int n);
    static int getShowVideoNum();
    static void setShowVideoNum(int n);
    static void addShowVideoNum(int n);

    // --- the shipping address (kept on this device only; empty entries until saved) ---
    struct ShippingAddress {
        std::string name;
        std::string phone;
        std::string city;    // "province city district"
        std::string detail;  // street and number
    };
    static ShippingAddress getShippingAddress();
    // Stores all four entries together, on the disk before it returns: what the player typed
    // is not lost to a kill right after saving.
    static void setShippingAddress(const ShippingAddress& address);

    // --- counters ---
    static void resetGiveUpNum();
    static void addGiveUpNum();
    static int getGiveUpNum();
    static void addLevelNum();
    static int getLevelNum();
    static void addFirstRv();
    static void addRv();
    static int getRvCount();
    static void addRvDNU();
    static int getRvDNUCount();
    static void addRvILRD(int count);
    static void addInter();
    static int getInterCount();
    static void compositeBall();
    static int getCompositeBall();
    static int getRedint();
    static void setRedint(int n);
    static int getShowAli();
    static void setShowAli(int n);
    static void addRedBagOpen();
    static int getRedBagOpen();

    // --- special-ball charges ("GravityNum", "UniversalNum", default 3) ---
    static int getGravityNum();
    static int getUniversalNum();
    // true: back to 3 charges; false: one charge fewer.
    static void setGravityNum(bool isDefult);
    static void setUniversalNum(bool isDefult);

    // --- best values ---
    static int getMaxMaxScore();
    static void setMaxScore(int score);
    static int getMaxLevel();
    static void setMaxLevel(int level);

    // --- dates ---
    static void setCreateTime();
    static std::string getCreateTime();
    static void setLoginTime();
    static std::string getLoginTime();
    // Now, as the stored dates are written: local "yyyy-MM-dd HH:mm:ss", from the running
    // runtime's clock (the system clock when none is alive).
    static std::string currentDateTimeText();

    // --- the saved record ("Config.txt") ---
    // The record is read from the file once (the first read after start or reload()) and
    // kept; the file is damaged-checked then.
    static ClassPlayerInfo getInfo();
    static void saveInfo(const ClassPlayerInfo& record);

    // --- writing what changed ---
    // Writes what changed since the last flush as one moment of the game: the record, its
    // ball list taken from the board snapshot of this moment, and the preference store's
    // changes, in one commit of the store (the record's text goes into the same transaction,
    // then "Config.txt" is replaced whole; see PreferenceStore::StageFile). `durable`: on the
    // disk before it returns, for the moments that must outlast a power cut (background,
    // quit, money). While the bound store batches its writes, record changes wait for this
    // call (the frame loop makes it at the end of each frame); otherwise each change is
    // flushed at once, and money changes are always flushed durably at once.
    static void flush(bool durable = false);
    // Writes what is pending and forgets the record in memory: the next read loads
    // "Config.txt" again, as a new launch does.
    static void reload();
    // Lists the balls on the board, as they are saved, or nothing when there is no board to
    // save (not set up, the account data just removed, the board being torn down). Every
    // write of the record takes its ball list from it, so that the score and the balls
    // written are of the same moment; a write that sets the list itself (saveInfo,
    // setSphereInfo, addSphereInfo) keeps the list given. The board registers it; an empty
    // function clears it.
    using BoardSnapshot = std::function<std::optional<std::vector<SphereInfo>>()>;
    static void setBoardSnapshot(BoardSnapshot snapshot);

    // Property reads return the record's field; writes store it and save the record.
    static int getLevel();
    static void setLevel(int value);
    static int maxlevel();
    static void setmaxlevel(int value);
    static int getExp();
    static void setExp(int value);
    static int getLevelScore();
    static void setLevelScore(int value);
    static int getScore();
    static void setScore(int value);
    static int getMaxScore();
    static void setMaxScoreField(int value);
    static std::vector<SphereInfo> getSphereInfo();
    static void setSphereInfo(const std::vector<SphereInfo>& list);

    static void addLevel(int n);
    static void addScore(int delta);
    static void addSphereInfo(const SphereInfo& info);
};
