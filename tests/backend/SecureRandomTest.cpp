/*
 * Draws random texts and byte blocks and checks that they keep to the alphabet asked for, cover
 * it, refuse an alphabet that cannot be used and do not repeat.
 */
#include "platform/store/SecureRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

namespace {

using zp::SecureRandom;

TEST(SecureRandomTest, TextsUseOnlyTheAlphabetAndCoverIt) {
    for (std::string_view alphabet : {SecureRandom::kLowerHex, SecureRandom::kDigits, SecureRandom::kAlphanumeric,
                                      std::string_view("x")}) {
        SCOPED_TRACE(alphabet);
        const std::optional<std::string> text = SecureRandom::Text(4000, alphabet);
        ASSERT_TRUE(text.has_value());
        ASSERT_EQ(text->size(), 4000u);
        std::map<char, int> counts;
        for (char c : *text) {
            ASSERT_NE(alphabet.find(c), std::string_view::npos) << c;
            ++counts[c];
        }
        // Every character shows up, none far more often than its share (4000/62 ~ 65 at least).
        EXPECT_EQ(counts.size(), alphabet.size());
        // The bound is three times the even share plus 10 for small counts: 62 characters give
        // 12000 / 62 + 10 = 203, the one-character alphabet 12010 against its 4000.
        for (const auto& [c, n] : counts) EXPECT_LT(n, 3 * 4000 / static_cast<int>(alphabet.size()) + 10) << c;
    }
    EXPECT_EQ(SecureRandom::Text(0, SecureRandom::kDigits), "");
}

TEST(SecureRandomTest, UnusableAlphabetGivesNothing) {
    EXPECT_FALSE(SecureRandom::Text(8, "").has_value());
    // 257 characters is one more than a single byte can index.
    EXPECT_FALSE(SecureRandom::Text(8, std::string(257, 'a')).has_value());
}

TEST(SecureRandomTest, DrawsDoNotRepeat) {
    std::set<std::string> seen;
    // 16 hex digits are 64 bits, so a repeat within 100 draws means a broken source, not bad luck.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(seen.insert(SecureRandom::Text(16, SecureRandom::kLowerHex).value()).second);
    std::array<std::byte, 32> a{}, b{};
    ASSERT_TRUE(SecureRandom::Fill(a));
    ASSERT_TRUE(SecureRandom::Fill(b));
    EXPECT_NE(a, b);
}

} // namespace
