// Shortens large numbers for display: scores and ball values above 4096 become "12K",
// "1,000K", "1M" ... with the units "K", "M", "B", "T", "aa" ... "ad".
#pragma once

#include <string>
#include <string_view>

class StringAddUnit {
public:
    static std::string addUnit(int value);
    static std::string addUnit(long value);
    static std::string addUnit(float value);
    // Lets a double pick an overload without ambiguity.
    static std::string addUnit(double value);
    // A numeric text, read as an int first. A text that is no number is shown as it is.
    static std::string addUnit(std::string_view value);

    // The display text of `num`: its general decimal text while that is at most four
    // characters long or num is not above 4096, otherwise the leading digits, rounded on the
    // next one, with the unit of their thousands ("12345" -> "12K", "999999" -> "1,000K").
    // Any input gives some text: negatives, NaN and infinities come back as their plain
    // text, fractions above 4096 are shortened on their whole part, and numbers past the
    // last unit keep "ad" with a longer head.
    static std::string Numdispose(float num);
};
