// Rich text markup and text layout.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

std::string Plain(const std::string& markup) { return StripRichText(markup); }

TEST(RichText, MarkupIsRemovedOnlyWhenItIsWellFormed) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    const Case cases[] = {
        {"<color=#FF0000>red</color> plain", "red plain"},
        {"<color=blue>b</color>", "b"},
        {"<color=\"red\">q</color>", "q"},
        {"<color=#00FF0080>half</color>", "half"},
        {"<color=red>a<color=blue>b</color>c</color>", "abc"},
        {"<b>bold</b> <i>it</i> <size=40>big</size>", "bold it big"},
        // Broken markup shows as typed.
        {"<color=red>never closed", "<color=red>never closed"},
        {"stray</color>", "stray</color>"},
        {"<colour=red>x</colour>", "<colour=red>x</colour>"},
        {"<color=zzz>x</color>", "<color=zzz>x</color>"},
        {"<color=#12345>x</color>", "<color=#12345>x</color>"},
        {"<size=0>x</size>", "<size=0>x</size>"},
        {"a < b > c", "a < b > c"},
        {"<<color=red>x</color>", "<x"},
        // A closing tag closes its partner; tags opened inside and left open are text.
        {"<color=red>x<b>y</color>", "x<b>y"},
        {"<b><color=red>x</b></color>", "<color=red>x</color>"},
        {"中<color=red>文</color>", "中文"},
    };
    for (const Case& c : cases) EXPECT_EQ(Plain(c.markup), c.shown) << c.markup;
}

TEST(RichText, CharactersCarryColourSizeAndSourceIndex) {
    const std::u32string text = Utf8Decode("a<color=red>b<color=#0000FF80>c</color>d</color><size=30>e</size>");
    const std::vector<RichChar> chars = ParseRichText(text);
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_FALSE(chars[0].hasColor);
    EXPECT_TRUE(chars[1].hasColor);
    EXPECT_EQ(chars[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(chars[2].color.ToRgba8(), 0x0000FF80u);
    EXPECT_EQ(chars[3].color, Color(1, 0, 0, 1));  // back to the outer colour
    EXPECT_FALSE(chars[4].hasColor);
    EXPECT_EQ(chars[4].size, 30);
    EXPECT_EQ(chars[0].sourceIndex, 0);
    EXPECT_EQ(chars[1].sourceIndex, 12);  // after "a<color=red>"
    // Without rich text every character shows.
    EXPECT_EQ(ParseRichText(text, false).size(), text.size());
}

TEST(RichText, Utf8RoundTripsAndMarksBrokenBytes) {
    EXPECT_EQ(Utf8Length("中文ab"), 4);
    EXPECT_EQ(Utf8Encode(Utf8Decode("超链接 ok 😀")), "超链接 ok 😀");
    const std::u32string broken = Utf8Decode(std::string("a\xE4\xB8") + "b\xFF" + "\xC0\x80");
    EXPECT_EQ(broken, (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b', 0xFFFD, 0xFFFD, 0xFFFD}));
}

struct TextLayout : UiTest {
    FakeGraphics graphics;
    Text* label = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        ui->SetGraphics(&graphics);
        Node* n = rt->CreateNode("Label", canvas);
        n->SetSizeDelta({100, 100});
        label = n->AddComponent<Text>();
        label->fontSize = 20;  // ASCII 10 wide, CJK 20, lines 25 apart
    }
    std::string Line(int line) {
        std::u32string out;
        for (const Text::CharQuad& q : label->CharacterQuads()) {
            if (q.line == line && q.code != U'\n') out.push_back(q.code);
        }
        return Utf8Encode(out);
    }
};

TEST_F(TextLayout, LatinWrapsByWordAndCjkByCharacter) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"hello world foo", {"hello ", "world foo"}},
        {"abcdefghijklmn", {"abcdefghij", "klmn"}},         // a word longer than the line
        {"一二三四五六七", {"一二三四五", "六七"}},
        {"ab 一二三四五", {"ab 一二三", "四五"}},
        {"one\ntwo", {"one", "two"}},
        {"exactly 10", {"exactly 10"}},
        {"0123456789 x", {"0123456789 ", "x"}},           // the overflowing space ends the line
        {"<color=red>hello</color> world", {"hello ", "world"}},
    };
    label->verticalOverflow = VerticalWrapMode::Overflow;
    for (const Case& c : cases) {
        label->text = c.text;
        ASSERT_EQ(label->LineCount(), static_cast<int>(c.lines.size())) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Line(static_cast<int>(i)), c.lines[i]) << c.text;
    }
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->text = "hello world foo";
    EXPECT_EQ(label->LineCount(), 1);
}

