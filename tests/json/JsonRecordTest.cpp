/*
 * Turns plain structs into compact JSON text and back, and pins down the exact bytes, values and
 * errors on the way. Each struct's Fields template hands its keys and members to a visitor, so one
 * list drives both reading and writing. The tests decode with FromJsonText, FromJson or
 * ParseJsonText, look at the target or at the error in Result, and write back with ToJsonText or
 * WriteJsonText. Between them they fix key order, number spelling, the treatment of null and
 * missing keys, and the rule that a failed decode leaves its target alone.
 */
#include "platform/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>

namespace zp::json {
namespace {

// The save file's records.
struct SphereInfo {
    int id = 0;
    // The codec enforces no length here: an element read without "pos" keeps the empty vector and
    // is written as [].
    std::vector<double> pos;
    double num = 0;
    template <class V>
    void Fields(V& v) {
        // The order of these calls is the order of keys in the output, so swapping two of them
        // changes the saved text.
        v("id", id);
        v("pos", pos);
        v("num", num);
    }
};

struct PlayerInfo {
    // Starts at 1, not 0, so a new record is written with "level":1.
    int level = 1;
    int exp = 0;
    int maxScore = 0;
    int levelScore = 0;
    int score = 0;
    int maxLevel = 0;
    std::vector<SphereInfo> listSphereInfo;
    template <class V>
    void Fields(V& v) {
        // These strings are the keys of the saved text. After a rename the old key would count as
        // unknown and be ignored, so the member would silently keep its default.
        v("level", level);
        v("exp", exp);
        v("maxScore", maxScore);
        v("levelScore", levelScore);
        v("score", score);
        v("maxLevel", maxLevel);
        v("listSphereInfo", listSphereInfo);
    }
};

// Both defaults differ from what a bare string or int starts with, so a test can tell a kept
// default from a member that was merely cleared.
struct Inner {
    std::string name = "inner";
    int count = 2;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("count", count);
    }
};

// One field of every supported kind, with non-zero defaults so kept defaults are visible.
struct Sample {
    int i = 7;
    std::int64_t big = -1;
    bool flag = false;
    float f = 1.5f;
    double d = 2.5;
    std::string s = "x";
    std::vector<int> list{1};
    // Written as null while empty. A null read back leaves the member as it is.
    std::optional<int> opt;
    std::optional<std::vector<Inner>> maybeList;
    Inner inner;
    std::vector<Inner> items;
    // Holds any JSON value as it stands, with the order of its keys and the difference between 2
    // and 2.0 kept.
    Json extra;
    template <class V>
    void Fields(V& v) {
        v("i", i);
        v("big", big);
        v("flag", flag);
        v("f", f);
        v("d", d);
        v("s", s);
        v("list", list);
        v("opt", opt);
        v("maybeList", maybeList);
        v("inner", inner);
        v("items", items);
        v("extra", extra);
    }
};

// A single float field, so the whole output is little more than that number's spelling.
struct Money {
    float money = 0;
    template <class V>
    void Fields(V& v) {
        v("money", money);
    }
};

struct Text {
    std::string value;
    template <class V>
    void Fields(V& v) {
        v("value", value);
    }
};

// Makes no visitor call at all, yet must still be written as a complete object, {}.
struct Empty {
    template <class V>
    void Fields(V&) {}
};
struct Flags {
    // std::vector<bool> packs its elements into bits and returns proxies instead of bool
    // references, so code that binds a reference to each element works for other vectors but not
    // for this one.
    std::vector<bool> flags;
    std::int64_t id = 0;
    template <class V>
    void Fields(V& v) {
        v("flags", flags);
        v("id", id);
    }
};

// Spelled just as the writer spells it: no spaces, keys in Fields order, ints bare and whole
// doubles with ".0". The round trip compares against this very text, so a change in any of these
// shows up.
constexpr const char* kSavedBoard =
    R"({"level":1,"exp":0,"maxScore":120,"levelScore":0,"score":57,"maxLevel":64,"listSphereInfo":[)"
    R"({"id":-3,"pos":[12.5,-430.0],"num":8.0},{"id":7,"pos":[-96.25,-512.0],"num":64.0}]})";

TEST(JsonRecord, SaveFileLineRoundTripsExactly) {
    PlayerInfo info;
    // The saved level equals the default of 1. Starting from 99 proves that the value is really
    // read and not just left in place.
    info.level = 99;
    ASSERT_TRUE(FromJsonText(kSavedBoard, info));
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.maxScore, 120);
    EXPECT_EQ(info.score, 57);
    EXPECT_EQ(info.maxLevel, 64);
    ASSERT_EQ(info.listSphereInfo.size(), 2u);
    EXPECT_EQ(info.listSphereInfo[0].id, -3);
    // Halves and quarters such as 12.5 and -96.25 are exact in binary, so comparing doubles with
    // == is sound here.
    EXPECT_EQ(info.listSphereInfo[0].pos, (std::vector<double>{12.5, -430.0}));
    EXPECT_EQ(info.listSphereInfo[0].num, 8.0);
    EXPECT_EQ(info.listSphereInfo[1].id, 7);
    EXPECT_EQ(info.listSphereInfo[1].pos, (std::vector<double>{-96.25, -512.0}));
    EXPECT_EQ(info.listSphereInfo[1].num, 64.0);
    // Compares bytes, not meaning: 8 in place of 8.0 would be the same number but would fail.
    EXPECT_EQ(ToJsonText(info), kSavedBoard);
}

