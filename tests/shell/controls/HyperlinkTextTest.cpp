// HyperlinkText: link markup becomes blue labels, taps on a label raise its href, and the
// label answers "用户协议" by opening the privacy-policy page.
#include "ControlsFixture.h"

#include "backend/Constant.h"
#include "shell/controls/HyperlinkText.h"

using namespace zp;
using namespace controls_test;

namespace {

// Drives a real label through parsing, drawing and tapping. Setting the text leads to an output
// text, in which links are color tags, and to one record per link holding its href, vertex range
// and hit boxes. A tap is tested against those boxes and invokes the href event, which both the
// fixture's listener and the label's own handler receive. The fixture collects the names in
// raised, and the opener's recorded calls show what the label did. Tap positions come from the
// laid-out character quads, so they follow the layout instead of being fixed numbers.
constexpr const char* kConsent = "请阅读<a href=用户协议>《用户协议》</a>和<a href=隐私政策>《隐私政策》</a>";
constexpr const char* kPrivacyUrl = "https://zephyra.example/privacy";

struct HyperlinkTextTest : ControlsTest {
    HyperlinkText* label = nullptr;
    std::vector<std::string> raised;

    // The address is global state, so TearDown clears it again to keep it from reaching other
    // tests.
    void SetUp() override {
        ControlsTest::SetUp();
        Constant::YsxyUrl = kPrivacyUrl;
        label = Make(kConsent, {800, 200});
    }
    void TearDown() override {
        Constant::YsxyUrl.clear();
        ControlsTest::TearDown();
    }
    // At 40 units per character, the 800 wide label of SetUp holds 20 characters a line. The
    // consent text shows 16, so it stays on one line. Every label made here reports into the same
    // raised list.
    HyperlinkText* Make(const std::string& text, Vec2 size) {
        Node* n = rt->CreateNode("Txt_Consent", canvas);
        n->SetSizeDelta(size);
        n->SetAnchoredPosition({-100, 200});
        auto* t = n->AddComponent<HyperlinkText>();
        t->fontSize = 40;  // no font services: CJK characters are 40 wide
        t->text = text;
        t->onHrefClick().AddListener([this](std::string name) { raised.push_back(name); });
        return t;
    }
    // Canvas point at the centre of the displayed character `index` (markup excluded).
    Vec2 CharCentre(HyperlinkText* t, int index) {
        const auto& quads = t->CharacterQuads();
        const Text::CharQuad& q = quads.at(static_cast<std::size_t>(index));
        const Vec2 local = (q.corners[0] + q.corners[2]) * 0.5f;
        return t->GetNode()->TransformPoint(Vec3(local, 0)).XY();
    }
    std::string Displayed(HyperlinkText* t) {
        std::u32string out;
        for (const Text::CharQuad& q : t->CharacterQuads()) out += q.code;
        return Utf8Encode(out);
    }
};

TEST_F(HyperlinkTextTest, MarkupBecomesOutputTextAndLinkRecords) {
    struct Case {
        const char* what;
        const char* markup;
        const char* output;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"no links", "普通文字 plain", "普通文字 plain", {}},
        {"two links", kConsent, "请阅读<color=blue>《用户协议》</color>和<color=blue>《隐私政策》</color>", {"用户协议", "隐私政策"}},
        {"the label ends at the first </a>", "<a href=x>one</a> and </a>", "<color=blue>one</color> and </a>", {"x"}},
        {"an href with white space is no link", "<a href=a b>x</a>", "<a href=a b>x</a>", {}},
        {"nor one with a wide space", "<a href=a\u3000b>x</a>", "<a href=a\u3000b>x</a>", {}},
        {"an empty href is no link", "<a href=>x</a>", "<a href=>x</a>", {}},
        {"a label does not cross a newline", "<a href=x>a\nb</a>", "<a href=x>a\nb</a>", {}},
        {"an unclosed link stays text", "<a href=x>one", "<a href=x>one", {}},
        {"a failed start is retried further on", "<a href=<a href=y>z</a>", "<a href=<color=blue>z</color>", {"y"}},
        {"quotes belong to the href", "<a href=\"u\">q</a>", "<color=blue>q</color>", {"\"u\""}},
        {"an empty label", "<a href=x></a>!", "<color=blue></color>!", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call replaces the output text and the link records. The cases without links that
        // follow ones with links would fail if old records were kept.
        EXPECT_EQ(label->GetOutputText(c.markup), c.output);
        EXPECT_EQ(label->m_OutputText, c.output);
        std::vector<std::string> names;
        for (const auto& info : label->m_HrefInfos) names.push_back(info.name);
        EXPECT_EQ(names, c.names);
    }

    // Vertex indices: 4 per character of the output text, markup included.
    label->GetOutputText(kConsent);
    ASSERT_EQ(label->m_HrefInfos.size(), 2u);
    // "请阅读<color=blue>" is 15 characters; the label 6.
    EXPECT_EQ(label->m_HrefInfos[0].startIndex, 60);
    // The label ends after 15 + 6 = 21 characters. The end index is inclusive, so it is the last
    // vertex of character 20: 83.
    EXPECT_EQ(label->m_HrefInfos[0].endIndex, 4 * 21 - 1);
    // Then "</color>和<color=blue>": 21 characters on.
    EXPECT_EQ(label->m_HrefInfos[1].startIndex, 4 * 42);
    // The closing tag has 8 characters, 和 is 1 and the opening tag 12, so the second label starts
    // at 21 + 21 = 42 and ends before 48. That gives vertices 168 to 191.
    EXPECT_EQ(label->m_HrefInfos[1].endIndex, 4 * 48 - 1);
    // An empty label ends before it starts.
    label->GetOutputText("<a href=x></a>");
    // The opening color tag alone is 12 characters, and 12 * 4 = 48.
    EXPECT_EQ(label->m_HrefInfos[0].startIndex, 48);
    EXPECT_EQ(label->m_HrefInfos[0].endIndex, 47);
}

TEST_F(HyperlinkTextTest, LinksShowInBlueWithoutTheMarkupWhileTheTextKeepsIt) {
    EXPECT_EQ(Displayed(label), "请阅读《用户协议》和《隐私政策》");
    EXPECT_EQ(label->text, kConsent);
    EXPECT_EQ(label->GetHyperlinkInfo(), "请阅读<color=blue>《用户协议》</color>和<color=blue>《隐私政策》</color>");
    const Color blue{0, 0, 1, 1};
    const auto& quads = label->CharacterQuads();
    // Three plain characters, a label of 6, one between and another 6 make 16. The color tags get
    // no quads here, although they do count in the vertex indices of the link records.
    ASSERT_EQ(quads.size(), 16u);
    for (std::size_t i = 0; i < quads.size(); ++i) {
        // Links cover 3 to 8 and 10 to 15. Index 9 is 和, which must keep the label's normal
        // colour.
        const bool link = (i >= 3 && i < 9) || i >= 10;
        EXPECT_EQ(quads[i].hasColor, link) << i;
        if (link) {
            EXPECT_EQ(quads[i].color, blue) << i;
        }
    }
}

TEST_F(HyperlinkTextTest, TappingTheUserAgreementOpensThePrivacyPage) {
    LogCapture capture;
    Tap(CharCentre(label, 5));  // inside 《用户协议》
    EXPECT_EQ(raised, std::vector<std::string>{"用户协议"});
    EXPECT_TRUE(capture.Contains("超链接信息：用户协议"));
    const auto calls = OperatingSystem::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "OpenUrl");
    // The address comes from the constant set in SetUp. The href is only a name that the label
    // recognises.
    EXPECT_EQ(calls[0].url, kPrivacyUrl);
    // Accepted and launched are recorded separately: the address passed the check, but the fixture
    // has turned launching off.
    EXPECT_TRUE(calls[0].accepted);
    EXPECT_FALSE(calls[0].launched) << "tests never launch a browser";
}