TEST_F(TextLayout, AlignmentPlacesTheBlockInTheRect) {
    label->text = "ab";  // 20 wide, 20 high (ascent 15, descent 5)
    struct Case {
        TextAnchor anchor;
        float x, baseline;
    };
    // The rect spans -50..50 both ways.
    const Case cases[] = {
        {TextAnchor::UpperLeft, -50, 35},   {TextAnchor::UpperCenter, -10, 35}, {TextAnchor::UpperRight, 30, 35},
        {TextAnchor::MiddleLeft, -50, -5},  {TextAnchor::MiddleCenter, -10, -5}, {TextAnchor::MiddleRight, 30, -5},
        {TextAnchor::LowerLeft, -50, -45},  {TextAnchor::LowerCenter, -10, -45}, {TextAnchor::LowerRight, 30, -45},
    };
    for (const Case& c : cases) {
        label->alignment = c.anchor;
        const auto& q = label->CharacterQuads();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_FLOAT_EQ(q[0].corners[0].x, c.x) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(q[0].corners[0].y, c.baseline - 5) << static_cast<int>(c.anchor);  // glyph bottom
        EXPECT_FLOAT_EQ(q[1].corners[1].x, c.x + 20);
    }
    // Trailing spaces do not push a centred line left.
    label->alignment = TextAnchor::UpperCenter;
    label->text = "ab  ";
    EXPECT_FLOAT_EQ(label->CharacterQuads()[0].corners[0].x, -10);
}

TEST_F(TextLayout, TruncationLineSpacingAndPreferredSize) {
    label->text = "a\nb\nc\nd\ne";  // 20 + 25 per further line
    EXPECT_EQ(label->LineCount(), 4);  // 95 fits in 100, 120 does not
    for (const Text::CharQuad& q : label->CharacterQuads()) EXPECT_NE(q.code, U'e');
    label->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(label->LineCount(), 5);
    EXPECT_FLOAT_EQ(label->PreferredHeight(), 20 + 4 * 25);

    label->text = "abc\nde";
    EXPECT_FLOAT_EQ(label->PreferredWidth(), 30);
    EXPECT_FLOAT_EQ(label->PreferredHeight(), 45);
    label->lineSpacing = 2;
    EXPECT_FLOAT_EQ(label->PreferredHeight(), 70);
    const auto& q = label->CharacterQuads();
    EXPECT_FLOAT_EQ(q[0].corners[0].y - q[4].corners[0].y, 50);  // 'a' above 'd'

    // The preferred width ignores wrapping; the preferred height wraps at the rect width.
    label->lineSpacing = 1;
    label->text = "hello world foo";
    EXPECT_FLOAT_EQ(label->PreferredWidth(), 150);
    EXPECT_FLOAT_EQ(label->PreferredHeight(), 45);

    // A size tag raises its line and widens its characters.
    label->text = "<size=40>A</size>b";
    EXPECT_FLOAT_EQ(label->PreferredWidth(), 30);
}