TEST(JsonRecord, NewRecordAndEmptyList) {
    EXPECT_EQ(ToJsonText(PlayerInfo{}),
              R"({"level":1,"exp":0,"maxScore":0,"levelScore":0,"score":0,"maxLevel":0,"listSphereInfo":[]})");
}

TEST(JsonRecord, DoublesAreWrittenWithFifteenDigits) {
    SphereInfo ball;
    // The sum is stored as 0.30000000000000004. Cut to fifteen significant digits it becomes 0.3,
    // and one third ends after fifteen threes.
    ball.pos = {0.1 + 0.2, 1.0 / 3.0};
    ball.num = 1e20;
    EXPECT_EQ(ToJsonText(ball), R"({"id":0,"pos":[0.3,0.333333333333333],"num":1E+20})");
    SphereInfo back;
    ASSERT_TRUE(FromJsonText(ToJsonText(ball), back));
    // What comes back is 0.3, not the original sum: the save format gives up the last binary
    // digits on purpose of the fifteen-digit limit, while 1e20 survives unchanged.
    EXPECT_EQ(back.pos[0], 0.3);
    EXPECT_EQ(back.num, 1e20);
}

TEST(JsonRecord, ToJsonKeepsDeclarationOrder) {
    const Json json = ToJson(PlayerInfo{});
    std::vector<std::string> keys;
    // Walks the tree itself instead of its text. An object that sorted its keys would start with
    // "exp" here, not "level".
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"level", "exp", "maxScore", "levelScore", "score", "maxLevel",
                                              "listSphereInfo"}));
    EXPECT_TRUE(json["listSphereInfo"].is_array());
}

TEST(JsonRecord, EveryFieldIsWritten) {
    Sample sample;
    // Widened to double, 0.3f would show as 0.300000011920929 even at fifteen digits, so the plain
    // 0.3 below proves that float fields use their own digits.
    sample.f = 0.3f;
    // "b" stands before "a", and 2.0 beside 1, to show that neither sorting nor number conversion
    // touches a passthrough value.
    sample.extra = Json::parse(R"({"b":[1,2.0,"x"],"a":null})");
    EXPECT_EQ(ToJsonText(sample), R"({"i":7,"big":-1,"flag":false,"f":0.3,"d":2.5,"s":"x","list":[1],"opt":null,)"
                                  R"("maybeList":null,"inner":{"name":"inner","count":2},"items":[],)"
                                  R"("extra":{"b":[1,2.0,"x"],"a":null}})");
}