TEST_F(HyperlinkTextTest, OtherLinksOnlyLogAndPlainTextDoesNothing) {
    LogCapture capture;
    Frame(30);
    Tap(CharCentre(label, 12));  // inside 《隐私政策》
    EXPECT_EQ(raised, std::vector<std::string>{"隐私政策"});
    EXPECT_TRUE(capture.Contains("超链接信息：隐私政策"));
    Frame(30);
    Tap(CharCentre(label, 1));  // "阅": no link
    Frame(30);
    Tap(CharCentre(label, 9));  // "和", between the links
    // Still the single entry from the first tap, so neither plain character raised anything.
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_TRUE(OperatingSystem::Calls().empty());
}

TEST_F(HyperlinkTextTest, ALinkThatWrapsHasABoxOnEachLine) {
    // The new label is put in the same place as the one from SetUp, which would otherwise lie
    // under the taps too. The label field must not be used after this.
    rt->Destroy(label->GetNode());
    // Five 40-unit characters per line: 一二三四五 / 六七.
    HyperlinkText* wrapped = Make("一二三<a href=x>四五六七</a>", {200, 200});
    ASSERT_EQ(wrapped->LineCount(), 2);
    ASSERT_EQ(wrapped->m_HrefInfos.size(), 1u);
    const auto& boxes = wrapped->m_HrefInfos[0].boxes;
    ASSERT_EQ(boxes.size(), 2u);
    const Vec2 min = wrapped->GetNode()->RectMin();
    // Three characters of 40 come before the link on the first line, so its box starts 120 from
    // the left edge. It holds 四五, 80 wide, and 六七 fill the second box from the edge on.
    EXPECT_NEAR(boxes[0].min.x, min.x + 120, 1e-3);
    EXPECT_NEAR(boxes[0].size.x, 80, 1e-3);
    EXPECT_NEAR(boxes[1].min.x, min.x, 1e-3);
    EXPECT_NEAR(boxes[1].size.x, 80, 1e-3);
    // Canvas y grows upwards, so the top of the second box may at most touch the bottom of the
    // first.
    EXPECT_LT(boxes[1].min.y + boxes[1].size.y, boxes[0].min.y + 1e-3) << "the second box lies below";

    Tap(CharCentre(wrapped, 6));  // 七, on the second line
    Frame(30);
    Tap(CharCentre(wrapped, 2));  // 三, before the link
    Frame(30);
    Tap(CharCentre(wrapped, 3));  // 四
    // Both boxes belong to one link and raise the same name. The tap on 三 adds nothing.
    EXPECT_EQ(raised, (std::vector<std::string>{"x", "x"}));
}

