#include "board/StringAddUnit.h"

#include "device/LogUtil.h"

#include "platform/json/NumberFormat.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<std::string_view, 8> kUnits = {"K", "M", "B", "T", "aa", "ab", "ac", "ad"};

// Adds one to a text of decimal digits ("999" -> "1000").
std::string IncrementDigits(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return digits;
}

// "1234567" -> "1,234,567". A four-digit head gets one comma, as "1,000K" shows.
std::string GroupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace

std::string StringAddUnit::addUnit(int value) { return Numdispose(static_cast<float>(value)); }

std::string StringAddUnit::addUnit(long value) { return Numdispose(static_cast<float>(value)); }

std::string StringAddUnit::addUnit(float value) { return Numdispose(value); }

std::string StringAddUnit::addUnit(double value) { return Numdispose(static_cast<float>(value)); }

std::string StringAddUnit::addUnit(std::string_view value) {
    if (const auto asInt = zp::ParseInt(value)) return addUnit(*asInt);
    // Too large for an int, or written with a point: still a number worth shortening.
    if (const auto asDouble = zp::ParseDouble(value)) return addUnit(*asDouble);
    LogUtil::Error("StringAddUnit", "不是数字: " + std::string(value));
    return std::string(value);
}

std::string StringAddUnit::Numdispose(float num) {
    const std::string s = zp::FormatShortest(num);
    // NaN fails the comparison and comes back as "NaN"; so do negatives and small values.
    if (s.size() <= 4 || !(num > 4096.0f)) return s;
    if (!std::isfinite(num)) return s;

    // The whole part's digits: the same text as `s` for the integers of play, and a plain
    // digit string (no point, no exponent) for fractions and numbers of 10,000,000 and up.
    const std::string digits = zp::FormatFixed(static_cast<double>(num), 0);
    if (digits.size() <= 4) return digits;

    const std::size_t length = digits.size();
    std::size_t k = (length - 4) / 3;
    std::size_t r = (length - 4) % 3;
    if (k >= kUnits.size()) {
        // Past "ad": the extra thousands stay in the head.
        r += (k - (kUnits.size() - 1)) * 3;
        k = kUnits.size() - 1;
    }
    std::string head = digits.substr(0, r + 1);
    if (digits[r + 1] >= '5') head = IncrementDigits(head);
    return GroupThousands(head) + std::string(kUnits[k]);
}
