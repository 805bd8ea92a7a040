/*
 * Turns the reward table's JSON text into checked rows and finds the row for a balance. The first
 * getNextReward call pulls the text through readFile and getAllReward into ParseTable, where
 * TableReader builds the rows and Validate checks amounts and order. The result stays in the
 * static mCurrentList, and mListLoaded stops further reads until it is cleared. A failure at any
 * stage leaves an empty list, so lookups then give the fallback entry.
 */
#include "economy/RewardManager.h"

#include "device/LogUtil.h"
#include "shell/base/ResourceMgr.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace {

constexpr const char* kTag = "number";

// The table is read event by event rather than into a json value, because a json value keeps
// numbers as doubles and the amounts must stay the decimals the table was written with.
class TableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    using json = nlohmann::json;

    bool null() override { return Scalar(Value{Kind::Null, {}, 0, ""}); }
    bool boolean(bool) override { return Scalar(Value{Kind::Other, {}, 0, "a boolean"}); }
    bool number_integer(json::number_integer_t value) override {
        return Scalar(Value{Kind::Integer, {}, value, ""});
    }
    bool number_unsigned(json::number_unsigned_t value) override {
        // The parser delivers non-negative integers here and negative ones to number_integer; the
        // test keeps the cast below from wrapping.
        if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return Fail("a number that does not fit");
        }
        return Scalar(Value{Kind::Integer, {}, static_cast<std::int64_t>(value), ""});
    }
    // The converted double is ignored and the source text kept, so 0.010 keeps its three decimals.
    bool number_float(json::number_float_t, const json::string_t& text) override {
        return Scalar(Value{Kind::Float, text, 0, ""});
    }
    bool string(json::string_t&) override { return Scalar(Value{Kind::Other, {}, 0, "a string"}); }
    bool binary(json::binary_t&) override { return Scalar(Value{Kind::Other, {}, 0, "binary data"}); }

    // Depth 0 is outside the table, 1 inside its array, 2 inside a row, and 3 or more inside a
    // value nested under an unknown key.
    bool start_object(std::size_t) override {
        if (m_depth == 0) return Fail("the table is not an array");
        if (m_depth == 1) {
            // A fresh row, so a missing key leaves zero and not the previous row's value.
            m_row = RewardInfo{};
            m_field = -1;
        } else if (m_depth == 2 && m_field >= 0) {
            return Fail("expected a number, found an object");
        }
        ++m_depth;
        return true;
    }
    bool end_object() override {
        // Only a row closes at depth 2; objects nested under unknown keys close deeper and add
        // nothing.
        if (m_depth == 2) m_rows.push_back(m_row);
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        if (m_depth == 1) return Fail("a row is not an object");
        if (m_depth == 2 && m_field >= 0) return Fail("expected a number, found an array");
        ++m_depth;
        return true;
    }
    bool end_array() override {
        --m_depth;
        return true;
    }
    bool key(json::string_t& name) override {
        // Keys inside nested values are passed over, so m_field stays -1 until the row's next own
        // key.
        if (m_depth != 2) return true;
        // The positions in this array are the case numbers in Scalar; change both together.
        static constexpr std::array<const char*, 6> kFields = {"id", "index", "reward", "money", "time", "withdraw"};
        m_field = -1;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (name == kFields[i]) m_field = static_cast<int>(i);
        }
        m_fieldName = name;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        // The parser's own message quotes the text it choked on; the position is enough.
        m_error = "not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

    // Moves the rows out, so it is good for one call after parsing.
    std::vector<RewardInfo> TakeRows() { return std::move(m_rows); }
    const std::string& Error() const { return m_error; }

private:
    enum class Kind { Null, Integer, Float, Other };
    // Filled by position as kind, text, integer, what; the kind tells which of the others counts.
    struct Value {
        Kind kind;
        std::string text;          // Float: the number as written
        std::int64_t integer = 0;  // Integer
        const char* what = "";     // Other: what was found
    };

    // Records the reason and returns false, which makes the parser stop. The current row is not in
    // m_rows until it closes, so its number is the size plus one.
    bool Fail(const std::string& why) {
        if (m_depth >= 2) {
            m_error = "row " + std::to_string(m_rows.size() + 1) + " (\"" + m_fieldName + "\"): " + why;
        } else {
            m_error = m_depth == 1 ? "row " + std::to_string(m_rows.size() + 1) + ": " + why : why;
        }
        return false;
    }

    // All scalar events end up here. The depth checks come first, so a bare value in place of the
    // table or a row is refused even when it is null.
    bool Scalar(const Value& value) {
        if (m_depth == 0) return Fail("the table is not an array");
        if (m_depth == 1) return Fail("a row is not an object");
        if (m_depth > 2 || m_field < 0 || value.kind == Kind::Null) return true;  // unknown key, or null: ignored
        if (value.kind == Kind::Other) return Fail(std::string("expected a number, found ") + value.what);
        switch (m_field) {
        case 0: return Integer(value, m_row.id);
        case 1: return Integer(value, m_row.index);
        case 2: return Amount(value, m_row.reward);
        case 3: return Amount(value, m_row.money);
        case 4: return Integer(value, m_row.time);
        default: return Amount(value, m_row.withdraw);
        }
    }

    bool Integer(const Value& value, int& out) {
        // A number written with a point or exponent arrives as Float, so 5.0 is refused for an id.
        if (value.kind != Kind::Integer) return Fail("expected an integer");
        if (!std::in_range<int>(value.integer)) return Fail("integer out of range");
        out = static_cast<int>(value.integer);
        return true;
    }

    bool Amount(const Value& value, Decimal& out) {
        if (value.kind == Kind::Integer) {
            // The same 18-digit limit that Decimal::Parse applies, so integers and fractions are
            // held to one range.
            if (value.integer > 999'999'999'999'999'999LL || value.integer < -999'999'999'999'999'999LL) {
                return Fail("a number that does not fit");
            }
            out = Decimal(value.integer, 0);
            return true;
        }
        std::optional<Decimal> parsed = Decimal::Parse(value.text);
        if (!parsed) return Fail("a number that does not fit");
        out = *parsed;
        return true;
    }

    int m_depth = 0;
    // Index into the known field names, or -1 while the row's current key is unknown.
    int m_field = -1;
    std::string m_fieldName;
    RewardInfo m_row;
    std::vector<RewardInfo> m_rows;
    std::string m_error;
};

