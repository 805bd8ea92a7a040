// The prize event's records: keys in field order, every field back as it was written, and a
// damaged answer read without harm (the records it was decoded into stay as they were).
#include "economy/PrizeRecords.h"

#include "platform/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each field a value that is not its default and differs from the others, so a field that is
// dropped or swapped on the way through JSON shows up.
Prize SamplePrize() {
    Prize p;
    p.update_time = 1767225600;
    p.weekday = "星期四";
    p.start_time = 1767196800;
    p.img_path = "prizes/phone.png";
    p.title = "手机一台";
    p.pk_id = 7;
    p.price = 2999.5;
    p.winners = 1;
    p.players = 321;
    p.state = 2;
    p.create_time = 1767100000;
    p.total_units = 10;
    p.id = 42;
    p.today = "20260101";
    p.end_time = 1767283199;
    p.img_list = "a.png,b.png";
    return p;
}

mRecord SampleRecord() {
    mRecord r;
    r.prize_id = 42;
    r.update_time = 1767225600;
    r.trace_no = "T-0001";
    r.user_id = 1001;
    r.address_id = 3;
    r.collection_units = 8;
    r.state = 1;
    r.create_time = 1767100000;
    r.id = 9;
    return r;
}

// Compares the written JSON, so it covers the fields the encoder writes. The test of the keys
// below pins down which ones those are.
bool Same(const mRecord& a, const mRecord& b) {
    return zp::json::ToJsonText(a) == zp::json::ToJsonText(b);
}

// Compares whole texts, so a renamed, moved, added or missing key fails. The raw strings next to
// each other join into one; price prints as 0.0 because it is a floating-point field.
TEST(PrizeRecords, KeysComeInFieldOrder) {
    EXPECT_EQ(zp::json::ToJsonText(Prize{}),
              R"({"update_time":0,"weekday":"","start_time":0,"img_path":"","title":"","pk_id":0,"price":0.0,)"
              R"("winners":0,"players":0,"state":0,"create_time":0,"total_units":0,"id":0,"today":"","end_time":0,)"
              R"("img_list":""})");
    const std::string record = R"({"prize_id":0,"update_time":0,"trace_no":"","user_id":0,"address_id":0,)"
                               R"("collection_units":0,"state":0,"create_time":0,"id":0})";
    EXPECT_EQ(zp::json::ToJsonText(mRecord{}), record);
    EXPECT_EQ(zp::json::ToJsonText(Record{}), record) << "the prize-record list's record has the same fields";
}

TEST(PrizeRecords, EveryListComesBackAsItWasWritten) {
    PrizeModel prizes;
    // The default Prize beside the sample checks that empty texts and zeros make the trip too.
    prizes.datas = {SamplePrize(), Prize{}};
    PrizeModel prizesBack;
    ASSERT_TRUE(zp::json::FromJsonText(zp::json::ToJsonText(prizes), prizesBack));
    ASSERT_EQ(prizesBack.datas.size(), 2u);
    EXPECT_EQ(zp::json::ToJsonText(prizesBack), zp::json::ToJsonText(prizes));
    // Comparing texts alone would miss a field that both writing and reading leave out, so two
    // values are also checked directly.
    EXPECT_EQ(prizesBack.datas[0].title, "手机一台");
    EXPECT_DOUBLE_EQ(prizesBack.datas[0].price, 2999.5);

    Recordmodel records;
    records.datas = {SampleRecord()};
    Recordmodel recordsBack;
    ASSERT_TRUE(zp::json::FromJsonText(zp::json::ToJsonText(records), recordsBack));
    ASSERT_EQ(recordsBack.datas.size(), 1u);
    EXPECT_TRUE(Same(recordsBack.datas[0], SampleRecord()));

    PrizeRecordModel prizeRecords;
    prizeRecords.datas.push_back(Record{SampleRecord()});
    PrizeRecordModel prizeRecordsBack;
    ASSERT_TRUE(zp::json::FromJsonText(zp::json::ToJsonText(prizeRecords), prizeRecordsBack));
    ASSERT_EQ(prizeRecordsBack.datas.size(), 1u);
    EXPECT_EQ(prizeRecordsBack.datas[0].trace_no, "T-0001");
}

TEST(PrizeRecords, AnAnswerWithMissingOrUnknownKeysKeepsTheDefaults) {
    PrizeModel prizes;
    // Covers three kinds of gap at once: most keys are absent, "extra" is unknown, and price is
    // null. A null is accepted here, whereas a value of the wrong type is an error, as the next
    // test shows.
    ASSERT_TRUE(zp::json::FromJsonText(R"({"datas":[{"id":5,"title":"耳机","extra":true,"price":null}]})", prizes));
    ASSERT_EQ(prizes.datas.size(), 1u);
    EXPECT_EQ(prizes.datas[0].id, 5);
    EXPECT_EQ(prizes.datas[0].title, "耳机");
    EXPECT_DOUBLE_EQ(prizes.datas[0].price, 0.0) << "null keeps the default";
    EXPECT_EQ(prizes.datas[0].total_units, 0);
}

// A decode either succeeds or leaves its target alone, also when a good record comes before the
// bad one.
TEST(PrizeRecords, ADamagedRecordIsReportedAndLeavesTheListAsItWas) {
    Recordmodel records;
    // Starts with a record in the list, so clearing it or filling it partly before the failure
    // would be noticed.
    records.datas = {SampleRecord()};
    const std::string before = zp::json::ToJsonText(records);
    struct Case {
        const char* text;
        const char* path;  // where the failure is reported; empty for broken text
    };
    // Indexes in the path count from zero, so datas[1] is the second record. The value 4294967296
    // is 2 to the power of 32; cut down to a 32-bit int it would become 0 and pass unnoticed, so
    // the range has to be checked.
    const Case cases[] = {
        {R"({"datas":[{"id":1},{"collection_units":"8"}]})", "datas[1].collection_units"},
        {R"({"datas":[{"user_id":3.5}]})", "datas[0].user_id"},
        {R"({"datas":[{"prize_id":4294967296}]})", "datas[0].prize_id"},  // past int
        {R"({"datas":{"id":1}})", "datas"},
        {R"({"datas":[{"trace_no":12}]})", "datas[0].trace_no"},
        {R"({"datas":[{"id":1})", ""},  // cut off
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const zp::json::Result result = zp::json::FromJsonText(c.text, records);
        EXPECT_FALSE(result);
        // For broken text there is no path to look for. Otherwise the path merely has to occur
        // somewhere in the message, which leaves its wording free.
        if (*c.path) {
            EXPECT_NE(result.error.find(c.path), std::string::npos) << result.error;
        }
        EXPECT_EQ(zp::json::ToJsonText(records), before) << "nothing of a damaged answer is taken";
    }

    // The same rule for another model, this time with an empty list: the record that failed must
    // not be left behind in it.
    PrizeModel prizes;
    EXPECT_FALSE(zp::json::FromJsonText(R"({"datas":[{"price":"free"}]})", prizes));
    EXPECT_TRUE(prizes.datas.empty());
}

} // namespace