TEST(JsonRecord, FloatFieldsUseTheFloatsShortestDigits) {
    // Whole values gain ".0" (100.0f gives 100.0) unless the text already has an exponent (1E+07).
    // FLT_MAX needs eight digits to read back as itself.
    const std::pair<float, const char*> cases[] = {
        {0.3f, R"({"money":0.3})"},       {100.0f, R"({"money":100.0})"},     {12.35f, R"({"money":12.35})"},
        {0.0f, R"({"money":0.0})"},       {1e7f, R"({"money":1E+07})"},       {-86.65f, R"({"money":-86.65})"},
        {FLT_MAX, R"({"money":3.4028235E+38})"},
        {std::numeric_limits<float>::infinity(), R"({"money":null})"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ToJsonText(Money{value}), text);
        // Infinity was written as null, and null keeps the target's current value, so there is
        // nothing to compare after reading it back.
        if (!std::isfinite(value)) continue;
        // No row expects -1, so a field that was never read is noticed. A default Money would hide
        // that in the 0.0 row.
        Money back{-1};
        ASSERT_TRUE(FromJsonText(text, back)) << text;
        EXPECT_EQ(back.money, value) << text;
    }
    // Here the library prints the number, not the codec's writer, so ToJson must already have
    // stored the double 0.3 and not the widened float.
    EXPECT_EQ(ToJson(Money{0.3f}).dump(), R"({"money":0.3})");
}

TEST(JsonRecord, NonFiniteDoublesBecomeNull) {
    SphereInfo ball;
    // JSON has no spelling for NaN or infinity. Inside a list the null also holds the element's
    // place, so later elements do not shift.
    ball.num = std::numeric_limits<double>::quiet_NaN();
    ball.pos = {-std::numeric_limits<double>::infinity()};
    EXPECT_EQ(ToJsonText(ball), R"({"id":0,"pos":[null],"num":null})");
}

// One row of the decode table. The error is only a fragment to search for in the message, which
// lets a row leave out details such as the way a large number is printed.
struct DecodeCase {
    const char* text;
    const char* error; // nullptr: decoding succeeds
    // Runs only after a successful decode, and may be left empty. It receives a Sample that
    // started from its defaults.
    std::function<void(const Sample&)> check;
};