TEST_F(HyperlinkTextTest, NewTextBringsNewLinks) {
    Tap(CharCentre(label, 4));
    label->text = "<a href=用户协议>协议</a>";
    Frame(30);
    Tap(CharCentre(label, 0));
    // The first of the old links is gone; its place holds plain text now.
    label->text = "前言<a href=b>B</a>";
    Frame(30);
    // This is 前, at the place where the old link began. Had the old boxes survived the change of
    // text, the tap would raise a third 用户协议.
    Tap(CharCentre(label, 0));
    Frame(30);
    Tap(CharCentre(label, 2));
    EXPECT_EQ(raised, (std::vector<std::string>{"用户协议", "用户协议", "b"}));
    // Only the two taps on 用户协议 reach the opener; "b" is raised but opens nothing.
    EXPECT_EQ(OperatingSystem::Calls().size(), 2u);
}

TEST_F(HyperlinkTextTest, ItAnswersItsOwnLinksOnlyWhileEnabled) {
    LogCapture capture;
    label->SetEnabled(false);
    // Invokes the event directly, so what is tested is the label's own listener and not whether a
    // disabled label can be tapped.
    label->m_OnHrefClick.Invoke("用户协议");
    EXPECT_EQ(CountLogs(capture, "超链接信息"), 0);
    EXPECT_TRUE(OperatingSystem::Calls().empty());

    // Enabled again (twice over): one answer per link, not one per enabling.
    label->SetEnabled(true);
    // The label began enabled and is enabled twice more here. If disabling did not remove its
    // listener, the single Invoke below would log three times instead of once.
    label->SetEnabled(false);
    label->SetEnabled(true);
    EXPECT_EQ(label->mHyperlinkText.Get(), label);
    label->m_OnHrefClick.Invoke("用户协议");
    EXPECT_EQ(CountLogs(capture, "超链接信息"), 1);
    EXPECT_EQ(OperatingSystem::Calls().size(), 1u);
}

TEST_F(HyperlinkTextTest, WithoutAPrivacyAddressNothingIsOpened) {
    Constant::YsxyUrl.clear();
    LogCapture capture;
    label->m_OnHrefClick.Invoke("用户协议");
    const auto calls = OperatingSystem::Calls();
    // The attempt still reaches the opener and is recorded there, marked as not accepted.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].accepted);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "refused"));
}

} // namespace