TEST_F(TextLayout, CharacterQuadsAndSourceVertices) {
    label->text = "a b\nc";
    // Spaces and newlines have quads too: a, space, b, newline, c.
    const auto& q = label->CharacterQuads();
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[1].code, U' ');
    EXPECT_FALSE(q[1].drawn);
    EXPECT_FLOAT_EQ(q[1].corners[1].x - q[1].corners[0].x, 10);
    EXPECT_EQ(q[3].corners[0], q[3].corners[2]);  // the newline has no size
    EXPECT_EQ(q[4].line, 1);

    // Markup has no quads but keeps its place among the source vertices.
    label->text = "go <color=blue>here</color>!";
    EXPECT_EQ(label->CharacterQuads().size(), 8u);
    const std::vector<Vec2> v = label->SourceVertices();
    ASSERT_EQ(v.size(), 4u * 28);
    const int h = 15;  // "go <color=blue>" is 15 characters
    EXPECT_EQ(v[4 * h], label->CharacterQuads()[3].corners[0]);
    EXPECT_EQ(label->CharacterQuads()[3].sourceIndex, h);
    EXPECT_EQ(label->CharacterQuads()[3].code, U'h');
    EXPECT_TRUE(label->CharacterQuads()[3].hasColor);
    // A markup character collapses onto the pen position.
    EXPECT_EQ(v[4 * 3], v[4 * 3 + 2]);

    // Truncated characters have no quads.
    label->GetNode()->SetSizeDelta({100, 20});
    label->text = "a\nb";
    EXPECT_EQ(label->CharacterQuads().size(), 2u);  // "a" and its newline
    EXPECT_EQ(label->SourceVertices().size(), 12u);
}

TEST_F(TextLayout, LinkBoxesSplitWhereTheLinkWraps) {
    // The way a link label finds its tap areas: walk its vertices and start a new box
    // whenever one lies left of the current box.
    label->text = "see <color=blue>terms of use</color>";
    const std::vector<Vec2> v = label->SourceVertices();
    const int start = 4 * 16, end = 4 * (16 + 12) - 1;
    std::vector<std::pair<Vec2, Vec2>> boxes;
    Vec2 lo = v[static_cast<std::size_t>(start)], hi = lo;
    for (int i = start; i <= end; ++i) {
        const Vec2 p = v[static_cast<std::size_t>(i)];
        if (p.x < lo.x) {
            boxes.push_back({lo, hi});
            lo = hi = p;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    boxes.push_back({lo, hi});
    // "see terms " fits the first line, "of use" goes to the second.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].first.x, -10);
    EXPECT_FLOAT_EQ(boxes[1].first.x, -50);
    EXPECT_GT(boxes[0].first.y, boxes[1].second.y - 1);
}

TEST_F(TextLayout, FallbackMetricsWithoutGraphicsServices) {
    ui->SetGraphics(nullptr);
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->text = "ab中";
    EXPECT_FLOAT_EQ(label->PreferredWidth(), 40);  // 0.5 em, 0.5 em, 1 em
    EXPECT_FLOAT_EQ(label->PreferredHeight(), 20);
    // Laid out, but nothing to draw.
    DrawList list;
    ui->BuildDrawList(list);
    EXPECT_EQ(list.TriangleCount(), 0);
    EXPECT_EQ(label->CharacterQuads().size(), 3u);
}

TEST_F(TextLayout, DrawsGlyphsInTheirColours) {
    label->color = {1, 1, 1, 0.5f};
    label->text = "a<color=#FF0000>b</color> c";
    DrawList list;
    ui->BuildDrawList(list);
    ASSERT_EQ(list.Batches().size(), 1u);
    const DrawBatch& b = list.Batches()[0];
    // A 540-pixel-wide screen shows half a pixel per canvas unit: 20-unit text is made at 10 px.
    EXPECT_EQ(b.texture, 110);
    ASSERT_EQ(b.vertices.size(), 12u);  // a, b, c; the space is not drawn
    EXPECT_EQ(b.vertices[0].color, (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(b.vertices[4].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(b.vertices[0].uv, (Vec2{0, 1}));

    label->richText = false;
    EXPECT_EQ(label->CharacterQuads().size(), 27u);  // every character of the markup
}

} // namespace