TEST(JsonRecord, DecodeTolerance) {
    // Several rows sit on a limit. 2147483648 is one past the largest int and fails, while
    // -2147483648 just fits. 9007199254740993 is 2^53 + 1, which a detour through double would
    // turn into ...992. Whole values such as 3.0 are still refused for an int, keys are
    // case-sensitive ("I" does not set i), and a UTF-8 byte order mark is skipped before the text
    // but kept inside a string.
    const DecodeCase cases[] = {
        {R"({"i":3})", nullptr, [](const Sample& s) { EXPECT_EQ(s.i, 3); }},
        {R"({"i":-2147483648})", nullptr, [](const Sample& s) { EXPECT_EQ(s.i, INT32_MIN); }},
        {R"({"i":3.0})", "i: expected an integer, found floating number", {}},
        {R"({"i":"3"})", "i: expected an integer, found string", {}},
        {R"({"i":true})", "i: expected an integer, found boolean", {}},
        {R"({"i":2147483648})", "i: value 2147483648 is out of range", {}},
        {R"({"i":-2147483649})", "i: value -2147483649 is out of range", {}},
        {R"({"big":9007199254740993})", nullptr, [](const Sample& s) { EXPECT_EQ(s.big, 9007199254740993LL); }},
        {R"({"big":18446744073709551615})", "big: value 18446744073709551615 is out of range", {}},
        {R"({"d":3})", nullptr, [](const Sample& s) { EXPECT_EQ(s.d, 3.0); }},
        {R"({"d":-1.25e-3})", nullptr, [](const Sample& s) { EXPECT_EQ(s.d, -0.00125); }},
        {R"({"d":"2"})", "d: expected a number, found string", {}},
        {R"({"f":3})", nullptr, [](const Sample& s) { EXPECT_EQ(s.f, 3.0f); }},
        {R"({"f":0.1})", nullptr, [](const Sample& s) { EXPECT_EQ(s.f, 0.1f); }},
        {R"({"f":1e39})", "f: value", {}},
        {R"({"flag":true})", nullptr, [](const Sample& s) { EXPECT_TRUE(s.flag); }},
        {R"({"flag":1})", "flag: expected a boolean, found integer", {}},
        {R"({"s":"y"})", nullptr, [](const Sample& s) { EXPECT_EQ(s.s, "y"); }},
        {R"({"s":5})", "s: expected a string, found integer", {}},
        // null and missing keys keep defaults; unknown keys are ignored
        {R"({"i":null,"s":null,"inner":null,"list":null})", nullptr,
         [](const Sample& s) {
             EXPECT_EQ(s.i, 7);
             EXPECT_EQ(s.s, "x");
             EXPECT_EQ(s.inner.name, "inner");
             EXPECT_EQ(s.list, std::vector<int>{1});
         }},
        {R"({"unknown":[1,{"deep":true}],"I":5})", nullptr, [](const Sample& s) { EXPECT_EQ(s.i, 7); }},
        {"{}", nullptr, [](const Sample& s) { EXPECT_EQ(s.f, 1.5f); }},
        // arrays replace the whole vector; null elements take the element default
        {R"({"list":[4,null,6]})", nullptr, [](const Sample& s) { EXPECT_EQ(s.list, (std::vector<int>{4, 0, 6})); }},
        {R"({"list":[]})", nullptr, [](const Sample& s) { EXPECT_TRUE(s.list.empty()); }},
        {R"({"list":{}})", "list: expected an array, found object", {}},
        {R"({"list":[1,"2"]})", "list[1]: expected an integer, found string", {}},
        // nested records keep their own defaults
        {R"({"inner":{"count":9}})", nullptr,
         [](const Sample& s) {
             // Reading an object merges into the record already there: count changes and name
             // survives.
             EXPECT_EQ(s.inner.count, 9);
             EXPECT_EQ(s.inner.name, "inner");
         }},
        {R"({"inner":[]})", "inner: expected an object, found array", {}},
        {R"({"items":[{},{"name":"b"}]})", nullptr,
         [](const Sample& s) {
             // ASSERT leaves only this lambda, not the whole test, but that is enough to keep the
             // indexing below in range.
             ASSERT_EQ(s.items.size(), 2u);
             EXPECT_EQ(s.items[0].name, "inner");
             EXPECT_EQ(s.items[1].name, "b");
             EXPECT_EQ(s.items[1].count, 2);
         }},
        {R"({"items":[{"count":1},{"count":"bad"}]})", "items[1].count: expected an integer, found string", {}},
        // optionals tell an absent list from an empty one
        {"{}", nullptr,
         [](const Sample& s) {
             EXPECT_FALSE(s.opt);
             EXPECT_FALSE(s.maybeList);
         }},
        {R"({"opt":5,"maybeList":[]})", nullptr,
         [](const Sample& s) {
             EXPECT_EQ(s.opt, 5);
             // Dereferencing an empty optional is undefined, so the test for a value has to come
             // before the look inside.
             ASSERT_TRUE(s.maybeList);
             EXPECT_TRUE(s.maybeList->empty());
         }},
        {R"({"opt":"5"})", "opt: expected an integer, found string", {}},
        // passthrough keeps any value, order included
        {R"({"extra":{"z":1,"a":[true,null]}})", nullptr,
         [](const Sample& s) { EXPECT_EQ(WriteJsonText(s.extra), R"({"z":1,"a":[true,null]})"); }},
        // the top level must be an object
        {"[]", "expected an object, found array", {}},
        {"null", "expected an object, found null", {}},
        {R"("text")", "expected an object, found string", {}},
        // broken text
        {"", "parse error", {}},
        {R"({"i":)", "parse error", {}},
        {R"({"i":1} trailing)", "parse error", {}},
        {R"({"i":1,})", "parse error", {}},
        {"{\"s\":\"\xEF\xBB\xBF\"} ", nullptr, [](const Sample& s) { EXPECT_EQ(s.s, "\xEF\xBB\xBF"); }},
        {"\xEF\xBB\xBF{\"i\":4}", nullptr, [](const Sample& s) { EXPECT_EQ(s.i, 4); }},
    };
    for (const auto& c : cases) {
        // Adds the input text to each failure, including those raised inside a check lambda, which
        // does not know its row.
        SCOPED_TRACE(c.text);
        // A fresh Sample for each row; otherwise values decoded by one row would pass for defaults
        // in the next.
        Sample sample;
        const Result result = FromJsonText(c.text, sample);
        if (c.error == nullptr) {
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_TRUE(result.error.empty());
            if (c.check) c.check(sample);
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        }
    }
}

