// The records of the periodic prize event: the prizes on offer and the player's records for
// them, with the list wrappers the event's answers carry under "datas". JSON keys are the
// field names, in this order; missing keys keep their defaults (platform/json/JsonRecord.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One prize of the event.
struct Prize {
    std::int32_t update_time = 0;  // Unix seconds, as the other times
    std::string weekday;
    std::int32_t start_time = 0;
    std::string img_path;
    std::string title;
    std::int32_t pk_id = 0;
    double price = 0;
    std::int32_t winners = 0;
    std::int32_t players = 0;
    std::int32_t state = 0;
    std::int32_t create_time = 0;
    std::int32_t total_units = 0;
    std::int32_t id = 0;
    std::string today;
    std::int32_t end_time = 0;
    std::string img_list;

    template <class V>
    void Fields(V& v) {
        v("update_time", update_time);
        v("weekday", weekday);
        v("start_time", start_time);
        v("img_path", img_path);
        v("title", title);
        v("pk_id", pk_id);
        v("price", price);
        v("winners", winners);
        v("players", players);
        v("state", state);
        v("create_time", create_time);
        v("total_units", total_units);
        v("id", id);
        v("today", today);
        v("end_time", end_time);
        v("img_list", img_list);
    }
};

struct PrizeModel {
    std::vector<Prize> datas;

    template <class V>
    void Fields(V& v) { v("datas", datas); }
};

// The player's record for one prize.
struct mRecord {
    std::int32_t prize_id = 0;
    std::int32_t update_time = 0;
    std::string trace_no;
    std::int32_t user_id = 0;
    std::int32_t address_id = 0;
    std::int32_t collection_units = 0;
    std::int32_t state = 0;
    std::int32_t create_time = 0;
    std::int32_t id = 0;

    template <class V>
    void Fields(V& v) {
        v("prize_id", prize_id);
        v("update_time", update_time);
        v("trace_no", trace_no);
        v("user_id", user_id);
        v("address_id", address_id);
        v("collection_units", collection_units);
        v("state", state);
        v("create_time", create_time);
        v("id", id);
    }
};

// The same record under the name the prize-record list carries.
struct Record : mRecord {};

struct Recordmodel {
    std::vector<mRecord> datas;

    template <class V>
    void Fields(V& v) { v("datas", datas); }
};

struct PrizeRecordModel {
    std::vector<Record> datas;

    template <class V>
    void Fields(V& v) { v("datas", datas); }
};