// Stops at the first bad row and names it, counting from 1. Equal neighbouring bounds pass, but
// the lookup then reaches only the first of them.
bool Validate(const std::vector<RewardInfo>& rows, std::string& error) {
    const Decimal zero;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RewardInfo& row = rows[i];
        const std::string where = "row " + std::to_string(i + 1) + ": ";
        if (row.id > RewardInfo::kLastTableId) {
            error = where + "id " + std::to_string(row.id) + " is past " + std::to_string(RewardInfo::kLastTableId);
            return false;
        }
        if (row.reward < zero || row.money < zero) {
            error = where + "negative amount";
            return false;
        }
        // The lookup walks the rows by their bounds; out of order it would pay the wrong rows.
        if (i > 0 && row.money < rows[i - 1].money) {
            error = where + "\"money\" " + row.money.ToString() + " is below the previous row's";
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<RewardInfo>> RewardManager::ParseTable(std::string_view text, std::string* error) {
    TableReader reader;
    bool parsed = false;
    try {
        // False when the text is malformed or when a reader callback refused a value; in both
        // cases the reader holds the reason.
        parsed = nlohmann::json::sax_parse(text, &reader);
    } catch (const std::exception&) {
        // An exception may leave the reader without a message, which is why a general one is
        // substituted below.
        parsed = false;
    }
    std::string why = reader.Error();
    if (!parsed) {
        if (error) *error = why.empty() ? "not valid JSON" : why;
        return std::nullopt;
    }
    std::vector<RewardInfo> rows = reader.TakeRows();
    if (!Validate(rows, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    return rows;
}

std::string RewardManager::readFile() {
    ResourceMgr* resources = ResourceMgr::GetInstance();
    std::shared_ptr<const TextAsset> asset = resources ? resources->Load<TextAsset>(kTablePath, false) : nullptr;
    if (!asset) {
        LogUtil::Error(kTag, std::string("奖励表读取失败：") + kTablePath);
        return {};
    }
    LogUtil::D(kTag, asset->text);
    return asset->text;
}

// A missing resource gives empty text, which is not valid JSON, so it is logged by readFile and
// again here.
std::vector<RewardInfo> RewardManager::getAllReward() {
    const std::string text = readFile();
    std::string error;
    std::optional<std::vector<RewardInfo>> rows = ParseTable(text, &error);
    if (!rows) {
        // Without a table every balance gets the fallback entry; the game goes on.
        LogUtil::Error(kTag, "奖励表无效：" + error);
        return {};
    }
    LogUtil::D(kTag, std::to_string(rows->size()));
    return std::move(*rows);
}

RewardInfo RewardManager::getNextReward(float balance) {
    if (!mListLoaded) {
        mCurrentList = getAllReward();
        // Set even when loading failed, so a bad table is not read and logged again on each
        // lookup.
        mListLoaded = true;
    }
    // Compares the balance as its short decimal: 0.7f is really about 0.69999999, but counts as
    // 0.7 and so moves past a row bounded by 0.7.
    std::optional<Decimal> amount = Decimal::FromFloat(balance);
    if (!amount) {
        // Beyond any bound the table can hold (or not a number): past the end, unless it is a
        // huge debt, which is below every row.
        const bool belowEverything = !std::isnan(balance) && balance < 0;
        if (belowEverything && !mCurrentList.empty()) return mCurrentList.front();
        return RewardInfo::Fallback();
    }
    // The rows ascend by bound, so the first bound above the balance is found by bisection.
    auto row = std::upper_bound(mCurrentList.begin(), mCurrentList.end(), *amount,
                                [](const Decimal& value, const RewardInfo& info) { return value < info.money; });
    if (row == mCurrentList.end()) return RewardInfo::Fallback();
    return *row;
}