TEST(JsonRecord, FailedDecodeLeavesTheTargetUntouched) {
    Sample sample;
    // 11 is neither the default 7 nor the incoming 5, so the check can tell an untouched target
    // from a reset or half-written one.
    sample.i = 11;
    sample.items = {Inner{"kept", 1}};
    // "i" and the first item decode before the second item fails.
    const Result result = FromJsonText(R"({"i":5,"items":[{"name":"new"},{"count":[]}]})", sample);
    ASSERT_FALSE(result.ok);
    // Holds only if results are kept back until the whole text has decoded. Writing straight into
    // the target would leave 5 here.
    EXPECT_EQ(sample.i, 11);
    ASSERT_EQ(sample.items.size(), 1u);
    EXPECT_EQ(sample.items[0].name, "kept");
}

TEST(JsonRecord, NullKeepsTheCurrentValueNotTheTypeDefault) {
    Sample sample;
    sample.opt = 4;
    ASSERT_TRUE(FromJsonText(R"({"opt":null})", sample));
    // Null means "leave alone", not "clear". An empty optional is written as null, so reading that
    // text into a record that holds 4 does not empty it.
    EXPECT_EQ(sample.opt, 4);
}

TEST(JsonRecord, DecodesFromParsedJsonToo) {
    SphereInfo ball;
    // Pairs that start with a string make the JSON library build an object. The integer 16 is
    // accepted for the double field.
    ASSERT_TRUE(FromJson(Json{{"id", 3}, {"num", 16}}, ball));
    EXPECT_EQ(ball.id, 3);
    EXPECT_EQ(ball.num, 16.0);
    std::vector<SphereInfo> balls;
    // The demand for a top-level object belongs to records; a vector target takes an array.
    ASSERT_TRUE(FromJsonText(R"([{"id":1},{"id":2}])", balls));
    ASSERT_EQ(balls.size(), 2u);
    EXPECT_EQ(balls[1].id, 2);
    EXPECT_EQ(ToJsonText(balls), R"([{"id":1,"pos":[],"num":0.0},{"id":2,"pos":[],"num":0.0}])");
}

TEST(JsonRecord, StringsAreEscapedAndNeverThrow) {
    EXPECT_EQ(ToJsonText(Text{"say \"hi\"\\\n\t\x01"}), R"({"value":"say \"hi\"\\\n\t\u0001"})");
    EXPECT_EQ(ToJsonText(Text{"红包 0.3元"}), R"({"value":"红包 0.3元"})");
    // Bad UTF-8 (a name from outside) must not throw while writing.
    EXPECT_EQ(ToJsonText(Text{"a\xFF" "b"}), "{\"value\":\"a\xEF\xBF\xBD" "b\"}");
    Text back;
    ASSERT_TRUE(FromJsonText(ToJsonText(Text{"say \"hi\"\\\n\t\x01 红包"}), back));
    EXPECT_EQ(back.value, "say \"hi\"\\\n\t\x01 红包");
}

// Plain text takes a short way; every byte must still come out as the JSON library writes it.
TEST(JsonText, EveryByteIsWrittenAsTheLibraryWritesIt) {
    // The reference writer: compact, with non-ASCII text left unescaped and invalid UTF-8 replaced
    // by U+FFFD. Without the replace handler, dump would throw on the lone bytes from 0x80 up.
    auto library = [](const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); };
    for (int b = 0; b < 256; ++b) {
        // Plain letters on both sides check that the text before and after a special byte is
        // neither lost nor doubled. The count-and-character constructor keeps byte 0 as a real
        // character.
        const std::string text = "ab" + std::string(1, static_cast<char>(b)) + "cd";
        std::string out;
        detail::AppendString(out, text);
        EXPECT_EQ(out, library(text)) << "byte " << b;
    }
    for (const std::string text : {"", "m_Sphere(Clone)", "x\x7F", "\x7Fy", "红", "a\"", "Sprites/Ball/2048"}) {
        // Starting from "[" shows that AppendString adds to the buffer instead of replacing it.
        std::string out = "[";
        detail::AppendString(out, text);
        EXPECT_EQ(out, "[" + library(text)) << text;
    }
}

TEST(JsonRecord, EmptyRecordAndBoolLists) {
    EXPECT_EQ(ToJsonText(Empty{}), "{}");
    Flags flags;
    // The id is the largest 64-bit integer. A double cannot hold it and would round it up to
    // ...808.
    ASSERT_TRUE(FromJsonText(R"({"flags":[true,false,true],"id":9223372036854775807})", flags));
    EXPECT_EQ(flags.flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ToJsonText(flags), R"({"flags":[true,false,true],"id":9223372036854775807})");
}

TEST(JsonRecord, DeepNestingIsRejectedWithoutCrashing) {
    Sample sample;
    // Nesting this deep could exhaust the stack of a recursive parser, so it has to end in an
    // ordinary error.
    const std::string deep = R"({"extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const Result result = FromJsonText(deep, sample);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("nested"), std::string::npos);

    // Brackets inside strings do not count, and ordinary depth is fine.
    const std::string fine = R"({"s":")" + std::string(1000, '[') + R"(","extra":)" + std::string(100, '[') +
                             std::string(100, ']') + "}";
    // Counting the 1000 brackets inside the string would make this text look far deeper than the
    // 101 levels it really has.
    ASSERT_TRUE(FromJsonText(fine, sample));
    EXPECT_EQ(sample.s.size(), 1000u);
}

TEST(JsonText, ParseErrorsDoNotQuoteTheInput) {
    Json json;
    // The input stops inside a string. The library's own parse messages quote the last token read,
    // which here would be the value itself.
    const Result result = ParseJsonText(R"({"thirdparty_token":"s3cr3t-value)", json);
    ASSERT_FALSE(result.ok);
    EXPECT_NE(result.error.find("parse error"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("s3cr3t"), std::string::npos) << result.error;
    // An unquoted word fails as a bad literal, not as an unfinished string, so it tests a second
    // kind of message.
    const Result literal = ParseJsonText(R"({"key":s3cr3t})", json);
    ASSERT_FALSE(literal.ok);
    EXPECT_EQ(literal.error.find("s3cr3t"), std::string::npos) << literal.error;
}

TEST(JsonText, WriterUsesSaveNumbers) {
    // Integers stay bare while 8.0 keeps its fraction, and 0.30000000000000004 shrinks to 0.3 at
    // fifteen digits, just as in a record's double field.
    Json value = Json::parse(R"({"a":8.0,"b":1,"c":-2,"d":[0.30000000000000004,1e300],"e":"t","f":false})");
    EXPECT_EQ(WriteJsonText(value), R"({"a":8.0,"b":1,"c":-2,"d":[0.3,1E+300],"e":"t","f":false})");
    Json parsed;
    EXPECT_TRUE(ParseJsonText(" [1, 2] ", parsed));
    EXPECT_EQ(WriteJsonText(parsed), "[1,2]");
    // 5 is neither null nor part of the input, so it shows that a failed parse does not assign to
    // the output.
    Json untouched = 5;
    EXPECT_FALSE(ParseJsonText("[1,", untouched));
    EXPECT_EQ(untouched, 5);
}

} // namespace
} // namespace zp::json
