/*
 * Paints the game's generated pictures and lists them in one table. An entry of PictureTable holds
 * a picture's path, pixel size and a function that paints it, so nothing is drawn until that
 * function is called with an image. A picture is built back to front: a blurred shadow or glow,
 * the filled shape, its outline, then gloss and text. Helpers such as Shadow, Gloss, DrawPill and
 * DrawRedPacket serve many pictures, and some pictures are painted into an image of their own and
 * scaled into a larger one. Many coordinates are plain pixels that fit only the size in the table,
 * so both must change together.
 */
#include "tools/assetgen/Pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// A rectangle given by its top-left corner and size, in pixels. At takes fractions of the size, so
// At(0, 0) is the top-left corner and At(0.5, 0.5) equals Centre; fractions outside 0 to 1 give
// points outside the box.
struct Box {
    float x, y, w, h;
    V Centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    V At(float fx, float fy) const { return {x + w * fx, y + h * fy}; }
};

Box Whole(const Image& img) { return {0, 0, static_cast<float>(img.Width()), static_cast<float>(img.Height())}; }

// Moves a shape by sampling it at the opposite offset: the point `by` asks the original about (0,
// 0). The inner function is captured by value, so the result may outlive the shape it was built
// from.
Sdf Moved(Sdf s, V by) {
    return [=](V p) { return s(p - by); };
}

// A blurred, offset copy of the shape under what comes next.
void Shadow(Image& img, const Sdf& shape, Rgba colour, float blur, V offset) {
    // The copy gets a layer of its own because Blur works on a whole image and would smear what
    // img already holds. The layer has img's size and does not grow, so whatever runs past the
    // border is lost; pictures leave a margin for it. Call this before filling the shape, or the
    // shadow lands on top of it.
    Image layer(img.Width(), img.Height());
    layer.Fill(Moved(shape, offset), colour);
    // A blur of 3 carries the colour up to 6 pixels beyond the moved shape: Blur turns 3 into a
    // reach of 2 pixels and runs three rounds.
    layer.Blur(blur);
    img.Draw(layer, 0, 0);
}

// A soft glow: the shape filled and blurred.
void Glow(Image& img, const Sdf& shape, Rgba colour, float blur) { Shadow(img, shape, colour, blur, {0, 0}); }

// White gloss over the top part of a shape, fading downwards.
void Gloss(Image& img, const Sdf& shape, float top, float bottom, float strength) {
    // top and bottom only set where the white fades. Sample holds its end colours, so above top
    // the strength is full and below bottom it is zero; the shape still limits what gets painted.
    img.Fill(shape, paint::Linear({0, top}, {0, bottom}, {{0, Rgba{1, 1, 1, strength}}, {1, Rgba{1, 1, 1, 0}}}));
}

// --- balls -------------------------------------------------------------------------------

struct BallLook {
    // Packed 0xRRGGBB values, unpacked by Hex when a ball is drawn. base colours the body, its
    // lights and the shadow of its number; rim colours the edge and the outline of the number.
    std::uint32_t base;
    std::uint32_t rim;
};

// One colour per value, spread round the colour wheel so neighbours never look alike.
constexpr std::array<BallLook, 11> kBallLooks{{
    {0x5BC0F8, 0x2E8FCC},  // 2 sky blue
    {0x7ED957, 0x4EA82E},  // 4 green
    {0xFF8A3D, 0xD4611A},  // 8 orange
    {0xFF6B6B, 0xD13F45},  // 16 coral
    {0xF06AA8, 0xC23C7D},  // 32 pink
    {0xA77BF3, 0x7448C4},  // 64 lavender
    {0x4C7CF3, 0x2A52BE},  // 128 blue
    {0x2CC5A7, 0x14917A},  // 256 teal
    {0xF9D640, 0xC9A012},  // 512 lemon gold
    {0xD63B3B, 0x9E1F24},  // 1024 deep red
    {0x6B3FD6, 0xE0A824},  // 2048 violet with a gold rim
}};

// Paints a ball without its symbol, back to front: shaded disc, bounced light, rim, inner light
// line, gloss and highlight. Measures scale with r, with lower limits that keep thin lines and
// blurs visible on small balls. DrawBall and DrawGravity put their marks on top afterwards.
void BallBody(Image& img, V c, float r, Rgba base, Rgba rim) {
    // The gradient's centre lies up and to the left, so the lightest spot does too. The far edge
    // of the ball is 1.547 r away from that centre and the gradient ends at 1.55 r, so the darkest
    // stop is reached just at the lower right edge.
    img.Fill(sdf::Circle(c, r), paint::Radial(c + V{-0.35f * r, -0.42f * r}, 1.55f * r,
                                              {{0, Lighten(base, 0.42f)}, {0.45f, base}, {1, Darken(base, 0.3f)}}));
    // Light bounced up from below.
    Image bounce(img.Width(), img.Height());
    // A disc minus the same disc moved up leaves a crescent at the bottom. At its lowest point it
    // is 0.16 r thick, from 0.70 r to 0.86 r below the centre.
    bounce.Fill(sdf::Subtract(sdf::Circle(c, r * 0.86f), sdf::Circle(c + V{0, -0.16f * r}, r * 0.86f)),
                WithAlpha(Lighten(base, 0.5f), 0.35f));
    bounce.Blur(std::max(1.0f, r * 0.06f));
    // The blur has spread the crescent outwards; clipping to the ball keeps the light from
    // spilling onto the transparent pixels round it.
    bounce.Clip(sdf::Circle(c, r));
    img.Draw(bounce, 0, 0);
    // A subtle rim and a thin light line inside it.
    const float w = std::max(1.5f, r * 0.06f);
    // An outline is centred on its shape's edge, so the circle is half a line width smaller than
    // the ball and the rim ends exactly at r. With r = 79, w is 4.74 and the rim covers 74.26 to
    // 79.
    img.Fill(sdf::Outline(sdf::Circle(c, r - w * 0.5f), w), WithAlpha(rim, 0.9f));
    img.Fill(sdf::Outline(sdf::Circle(c, r - w - 0.5f), std::max(1.0f, r * 0.02f)), WithAlpha(Lighten(base, 0.55f), 0.45f));
    // Gloss and a small highlight.
    const Sdf gloss = sdf::Ellipse(c + V{-0.08f * r, -0.52f * r}, 0.56f * r, 0.3f * r);
    Gloss(img, gloss, c.y - 0.82f * r, c.y - 0.2f * r, 0.5f);
    // The highlight has its own layer so that only it is blurred, not the finished ball.
    Image spot(img.Width(), img.Height());
    spot.Fill(sdf::Circle(c + V{-0.48f * r, -0.42f * r}, 0.08f * r), Rgba{1, 1, 1, 0.75f});
    spot.Blur(std::max(1.0f, r * 0.025f));
    img.Draw(spot, 0, 0);
}

// Paints the ball of one step: index 0 reads 2 and index 10 reads 2048. The index must lie inside
// kBallLooks, since it is used unchecked. The size comes from the image's width alone, so the
// image should be square.
void DrawBall(Image& img, Fonts& fonts, int index) {
    const BallLook look = kBallLooks[static_cast<std::size_t>(index)];
    const Rgba base = Hex(look.base), rim = Hex(look.rim);
    const float size = static_cast<float>(img.Width());
    const V c{size * 0.5f, size * 0.5f};
    // One pixel stays free on each side, so the soft edge of the circle is not cut off by the
    // picture's border.
    const float r = size * 0.5f - 1;
    BallBody(img, c, r, base, rim);

    const std::string text = std::to_string(1 << (index + 1));
    const std::size_t digits = text.size();
    // Longer numbers take a smaller share of the radius so they stay on the ball. At 160 pixels r
    // is 79, and one digit gives a text size of 87, two give 77, three 63 and four 51. On tiny
    // balls the size stops falling at 8.
    const float scale = digits <= 1 ? 1.1f : digits == 2 ? 0.98f : digits == 3 ? 0.8f : 0.64f;
    const int px = std::max(8, static_cast<int>(std::lround(r * scale)));
    TextStyle style;
    style.colour = Rgba{1, 1, 1, 1};
    style.outline = WithAlpha(Darken(rim, 0.1f), 0.55f);
    style.outlineWidth = std::max(1.0f, static_cast<float>(px) * 0.035f);
    style.shadow = WithAlpha(Darken(base, 0.6f), 0.55f);
    style.shadowBlur = std::max(1.0f, static_cast<float>(px) * 0.05f);
    style.shadowOffset = {0, std::max(1.0f, static_cast<float>(px) * 0.05f)};
    DrawText(img, fonts, text, c + V{0, r * 0.02f}, px, r * 1.45f, style);
}

// The unnamed Fonts parameter gives it the same signature as the painters that write text, so
// PictureTable can store it directly. DrawSpecialPad also calls it to get the ball for its button.
void DrawUniversal(Image& img, Fonts&) {
    const float size = static_cast<float>(img.Width());
    const V c{size * 0.5f, size * 0.5f};
    const float r = size * 0.5f - 1;
    // A rainbow that whitens towards the middle.
    img.Fill(sdf::Circle(c, r), [=](V p) {
        const V d = p - c;
        // The angle divided by a full turn runs from -0.5 to 0.5, and adding 0.5 makes it a hue
        // from 0 to 1. The two ends meet at the left of the ball without a visible seam, because
        // Hsv wraps and both are the same red.
        const float hue = std::atan2(d.y, d.x) / (2 * kPi) + 0.5f;
        const float t = std::min(1.0f, Length(d) / r);
        // t is 0 at the centre and 1 at the rim. The smoothed weight gives the rainbow 35 percent
        // at the centre, 67.5 percent halfway out and the full share at the rim; the remainder is
        // white.
        return Mix(Rgba{1, 1, 1, 1}, Hsv(hue, 0.62f, 1.0f), 0.35f + 0.65f * t * t * (3 - 2 * t));
    });
    img.Fill(sdf::Outline(sdf::Circle(c, r - 2.5f), 5), Rgba{1, 1, 1, 0.85f});
    img.Fill(sdf::Outline(sdf::Circle(c, r - 0.5f), 1.2f), Hex(0x9B6BE0, 0.6f));
    Gloss(img, sdf::Ellipse(c + V{0, -0.5f * r}, 0.55f * r, 0.28f * r), c.y - 0.8f * r, c.y - 0.2f * r, 0.45f);
    // A white star in a golden glow, and sparkles round it.
    const Sdf star = sdf::Grow(sdf::Star(c + V{0, 0.03f * r}, 0.5f * r, 0.22f * r, 5, -kPi / 2), 2.5f);
    Glow(img, sdf::Grow(star, 3), Hex(0xFFC83D, 0.9f), 6);
    img.Fill(sdf::Grow(star, 2.5f), Hex(0xF2A516));
    img.Fill(star, paint::Radial(c + V{-0.15f * r, -0.2f * r}, 0.6f * r, {{0, Rgba{1, 1, 1, 1}}, {1, Hex(0xFFF3C4)}}));
    const V sparkles[] = {{-0.55f, -0.35f}, {0.6f, -0.45f}, {0.5f, 0.55f}, {-0.45f, 0.6f}};
    for (const V s : sparkles) {
        // The offsets are fractions of r, so the sparkles keep their places on the ball at other
        // sizes.
        const V at = c + s * r;
        img.Fill(sdf::Star(at, 0.12f * r, 0.03f * r, 4, 0), Rgba{1, 1, 1, 0.95f});
    }
}

// Reuses the ball body in iron colours, then stacks the weight, its label and a small arrow. The
// measures of the weight are shares of r, while shadow offsets and the outline are fixed pixels
// chosen for a ball of about 160.
void DrawGravity(Image& img, Fonts& fonts) {
    const float size = static_cast<float>(img.Width());
    const V c{size * 0.5f, size * 0.5f};
    const float r = size * 0.5f - 1;
    BallBody(img, c, r, Hex(0x3A4150), Hex(0x8792A6));
    const Rgba steel = Hex(0xE3E8EF);
    // A weight: handle, then a rounded trapezoid body.
    const Sdf handle = sdf::Arc(c + V{0, -0.36f * r}, 0.2f * r, 0.1f * r, kPi, 2 * kPi);
    const Sdf body = sdf::Grow(sdf::Polygon({c + V{-0.3f * r, -0.26f * r}, c + V{0.3f * r, -0.26f * r},
                                             c + V{0.44f * r, 0.22f * r}, c + V{-0.44f * r, 0.22f * r}}),
                               0.06f * r);
    const Sdf weight = sdf::Union(handle, body);
    // Handle and body are one union here, so they cast a single shadow; two shadows would darken
    // the place where they overlap.
    Shadow(img, weight, Rgba{0, 0, 0, 0.55f}, 3, {0, 3});
    img.Fill(weight, paint::Linear(c + V{0, -0.5f * r}, c + V{0, 0.3f * r}, {{0, steel}, {1, Hex(0x99A3B3)}}));
    img.Fill(sdf::Outline(body, 1.5f), Hex(0x5C6678, 0.7f));
    TextStyle kg;
    kg.colour = Hex(0x3A4150);
    kg.shadow = Rgba{1, 1, 1, 0.5f};
    kg.shadowOffset = {0, 1};
    DrawText(img, fonts, "KG", c + V{0, -0.01f * r}, static_cast<int>(0.3f * r), 0.5f * r, kg);
    // "Down" under it.
    const Sdf arrow = sdf::Union(sdf::Segment(c + V{-0.2f * r, 0.42f * r}, c + V{0, 0.6f * r}, 0.06f * r),
                                 sdf::Segment(c + V{0.2f * r, 0.42f * r}, c + V{0, 0.6f * r}, 0.06f * r));
    img.Fill(arrow, Hex(0xFFB74D));
}

// --- shared shapes -----------------------------------------------------------------------

// A rounded button body with a darker lower edge and a gloss.
void DrawPill(Image& img, Box b, Rgba base, float radius) {
    // Two boxes make the raised look. The dark one fills b; the lit face is 1 pixel smaller at the
    // top and sides and stops edge + 1 pixels above the bottom, which leaves a dark lip. On a pill
    // 96 high, edge is 7.68 and the lip 8.68. Callers pass half the height as radius for round
    // ends, or less, as the panel header does with 36 on a height of 112.
    const V c = b.Centre();
    const float edge = b.h * 0.08f;
    const Sdf outer = sdf::RoundBox(c, {b.w * 0.5f, b.h * 0.5f}, radius);
    const Sdf face = sdf::RoundBox(c + V{0, -edge * 0.5f}, {b.w * 0.5f - 1, b.h * 0.5f - edge * 0.5f - 1}, radius - 1);
    img.Fill(outer, Darken(base, 0.28f));
    img.Fill(face, paint::Linear({0, b.y}, {0, b.y + b.h}, {{0, Lighten(base, 0.22f)}, {1, base}}));
    // The shine's half width is the button's less 0.14 of its height and its radius is 0.2 of the
    // height, so it keeps proper round ends while the button is at least 0.68 times as wide as it
    // is high.
    const Sdf shine = sdf::RoundBox(c + V{0, -b.h * 0.22f}, {b.w * 0.5f - b.h * 0.14f, b.h * 0.2f}, b.h * 0.2f);
    Gloss(img, shine, b.y, b.y + b.h * 0.5f, 0.35f);
}

// Paints into box b, so the same packet serves as a picture of its own, as a small icon on a
// button and as part of a prize picture. Most measures are shares of the box, but the 3 pixel
// margin, the shadows and the outlines are fixed, so they weigh more in small boxes.
void DrawRedPacket(Image& img, Fonts& fonts, Box b) {
    const V c = b.Centre();
    const float radius = b.w * 0.09f;
    const Sdf body = sdf::RoundBox(c, {b.w * 0.5f - 3, b.h * 0.5f - 3}, radius);
    Shadow(img, body, Rgba{0, 0, 0, 0.25f}, 3, {0, 2});
    img.Fill(body, paint::Linear({0, b.y}, {0, b.y + b.h}, {{0, Hex(0xF2473F)}, {1, Hex(0xC8182A)}}));
    // Gold border lines on the lower part.
    img.Fill(sdf::Outline(sdf::RoundBox(c + V{0, b.h * 0.08f}, {b.w * 0.4f, b.h * 0.34f}, radius * 0.6f), 2),
             Hex(0xFFD56A, 0.4f));
    // The flap: the part of the body above a wide arc.
    const float flapBottom = b.y + b.h * 0.36f;
    // A circle of radius big whose lowest point is flapBottom cuts the flap's lower edge. In a 300
    // by 400 box flapBottom is 144 and big is 330; at the sides of the body the circle has risen
    // by about 35 pixels, so the edge runs from about 109 there to 144 in the middle.
    const float big = b.w * 1.1f;
    const Sdf flap = sdf::Intersect(body, sdf::Circle({c.x, flapBottom - big}, big));
    // Painted after the body and before the flap: the shadow darkens the body below the edge, and
    // the flap then covers the rest of it.
    Shadow(img, flap, Rgba{0.35f, 0, 0, 0.45f}, 4, {0, 4});
    img.Fill(flap, paint::Linear({0, b.y}, {0, flapBottom}, {{0, Hex(0xE8363C)}, {1, Hex(0xD42A33)}}));
    // The gold seal.
    const V seal{c.x, flapBottom};
    // The seal is centred on the flap's lowest point and hides the joint. Its character follows
    // its radius: in a 300 pixel wide box sr is 51 and the text size 58.
    const float sr = b.w * 0.17f;
    Shadow(img, sdf::Circle(seal, sr), Rgba{0.3f, 0, 0, 0.45f}, 3, {0, 3});
    img.Fill(sdf::Circle(seal, sr), paint::Radial(seal + V{-0.3f * sr, -0.35f * sr}, 1.4f * sr,
                                                   {{0, Hex(0xFFF1B8)}, {0.5f, Hex(0xF7C948)}, {1, Hex(0xD9961C)}}));
    img.Fill(sdf::Outline(sdf::Circle(seal, sr - 2), 2.5f), Hex(0xC07F14, 0.8f));
    TextStyle style;
    style.colour = Hex(0xC8182A);
    style.shadow = Hex(0xFFF5CC, 0.8f);
    style.shadowOffset = {0, 1};
    DrawText(img, fonts, "開", seal, static_cast<int>(sr * 1.15f), sr * 1.4f, style);
}

// Layers the envelope from back to front: folded flap, back, money card, gold sign, then the front
// pocket over the card's lower part. The order is what makes the card look inserted; painting the
// pocket earlier would leave the card lying on top of it.
void DrawRedPacketOpen(Image& img, Fonts& fonts, Box b) {
    const V c = b.Centre();
    const float radius = b.w * 0.09f;
    const float pocketTop = b.y + b.h * 0.42f;
    // The back of the envelope and its flap, folded up.
    const Sdf back = sdf::RoundBox(c + V{0, b.h * 0.1f}, {b.w * 0.5f - 3, b.h * 0.4f - 3}, radius);
    // Here the circle's highest point is fixed, at 0.03 of the box height, and its centre lies far
    // below. The flap's upper edge is therefore an arch that falls towards the sides, the opposite
    // of the closed packet's flap.
    const float big = b.w * 1.2f;
    const Sdf flap = sdf::Intersect(sdf::RoundBox(c + V{0, -b.h * 0.18f}, {b.w * 0.5f - 3, b.h * 0.2f}, radius),
                                    sdf::Circle({c.x, b.y + b.h * 0.03f + big}, big));
    Shadow(img, sdf::Union(back, flap), Rgba{0, 0, 0, 0.25f}, 3, {0, 2});
    img.Fill(flap, paint::Linear({0, b.y}, {0, b.y + b.h * 0.4f}, {{0, Hex(0xB71424)}, {1, Hex(0xD42A33)}}));
    img.Fill(back, Hex(0xA8101E));
    // The money card rising out of the pocket.
    const Sdf card = sdf::RoundBox({c.x, b.y + b.h * 0.36f}, {b.w * 0.36f, b.h * 0.22f}, b.w * 0.04f);
    Shadow(img, card, Rgba{0, 0, 0, 0.3f}, 3, {0, 2});
    img.Fill(card, paint::Linear({0, b.y + b.h * 0.14f}, {0, b.y + b.h * 0.58f}, {{0, Hex(0xFFFBEA)}, {1, Hex(0xFFE7A8)}}));
    img.Fill(sdf::Outline(sdf::RoundBox({c.x, b.y + b.h * 0.36f}, {b.w * 0.32f, b.h * 0.19f}, b.w * 0.03f), 2),
             Hex(0xF2B33D, 0.7f));
    TextStyle gold;
    gold.colour = Hex(0xE0961A);
    gold.shadow = Hex(0x9A5C08, 0.35f);
    gold.shadowBlur = 1;
    gold.shadowOffset = {0, 2};
    DrawText(img, fonts, "¥", {c.x, b.y + b.h * 0.27f}, static_cast<int>(b.w * 0.3f), b.w * 0.5f, gold);
    // The front pocket, its top edge dipping in the middle, trimmed with gold.
    const float dip = b.y + b.h * 0.52f;
    const float cut = b.w * 1.3f;
    // The lambda is a half plane that turns negative, so inside, below pocketTop. Taking the big
    // circle out of the back gives the pocket a sagging top edge: in a 300 by 400 box it lies near
    // 179 at the sides and at 208 in the middle.
    const Sdf front = sdf::Subtract(sdf::Intersect(back, [=](V p) { return pocketTop - p.y; }),
                                    sdf::Circle({c.x, dip - cut}, cut));
    // The negative offset throws the shadow upwards, onto the card that stands behind the pocket.
    Shadow(img, front, Rgba{0.3f, 0, 0, 0.45f}, 4, {0, -3});
    img.Fill(front, paint::Linear({0, pocketTop}, {0, b.y + b.h}, {{0, Hex(0xF2473F)}, {1, Hex(0xC8182A)}}));
    // An outline 3 wide on a radius 1.5 larger starts exactly at the cut and runs 3 pixels into
    // the pocket. The intersection drops the rest of this huge circle.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Circle({c.x, dip - cut}, cut + 1.5f), 3), front), Hex(0xFFD56A));
    const V seal{c.x, dip + b.h * 0.14f};
    img.Fill(sdf::Circle(seal, b.w * 0.1f), paint::Radial(seal + V{-4, -4}, b.w * 0.14f,
                                                            {{0, Hex(0xFFF1B8)}, {1, Hex(0xE0A020)}}));
}

// The coin fits the smaller side of the box, less 2 pixels for its shadow, and stays centred in
// it. A vertical gradient on the full disc and a radial one on the inner 80 percent make the edge
// look raised. A 96 pixel box gives r = 46 and a sign of size 48.
void DrawCoin(Image& img, Fonts& fonts, Box b) {
    const V c = b.Centre();
    const float r = std::min(b.w, b.h) * 0.5f - 2;
    Shadow(img, sdf::Circle(c, r), Rgba{0.4f, 0.25f, 0, 0.35f}, 2, {0, 1.5f});
    img.Fill(sdf::Circle(c, r), paint::Linear(c + V{0, -r}, c + V{0, r}, {{0, Hex(0xFFE58A)}, {1, Hex(0xDB961C)}}));
    img.Fill(sdf::Circle(c, r * 0.8f), paint::Radial(c + V{-0.3f * r, -0.35f * r}, 1.2f * r,
                                                      {{0, Hex(0xFFF3B0)}, {0.55f, Hex(0xF9CD4A)}, {1, Hex(0xE3A526)}}));
    img.Fill(sdf::Outline(sdf::Circle(c, r * 0.8f), std::max(1.0f, r * 0.05f)), Hex(0xC4850F, 0.7f));
    TextStyle style;
    style.colour = Hex(0xB26F12);
    style.shadow = Hex(0xFFF6CF, 0.9f);
    // The lower limit matters on coins with r below about 33, where 0.03 r is less than a pixel
    // and the light edge under the sign would fade away.
    style.shadowOffset = {0, std::max(1.0f, r * 0.03f)};
    DrawText(img, fonts, "¥", c, static_cast<int>(r * 1.05f), r * 1.2f, style);
    Gloss(img, sdf::Ellipse(c + V{0, -0.5f * r}, 0.6f * r, 0.28f * r), c.y - 0.8f * r, c.y - 0.2f * r, 0.35f);
}

// The measures are fractions of the box, so the 120 by 200 picture and the 42 by 72 glyph on the
// phone button share this code. Only the shadow and the outline have fixed widths.
void DrawPhone(Image& img, Box b) {
    const V c = b.Centre();
    const Sdf body = sdf::RoundBox(c, {b.w * 0.45f, b.h * 0.48f}, b.w * 0.14f);
    Shadow(img, body, Rgba{0, 0, 0, 0.35f}, 3, {0, 3});
    img.Fill(body, paint::Linear(b.At(0, 0), b.At(1, 1), {{0, Hex(0x4A5160)}, {1, Hex(0x1E222B)}}));
    img.Fill(sdf::Outline(body, 2), Hex(0x8A93A3, 0.8f));
    const Sdf screen = sdf::RoundBox(c + V{0, b.h * 0.01f}, {b.w * 0.38f, b.h * 0.42f}, b.w * 0.07f);
    img.Fill(screen, paint::Linear(b.At(0.2f, 0.1f), b.At(0.8f, 0.9f),
                                    {{0, Hex(0x6A8DFF)}, {0.6f, Hex(0x9B7BF0)}, {1, Hex(0xE08AD8)}}));
    // A slanted polygon over the upper left, cut to the screen so it does not run onto the frame,
    // reads as a reflection. It comes before the two bars so they stay clear of it.
    img.Fill(sdf::Intersect(screen, sdf::Polygon({b.At(0, 0), b.At(0.75f, 0), b.At(0.15f, 0.62f), b.At(0, 0.62f)})),
             Rgba{1, 1, 1, 0.16f});
    img.Fill(sdf::Segment(b.At(0.42f, 0.085f), b.At(0.58f, 0.085f), b.w * 0.03f), Hex(0x151820));
    img.Fill(sdf::Segment(b.At(0.38f, 0.9f), b.At(0.62f, 0.9f), b.w * 0.022f), Rgba{1, 1, 1, 0.75f});
}

void DrawRays(Image& img, Box b, Rgba colour) {
    const V c = b.Centre();
    const float r = std::min(b.w, b.h) * 0.5f;
    img.Fill(sdf::Circle(c, r), [=](V p) {
        const V d = p - c;
        // Scales the angle so that one unit is one of 16 sectors; f is the place inside a sector
        // and 0.5 its middle. A ray is at full strength up to about 0.237 from the middle and gone
        // at 0.32. Because 16 is a whole number, the pattern closes at the seam of atan2, where a
        // jumps from 8 to -8.
        const float a = std::atan2(d.y, d.x) / (2 * kPi) * 16;
        const float f = a - std::floor(a);
        const float ray = std::clamp((0.32f - std::fabs(f - 0.5f)) * 12, 0.0f, 1.0f);
        // The soft rim of the circle reaches pixel centres slightly beyond r, where 1 - d / r is
        // negative. A fractional power of a negative number is NaN, so the lower limit of 0 is
        // needed.
        const float fade = std::pow(std::max(0.0f, 1 - Length(d) / r), 0.8f);
        return WithAlpha(colour, colour.a * ray * fade);
    });
    img.Fill(sdf::Circle(c, r * 0.7f), paint::Radial(c, r * 0.7f, {{0, Rgba{1, 1, 0.9f, 0.85f}}, {1, Rgba{1, 1, 0.9f, 0}}}));
}

// --- icons -------------------------------------------------------------------------------

const V kIconCentre{48, 48};

// The gradient runs from 5 to 91, the top and bottom of the 43 pixel disc. The white ring, 3 wide
// at radius 41.5, covers 40 to 43 and ends flush with the disc. The 5 pixels left round it take
// the shadow.
void Badge(Image& img, Rgba colour) {
    const Sdf disc = sdf::Circle(kIconCentre, 43);
    Shadow(img, disc, Rgba{0, 0, 0, 0.3f}, 2, {0, 2});
    img.Fill(disc, paint::Linear({0, 5}, {0, 91}, {{0, Lighten(colour, 0.22f)}, {1, Darken(colour, 0.12f)}}));
    img.Fill(sdf::Outline(sdf::Circle(kIconCentre, 41.5f), 3), Rgba{1, 1, 1, 0.9f});
    Gloss(img, sdf::Ellipse(kIconCentre + V{0, -20}, 26, 13), 8, 34, 0.3f);
}

// Badge colour of a switched-off icon and, darkened, the border of its slash. It is filled in at
// start-up by Hex, which reads no other global, so the order of initialisation between files does
// not matter.
const Rgba kOffGrey = Hex(0x9AA3AE);

// The wide stroke goes first and keeps the white one apart from the white glyph beneath. Radii of
// 6.5 and 3.5 leave a border of 3 pixels on each side.
void Slash(Image& img, Rgba under) {
    img.Fill(sdf::Segment({27, 69}, {69, 27}, 6.5f), under);
    img.Fill(sdf::Segment({27, 69}, {69, 27}, 3.5f), Rgba{1, 1, 1, 1});
}

// Back plate and cone in one polygon, grown by 2 to round the corners. The result is the bare
// speaker; speakerOn in PictureTable adds the sound waves, and the muted icon uses this shape with
// a slash.
Sdf Speaker() {
    return sdf::Grow(sdf::Polygon({{22, 40}, {32, 40}, {46, 28}, {46, 68}, {32, 56}, {22, 56}}), 2);
}

// Two heads, two stems and a beam, merged so they share one shadow. Each stem stands 7.5 pixels to
// the right of its head's centre. The right note is 6 pixels higher than the left at both the head
// and the stem's upper end, so shifting one part means shifting its partners.
Sdf Notes() {
    auto head = [](V c) {
        const Sdf e = sdf::Ellipse(c, 9, 6.5f);
        // Sampling at a point turned by +0.4 turns the ellipse by -0.4, which lifts its right end,
        // as note heads lean.
        return Sdf([=](V p) { return e(Rotate(p, c, 0.4f)); });
    };
    Sdf s = sdf::Union(head({34, 64}), head({62, 58}));
    s = sdf::Union(s, sdf::Segment({41.5f, 62}, {41.5f, 30}, 2.8f));
    s = sdf::Union(s, sdf::Segment({69.5f, 56}, {69.5f, 24}, 2.8f));
    return sdf::Union(s, sdf::Polygon({{39, 27}, {72, 20}, {72, 30}, {39, 37}}));
}

// The screen is cut out as a hole, so the badge shows through it. It sits 1 pixel above the
// centre, which leaves 5 pixels of frame at the top, 7 at the bottom and 4.5 at the sides.
Sdf Handset() {
    return sdf::Subtract(sdf::RoundBox(kIconCentre, {13, 21}, 4), sdf::RoundBox(kIconCentre + V{0, -1}, {8.5f, 15}, 1.5f));
}

// Two arcs on each side, centred on angle 0 for the right and pi for the left. The outer pair
// spans a smaller angle so that all four look equally tall: radius 25 at 0.45 reaches 10.9 pixels
// above the middle and radius 33 at 0.32 reaches 10.4.
Sdf Shakes() {
    Sdf s = sdf::Arc(kIconCentre, 25, 4, -0.45f, 0.45f);
    s = sdf::Union(s, sdf::Arc(kIconCentre, 25, 4, kPi - 0.45f, kPi + 0.45f));
    s = sdf::Union(s, sdf::Arc(kIconCentre, 33, 4, -0.32f, 0.32f));
    return sdf::Union(s, sdf::Arc(kIconCentre, 33, 4, kPi - 0.32f, kPi + 0.32f));
}

// A disc of radius 19 with eight teeth and a hole. Each tooth is a box centred at radius 22 and
// turned by its own angle, so its 6.5 half size points outwards: it covers 15.5 to 28.5 and
// overlaps the disc, which leaves no gap at the root. The hole is taken out last, after all
// unions.
Sdf Gear() {
    Sdf s = sdf::Circle(kIconCentre, 19);
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4;
        const V at = kIconCentre + V{std::cos(a), std::sin(a)} * 22;
        s = sdf::Union(s, sdf::RotatedRoundBox(at, {6.5f, 5.5f}, 2, a));
    }
    return sdf::Subtract(s, sdf::Circle(kIconCentre, 8));
}

// The common build of the round icons: badge, shadow of the glyph, white glyph and, when switched
// off, the slash on top. off also replaces the badge colour with grey, so the colour passed in has
// no effect then.
void Icon(Image& img, Rgba badge, const Sdf& glyph, bool off) {
    Badge(img, off ? kOffGrey : badge);
    Shadow(img, glyph, Rgba{0, 0, 0, 0.25f}, 1.5f, {0, 1.5f});
    img.Fill(glyph, Rgba{1, 1, 1, 1});
    if (off) Slash(img, Darken(kOffGrey, 0.1f));
}

// Coordinates fit a 128 by 160 picture. The hand is a union of a long upright finger, the fist,
// two short fingers and a thumb. Merging them before painting gives one outline, with no lines
// where the parts overlap.
void DrawFinger(Image& img) {
    Sdf hand = sdf::Segment({58, 20}, {58, 84}, 13);
    hand = sdf::Union(hand, sdf::RoundBox({72, 112}, {32, 30}, 22));
    hand = sdf::Union(hand, sdf::Segment({79, 80}, {79, 96}, 11));
    hand = sdf::Union(hand, sdf::Segment({96, 86}, {96, 100}, 10));
    hand = sdf::Union(hand, sdf::Segment({44, 108}, {33, 88}, 10));
    const Sdf cuff = sdf::RoundBox({73, 147}, {27, 9}, 4);
    Shadow(img, sdf::Grow(sdf::Union(hand, cuff), 3), Rgba{0, 0, 0, 0.3f}, 3, {3, 4});
    // The dark border is the hand itself grown by 3.5 and painted first; the light hand on top
    // leaves an even rim of it.
    img.Fill(sdf::Grow(hand, 3.5f), Hex(0x4A3A32));
    img.Fill(hand, paint::Linear({40, 20}, {100, 140}, {{0, Rgba{1, 1, 1, 1}}, {1, Hex(0xE4E7EC)}}));
    // The merged hand has no inner edges, so the two short fingers are marked by outlines of their
    // own. Grow with -2 keeps these lines at least 2 pixels inside the hand, away from the dark
    // border.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Segment({79, 80}, {79, 96}, 11), 2), sdf::Grow(hand, -2)),
             Hex(0xB7BDC6, 0.8f));
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Segment({96, 86}, {96, 100}, 10), 2), sdf::Grow(hand, -2)),
             Hex(0xB7BDC6, 0.8f));
    // The cuff comes after the hand so that it covers the fist's lower end, which reaches y 142
    // while the cuff begins at 138.
    img.Fill(sdf::Grow(cuff, 3.5f), Hex(0x4A3A32));
    img.Fill(cuff, Hex(0x6EC1F5));
}

// A star that points up reaches r above its centre but only about 0.81 r below it. Moving the
// centre down by 4 percent of the box's height balances it.
void DrawStar(Image& img, Box b) {
    const V c = b.Centre() + V{0, b.h * 0.04f};
    const float r = std::min(b.w, b.h) * 0.46f;
    // Built 4 pixels smaller and grown by 3, which rounds the tips while the star keeps nearly its
    // size.
    const Sdf star = sdf::Grow(sdf::Star(c, r - 4, r * 0.42f, 5, -kPi / 2), 3);
    Shadow(img, star, Rgba{0.5f, 0.3f, 0, 0.35f}, 2, {0, 2});
    img.Fill(sdf::Grow(star, 2.5f), Hex(0xE39A12));
    img.Fill(star, paint::Radial(c + V{-0.25f * r, -0.3f * r}, 1.2f * r,
                                 {{0, Hex(0xFFF5B0)}, {0.5f, Hex(0xFFD23F)}, {1, Hex(0xF5A623)}}));
    // The value is negative above a line through the centre that climbs to the right. Cut to the
    // star, this half plane lightens the upper part like a facet.
    img.Fill(sdf::Intersect(star, [=](V p) { return (p.y - c.y) + (p.x - c.x) * 0.3f; }), Rgba{1, 1, 1, 0.22f});
}

// Coordinates fit a 160 by 200 picture. The egg feature button paints this one into its own image
// and scales it down, so changes here show in both places.
void DrawEgg(Image& img) {
    const V c{80, 106};
    std::vector<V> outline;
    for (int i = 0; i < 72; ++i) {
        const float t = static_cast<float>(i) * 2 * kPi / 72;
        const float s = std::sin(t);
        // An ellipse whose width changes with the sine. y points down, so the sine is positive in
        // the lower half: at 30 degrees below the middle the factor is 1.065 and at 30 degrees
        // above it 0.935. That makes the bottom broad and the top narrow.
        outline.push_back(c + V{66 * std::cos(t) * (1 + 0.13f * s), 90 * s});
    }
    const Sdf egg = sdf::Polygon(outline);
    Shadow(img, egg, Rgba{0.4f, 0.25f, 0, 0.3f}, 3, {0, 3});
    img.Fill(egg, paint::Radial({58, 66}, 150, {{0, Hex(0xFFF6C8)}, {0.4f, Hex(0xFFD54A)}, {1, Hex(0xD98E0F)}}));
    // A red zigzag band.
    std::vector<V> band;
    // This loop walks the upper zigzag from left to right and the next one walks the lower zigzag
    // back, so the points form one closed outline. Ten teeth of 16 pixels span the width of 160,
    // and the band is 16 high throughout: 104 over 120 and 114 over 130.
    for (int i = 0; i <= 10; ++i) band.push_back({static_cast<float>(i) * 16, (i % 2) ? 104.0f : 114.0f});
    for (int i = 10; i >= 0; --i) band.push_back({static_cast<float>(i) * 16, (i % 2) ? 120.0f : 130.0f});
    // Shrinking the egg by 1 ends the band where the 2 pixel outline painted next begins, since
    // that line reaches 1 pixel inwards.
    img.Fill(sdf::Intersect(sdf::Polygon(band), sdf::Grow(egg, -1)), Hex(0xE8413B, 0.9f));
    img.Fill(sdf::Outline(egg, 2), Hex(0xC07F14, 0.55f));
    Gloss(img, sdf::Ellipse({58, 52}, 20, 30), 22, 82, 0.6f);
    img.Fill(sdf::Star({112, 60}, 9, 2.5f, 4, 0), Rgba{1, 1, 1, 0.9f});
}

// Coordinates fit a 128 by 128 picture. Box and lid share one shadow, and the ribbon is painted in
// two pieces, the one on the lid a little lighter so the lid seems to stand forward.
void DrawGift(Image& img) {
    const Sdf box = sdf::RoundBox({64, 90}, {46, 32}, 6);
    const Sdf lid = sdf::RoundBox({64, 54}, {54, 13}, 6);
    Shadow(img, sdf::Union(box, lid), Rgba{0, 0, 0, 0.3f}, 3, {0, 3});
    img.Fill(box, paint::Linear({0, 60}, {0, 122}, {{0, Hex(0xF05A6E)}, {1, Hex(0xC9344B)}}));
    // A shade from y 66 to 74, just under the lid. The lid ends at 67 and is painted next, so it
    // covers the shade's upper edge.
    img.Fill(sdf::RoundBox({64, 70}, {46, 4}, 0), Rgba{0, 0, 0, 0.15f});
    img.Fill(lid, paint::Linear({0, 40}, {0, 68}, {{0, Hex(0xFF7585)}, {1, Hex(0xE04A5F)}}));
    const Rgba gold = Hex(0xFFD23F);
    img.Fill(sdf::RoundBox({64, 88}, {9, 34}, 1), gold);
    img.Fill(sdf::RoundBox({64, 54}, {9, 13}, 1), Lighten(gold, 0.15f));
    // Turns a ring about its own centre by turning the sample point the other way. Positive angles
    // look clockwise, so -0.45 for the left loop and 0.45 for the right one let both outer ends
    // droop.
    auto loop = [](V c, float angle) {
        const Sdf ring = sdf::Subtract(sdf::Ellipse(c, 17, 10), sdf::Ellipse(c, 8, 3.5f));
        return Sdf([=](V p) { return ring(Rotate(p, c, -angle)); });
    };
    const Sdf bow = sdf::Union(loop({47, 33}, -0.45f), loop({81, 33}, 0.45f));
    img.Fill(bow, paint::Linear({0, 20}, {0, 44}, {{0, Hex(0xFFE27A)}, {1, Hex(0xF2B516)}}));
    // The knot covers the place where the two loops come together.
    img.Fill(sdf::Circle({64, 39}, 8), Hex(0xF5B818));
    Gloss(img, lid, 41, 60, 0.35f);
}

// on chooses the colour of the track and the side of the knob. The rest is identical in both
// pictures, so swapping one for the other moves nothing but the knob.
void DrawToggle(Image& img, bool on) {
    const V c{60, 32};
    const Sdf track = sdf::RoundBox(c, {58, 30}, 30);
    img.Fill(track, on ? Hex(0x4CD964) : Hex(0xC5CBD3));
    // The track's outline moved down by 2 gives an inner shade. At the top the line covers y 2 to
    // 6, inside the track; at the bottom it covers 62 to 66, outside it, and the intersection
    // removes it.
    img.Fill(sdf::Intersect(track, sdf::Outline(sdf::RoundBox(c + V{0, 2}, {58, 30}, 30), 4)), Rgba{0, 0, 0, 0.12f});
    const V knob{on ? 90.0f : 30.0f, 32};
    Shadow(img, sdf::Circle(knob, 25), Rgba{0, 0, 0, 0.3f}, 2, {0, 2});
    img.Fill(sdf::Circle(knob, 25), paint::Linear(knob + V{0, -25}, knob + V{0, 25}, {{0, Rgba{1, 1, 1, 1}}, {1, Hex(0xEEF0F3)}}));
}

void DrawBoard(Image& img) {
    const Box b = Whole(img);
    // A constant distance of -1e6 counts as deep inside at any point, so coverage is 1 and the
    // fill reaches each pixel up to the border, with no soft edge.
    img.Fill([](V) { return -1e6f; },
             paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFF3DA)}, {0.55f, Hex(0xFFE0BD)}, {1, Hex(0xFFC9A3)}}));
    // Soft bokeh dots at fixed places.
    Image dots(img.Width(), img.Height());
    std::uint32_t seed = 0x2048u;
    auto next = [&seed] {
        // A linear congruential step; the unsigned arithmetic wraps at 32 bits, which the method
        // relies on. The result runs from 0 up to but not including 1. The fixed seed gives the
        // same sequence in each run.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 12; ++i) {
        const V at{next() * b.w, next() * b.h};
        dots.Fill(sdf::Circle(at, 8 + next() * 26), Rgba{1, 1, 1, 0.1f + next() * 0.12f});
    }
    // The dots share one layer, so a single blur softens them and the gradient underneath stays as
    // it is.
    dots.Blur(5);
    img.Draw(dots, 0, 0);
}

// Both boxes start far above the picture: outer spans y from -118 to 190 and inner from -132 to
// 176. Their upper corners are out of sight, so the top is open, and the 14 pixels between them
// are walls and floor. The curves end 42 pixels from the sides, inside the 48 pixel border given
// in the table, so stretching leaves them alone.
void DrawContainer(Image& img) {
    // Walls on the left, right and bottom; the top stays open and stretches with the slice.
    const Sdf outer = sdf::RoundBox({96, 36}, {94, 154}, 40);
    const Sdf inner = sdf::RoundBox({96, 22}, {80, 154}, 26);
    img.Fill(inner, paint::Linear({0, 0}, {0, 192}, {{0, Rgba{1, 1, 1, 0.18f}}, {1, Rgba{1, 1, 1, 0.34f}}}));
    const Sdf walls = sdf::Subtract(outer, inner);
    img.Fill(walls, paint::Linear({0, 0}, {192, 0}, {{0, Hex(0xB97A48)}, {0.5f, Hex(0xD09460)}, {1, Hex(0xA8693A)}}));
    // A light line along the inner edge and a dark one along the outer. An outline lies half on
    // each side of its edge; the intersection keeps only the half on the wood.
    img.Fill(sdf::Intersect(sdf::Outline(inner, 3), walls), Hex(0xF2C594, 0.8f));
    img.Fill(sdf::Intersect(sdf::Outline(outer, 2.5f), walls), Hex(0x7A4A26, 0.8f));
}

// With its round caps the dash covers x from 10.8 to 53.2, and the glow adds at most 6 pixels.
// Both stay inside the 64 pixel width, so repeated tiles join without a visible seam.
void DrawDeathLine(Image& img) {
    const Sdf dash = sdf::Segment({14, 6}, {50, 6}, 3.2f);
    Glow(img, dash, Hex(0xFF3B30, 0.6f), 2);
    img.Fill(dash, Hex(0xFF3B30));
}

// Three boxes round one centre. Their corner curves all end 49 pixels from the sides (3 + 46, 5 +
// 44 and 11 + 38), inside the 56 pixel border of the table entry, so the corners keep their shape
// when the panel is stretched.
void DrawPanel(Image& img) {
    const Sdf panel = sdf::RoundBox({160, 160}, {157, 157}, 46);
    img.Fill(panel, paint::Linear({0, 0}, {0, 320}, {{0, Hex(0xFFFDF7)}, {1, Hex(0xFFF0DA)}}));
    img.Fill(sdf::Outline(sdf::RoundBox({160, 160}, {155, 155}, 44), 4), Hex(0xF1CF9E));
    img.Fill(sdf::Outline(sdf::RoundBox({160, 160}, {149, 149}, 38), 1.5f), Rgba{1, 1, 1, 0.9f});
}

// The gold line is centred at y 56 although the pill is centred at 60, because it follows the
// pill's lit face, which DrawPill raises by half of its lower edge: 0.08 times 112, halved, is
// about 4.5.
void DrawPanelHeader(Image& img) {
    DrawPill(img, {2, 4, 476, 112}, Hex(0xF65A3F), 36);
    img.Fill(sdf::Outline(sdf::RoundBox({240, 56}, {230, 48}, 30), 2), Hex(0xFFD56A, 0.55f));
}

// Paints one picture of a pair: the empty track, or the bar that lies over it. Both share a centre
// and the bar is 2 pixels smaller all round, so a rim of the track stays visible round a full bar.
void DrawProgress(Image& img, bool fill) {
    const V c{200, 20};
    if (!fill) {
        const Sdf track = sdf::RoundBox(c, {198, 18}, 18);
        img.Fill(track, Hex(0x8C6046));
        // The track's outline moved down by 3 is the inner shade. Its upper side covers y 2.5 to
        // 7.5 inside the track, and its lower side starts at 38.5, beyond the track's end at 38,
        // so it is cut away.
        img.Fill(sdf::Intersect(track, sdf::Outline(sdf::RoundBox(c + V{0, 3}, {198, 18}, 18), 5)), Rgba{0, 0, 0, 0.18f});
        // A light sliver along the bottom: the half plane is inside from 36.5 downwards and the
        // track ends at 38.
        img.Fill(sdf::Intersect(track, [](V p) { return 36.5f - p.y; }), Rgba{1, 1, 1, 0.25f});
        return;
    }
    const Sdf bar = sdf::RoundBox(c, {196, 16}, 16);
    img.Fill(bar, paint::Linear({0, 4}, {0, 36}, {{0, Hex(0xFFE36E)}, {1, Hex(0xFF9A2E)}}));
    Gloss(img, sdf::RoundBox(c + V{0, -8}, {188, 6}, 6), 4, 20, 0.5f);
    img.Fill(sdf::Outline(bar, 1.5f), Hex(0xE07B12, 0.6f));
}

// Knob, ring and dot share the centre of a 64 by 64 picture. The ring is 5 wide at radius 21, so
// it covers 18.5 to 23.5 and leaves white on both sides. The 6 pixels round the knob take the
// shadow.
void DrawSliderHandle(Image& img) {
    const V c{32, 32};
    Shadow(img, sdf::Circle(c, 26), Rgba{0, 0, 0, 0.35f}, 2, {0, 2});
    img.Fill(sdf::Circle(c, 26), paint::Linear({0, 6}, {0, 58}, {{0, Rgba{1, 1, 1, 1}}, {1, Hex(0xECEEF2)}}));
    img.Fill(sdf::Outline(sdf::Circle(c, 21), 5), Hex(0xFF9F1C));
    img.Fill(sdf::Circle(c, 8), Hex(0xFFB74D));
}

// The two strokes share the corner (27, 45), where their round caps merge. Growing the tick by 3
// and painting it white first gives an even border that sets the green off from what lies behind.
void DrawCheckmark(Image& img) {
    const Sdf tick = sdf::Union(sdf::Segment({15, 33}, {27, 45}, 5.5f), sdf::Segment({27, 45}, {50, 19}, 5.5f));
    img.Fill(sdf::Grow(tick, 3), Rgba{1, 1, 1, 1});
    img.Fill(tick, Hex(0x2DBE60));
}

// The white disc sits on the pill's round left end, whose centre is 2 + 40 pixels from the left,
// and 1 pixel above the pill's middle, towards the raised face. The space to its right stays
// empty.
void DrawLevelBadge(Image& img) {
    DrawPill(img, {2, 2, 216, 80}, Hex(0xFFB02E), 40);
    const V c{42, 41};
    img.Fill(sdf::Circle(c, 32), Rgba{1, 1, 1, 0.95f});
    img.Fill(sdf::Grow(sdf::Star(c + V{0, 2}, 24, 10, 5, -kPi / 2), 1.5f), Hex(0xF5A623));
}


// --- the board scene ---------------------------------------------------------------------
// The main scene's HUD, container and buttons. Drawn at the size the skin shows them (the
// UI does not nine-slice these), or uniform along the axis the skin stretches them.

TextStyle CaptionStyle(Rgba colour, Rgba outline, float width) {
    // Sets the text colour and its outline and leaves the remaining fields at their defaults.
    // Callers that want no outline pass a transparent colour and a width of 0.
    TextStyle style;
    style.colour = colour;
    style.outline = outline;
    style.outlineWidth = width;
    return style;
}

// A picture drawn at its own size, then scaled into a box of another one.
void DrawScaled(Image& img, const Image& picture, Box into) {
    // Scaling a finished picture shrinks its fixed line widths and margins too, which painting
    // straight into a small box would not. The size is cut to whole pixels and must be at least 1
    // each way, because Scaled divides by it. The position is rounded, as Draw places layers on
    // whole pixels.
    const Image small = picture.Scaled(static_cast<int>(into.w), static_cast<int>(into.h));
    img.Draw(small, static_cast<int>(std::lround(into.x)), static_cast<int>(std::lround(into.y)));
}

// The HUD band across the top: warm orange, rounded lower corners, a gold seam and a soft
// shadow on the board below.
void DrawHeader(Image& img) {
    const float w = static_cast<float>(img.Width());
    // The last 20 rows are kept for the shadow. At 1080 by 320 h is 300, and the box below spans y
    // from -120 to 300 and x from -1 to 1081. Its upper corners and its sides lie outside the
    // picture, so only the lower corners look round.
    const float h = static_cast<float>(img.Height()) - 20;
    const Sdf band = sdf::RoundBox({w * 0.5f, (h - 120) * 0.5f}, {w * 0.5f + 1, (h + 120) * 0.5f}, 56);
    Shadow(img, band, Rgba{0.55f, 0.22f, 0.05f, 0.35f}, 7, {0, 6});
    img.Fill(band, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xFFA043)}, {0.6f, Hex(0xFF7A3A)}, {1, Hex(0xFF6238)}}));
    // Soft lighter rounds at fixed places, like sunlight through leaves.
    Image dots(img.Width(), img.Height());
    std::uint32_t seed = 0x0A11u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 14; ++i) {
        const V at{next() * w, next() * h};
        dots.Fill(sdf::Circle(at, 20 + next() * 60), Rgba{1, 1, 1, 0.05f + next() * 0.07f});
    }
    // Blur must come before Clip. Clipping first would let the blur carry light past the rounded
    // corners again.
    dots.Blur(6);
    dots.Clip(band);
    img.Draw(dots, 0, 0);
    // The line's box is 10 pixels narrower at the sides and 7 higher than the band. The half plane
    // keeps only its part below the middle, so the seam follows the bottom and fades out of use
    // halfway up instead of running to the picture's top.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::RoundBox({w * 0.5f, (h - 120) * 0.5f - 7}, {w * 0.5f - 10, (h + 120) * 0.5f}, 48), 3),
                            [=](V p) { return h * 0.5f - p.y; }),
             Hex(0xFFD56A, 0.85f));
}

// The level badge with the cash features: a red pill with a gold coin.
void DrawLevelCash(Image& img, Fonts& fonts) {
    // Uses the same pill box as DrawLevelBadge, and the coin's box has its centre at (42, 41),
    // where that badge has its disc. Both badges therefore leave the same room on the right.
    DrawPill(img, {2, 2, 216, 80}, Hex(0xE8453C), 40);
    img.Fill(sdf::Outline(sdf::RoundBox({110, 40}, {106, 37}, 37), 2), Hex(0xFFD56A, 0.7f));
    DrawCoin(img, fonts, {9, 8, 66, 66});
}

// A gold disc behind the next level's number.
void DrawLevelNext(Image& img) {
    // A dark gold disc of 29 under a lighter one of 26 leaves a rim of 3 pixels. The middle is
    // left free, as the number is not part of the picture.
    const V c{32, 32};
    Shadow(img, sdf::Circle(c, 28), Rgba{0.45f, 0.2f, 0, 0.35f}, 2, {0, 2});
    img.Fill(sdf::Circle(c, 29), Hex(0xD9961C));
    img.Fill(sdf::Circle(c, 26), paint::Radial(c + V{-8, -10}, 40, {{0, Hex(0xFFF1B8)}, {0.5f, Hex(0xF9CD4A)}, {1, Hex(0xE3A526)}}));
    Gloss(img, sdf::Ellipse(c + V{0, -12}, 16, 8), 6, 24, 0.4f);
}

// The balance capsule: a coin, room for the amount, and a "提现" tag.
void DrawMoneyCapsule(Image& img, Fonts& fonts) {
    // The capsule's left end is a half circle round (42, 44). The coin's box, 80 square at (2, 4),
    // has the same centre, so the coin fits into the end with an even margin; moving one means
    // moving the other.
    const Sdf capsule = sdf::RoundBox({175, 44}, {171, 38}, 38);
    img.Fill(capsule, paint::Linear({0, 6}, {0, 82}, {{0, Hex(0xA3251E, 0.72f)}, {1, Hex(0x7E1614, 0.78f)}}));
    img.Fill(sdf::Outline(capsule, 2.5f), Hex(0xFFD56A, 0.9f));
    DrawCoin(img, fonts, {2, 4, 80, 80});
    DrawPill(img, {248, 18, 94, 52}, Hex(0xFFC233), 26);
    // Centred at y 42 while the tag's box is centred at 44, because DrawPill raises its lit face
    // by half of its lower edge: 0.08 times 52, halved, is about 2 pixels.
    DrawText(img, fonts, "提现", {295, 42}, 28, 80, CaptionStyle(Hex(0xB8261E), Rgba{1, 1, 1, 0.6f}, 1));
}

// The 0.3 yuan button: a cream capsule with a red packet and "0.3元"; the skin lays the
// progress bar and the percentage over its right part.
void DrawButton03(Image& img, Fonts& fonts) {
    // The capsule covers 4 to 496 by 6 to 90. The packet's box, 54 by 72, keeps the 3 to 4 shape
    // of the full-size packet and is centred on the same height: 12 + 36 = 48.
    const Sdf capsule = sdf::RoundBox({250, 48}, {246, 42}, 42);
    Shadow(img, capsule, Rgba{0.5f, 0.15f, 0, 0.35f}, 3, {0, 3});
    img.Fill(capsule, paint::Linear({0, 6}, {0, 90}, {{0, Hex(0xFFFCF2)}, {1, Hex(0xFFE9C7)}}));
    img.Fill(sdf::Outline(capsule, 3), Hex(0xFFB25B));
    DrawRedPacket(img, fonts, {18, 12, 54, 72});
    DrawText(img, fonts, "0.3元", {122, 48}, 32, 96, CaptionStyle(Hex(0xE8412C), Rgba{1, 1, 1, 0.8f}, 1.5f));
}

// Sizes itself from the image. The radius equals the bar's half height, so the ends are half
// circles; at 230 by 26 r is 12. As in DrawProgress, fill chooses between the empty track with its
// inner shade and the full bar.
void DrawBar(Image& img, bool fill) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    const V c{w * 0.5f, h * 0.5f};
    const float r = h * 0.5f - 1;
    const Sdf bar = sdf::RoundBox(c, {w * 0.5f - 1, r}, r);
    if (!fill) {
        img.Fill(bar, Hex(0xF1D3AE));
        // Moved down by 3 and 4 wide, this outline covers y 2 to 6 at the top, while its lower
        // side leaves the bar and is removed by the intersection.
        img.Fill(sdf::Intersect(bar, sdf::Outline(sdf::RoundBox(c + V{0, 3}, {w * 0.5f - 1, r}, r), 4)), Rgba{0.4f, 0.2f, 0, 0.18f});
        return;
    }
    img.Fill(bar, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xFFE36E)}, {1, Hex(0xFF8A2E)}}));
    Gloss(img, sdf::RoundBox(c + V{0, -h * 0.2f}, {w * 0.5f - r, h * 0.16f}, h * 0.16f), 1, h * 0.5f, 0.55f);
    img.Fill(sdf::Outline(bar, 1.2f), Hex(0xE0701A, 0.6f));
}

// The box that says how much is left to earn before the next withdrawal.
void DrawTipBox(Image& img) {
    // The radius equals the half height of 38, so the box is a capsule from x 4 to 496. It is
    // slightly see-through, and no text is painted on it.
    const Sdf box = sdf::RoundBox({250, 42}, {246, 38}, 38);
    img.Fill(box, Rgba{1, 1, 1, 0.9f});
    img.Fill(sdf::Outline(box, 2.5f), Hex(0xFFC58A));
}

// A yellow speech bubble with its tail at the lower left.
void DrawBubble(Image& img, Fonts& fonts) {
    // Box and tail are joined before anything is painted, so shadow and outline follow the whole
    // bubble and no line crosses the root of the tail.
    const Sdf bubble = sdf::Union(sdf::RoundBox({78, 28}, {70, 24}, 22), sdf::Polygon({{26, 44}, {50, 44}, {18, 62}}));
    Shadow(img, bubble, Rgba{0.5f, 0.2f, 0, 0.3f}, 2, {0, 2});
    img.Fill(bubble, Hex(0xFFE45C));
    img.Fill(sdf::Outline(bubble, 1.5f), Hex(0xF2A516));
    DrawText(img, fonts, "秒到账", {78, 28}, 26, 120, CaptionStyle(Hex(0xD4312A), Rgba{0, 0, 0, 0}, 0));
}

// The points mirror each other about x = 28, the middle of the 56 pixel picture: tips at 6, 28 and
// 50, notches at 17 and 39. The gems at 17, 28 and 39 keep that symmetry. Growing by 1.5 blunts
// the tips.
void DrawCrown(Image& img) {
    const Sdf crown = sdf::Grow(sdf::Polygon({{6, 14}, {17, 24}, {28, 6}, {39, 24}, {50, 14}, {46, 38}, {10, 38}}), 1.5f);
    Shadow(img, crown, Rgba{0.45f, 0.2f, 0, 0.35f}, 1.5f, {0, 1.5f});
    img.Fill(crown, paint::Linear({0, 4}, {0, 40}, {{0, Hex(0xFFF1A8)}, {1, Hex(0xF2A516)}}));
    img.Fill(sdf::Outline(crown, 1.2f), Hex(0xC07F14, 0.8f));
    for (const V gem : {V{17, 32}, V{28, 31}, V{39, 32}}) img.Fill(sdf::Circle(gem, 3), Hex(0xE8413B));
}

// The drag bar: a light rail with arrows pointing outwards, in a taller tap area. The rail
// keeps clear of the ends, where the feature buttons stand over it.
void DrawDragBar(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    const V c{w * 0.5f, h * 0.5f};
    // Half the rail's length, with 92 pixels kept free at each end: in a picture 1000 wide it is
    // 408 and the rail runs from 92 to 908. The arrows below are placed from the same value.
    const float half = w * 0.5f - 92;
    const Sdf rail = sdf::RoundBox(c, {half, 8}, 8);
    Shadow(img, rail, Rgba{0.6f, 0.3f, 0.1f, 0.25f}, 2, {0, 2});
    img.Fill(rail, paint::Linear(c + V{0, -8}, c + V{0, 8}, {{0, Rgba{1, 1, 1, 0.95f}}, {1, Hex(0xFFE7CF, 0.9f)}}));
    img.Fill(sdf::Outline(rail, 1.5f), Hex(0xF0A060, 0.7f));
    for (int i = 0; i < 2; ++i) {
        // Distance of an arrow from the centre, two per side and 22 pixels apart. At 1000 wide dx
        // is 374 and 352, so the tips lie at 884 and 862 on the right and at 116 and 138 on the
        // left. The inner pair is fainter, 0.55 against 0.9.
        const float dx = half - 34 - static_cast<float>(i) * 22;
        for (const float side : {-1.0f, 1.0f}) {
            const V tip = c + V{side * (dx + 10), 0};
            // The arms run from the tip back towards the middle, 10 pixels in and 11 up or down.
            // Multiplying by side mirrors them, so the arrows point outwards at both ends.
            const Sdf chevron = sdf::Union(sdf::Segment(tip + V{-side * 10, -11}, tip, 3.5f),
                                           sdf::Segment(tip, tip + V{-side * 10, 11}, 3.5f));
            img.Fill(chevron, Hex(0xFF8A3D, 0.9f - static_cast<float>(i) * 0.35f));
        }
    }
}

// The death line across the container: red dashes with a faint glow.
void DrawDeathLineLong(Image& img) {
    const float w = static_cast<float>(img.Width()), y = static_cast<float>(img.Height()) * 0.5f;
    // Only whole steps of 64 are used, each a dash of 40 and a gap of 24. At 1000 wide that makes
    // 15 dashes. The last gap is not needed, hence the + 24 below: start is (1000 - 960 + 24) / 2
    // = 32, and the last dash ends at 968, 32 from the right.
    const int count = static_cast<int>(w / 64);
    const float start = (w - static_cast<float>(count) * 64 + 24) * 0.5f;
    Image dashes(img.Width(), img.Height());
    for (int i = 0; i < count; ++i) {
        const float x = start + static_cast<float>(i) * 64;
        // The segment runs from x + 3 to x + 37 and its caps add 3 pixels at each end, so a dash
        // is exactly 40 long.
        dashes.Fill(sdf::Segment({x + 3, y}, {x + 37, y}, 3), Hex(0xFF3B30));
    }
    // The glow is made from a copy, so the sharp dashes survive the blur. It is drawn first and
    // the dashes go on top.
    Image glow = dashes;
    glow.Blur(2);
    img.Draw(glow, 0, 0, 0.8f);
    img.Draw(dashes, 0, 0);
}

// One glass wall of the container, the same all the way up; `innerRight` puts its bright
// inner edge on the right (the left wall).
void DrawWall(Image& img, bool innerRight) {
    // The colour depends on x alone, which is what allows the picture to be stretched upwards to
    // any height.
    const float w = static_cast<float>(img.Width());
    img.Fill([](V) { return -1e6f; }, [=](V p) {
        // innerRight mirrors the wall. At a width of 44 the thresholds give, from the inner edge,
        // 3 white columns, 3 pale blue ones, then a mix that changes slowly, and 4 blue columns at
        // the outer edge. The mix divides by 0.86 so that it has reached its second colour where
        // the blue line begins.
        const float t = innerRight ? p.x / w : 1 - p.x / w;  // 0 outside, 1 at the inner edge
        if (t > 0.93f) return Rgba{1, 1, 1, 1};
        if (t > 0.86f) return Hex(0x7CC4EC, 0.95f);
        if (t < 0.08f) return Hex(0x8CCBEE, 0.9f);
        return Mix(Hex(0xD4EEFF, 0.7f), Hex(0xB3E0FA, 0.85f), t / 0.86f);
    });
}

// The glass inside the container: clear in the middle, a little whiter towards the walls,
// with a faint reflection; the same all the way up. Its outermost columns, under the walls,
// are solid.
void DrawGlass(Image& img) {
    const float w = static_cast<float>(img.Width());
    img.Fill([](V) { return -1e6f; }, [=](V p) {
        // Two full columns on each side are solid white, which covers the seam where the walls lie
        // over the glass.
        if (p.x < 2 || p.x > w - 2) return Rgba{1, 1, 1, 1};
        const float u = p.x / w;
        // u runs from 0 to 1 across the glass. The sixth power keeps edge close to 0 over most of
        // the width and lets it climb near the walls: it is 0.016 a quarter of the way in and 1 at
        // the border.
        const float edge = std::pow(std::fabs(u - 0.5f) * 2, 6.0f);
        // The reflection is a narrow ridge at 14 percent of the width that fades to nothing 3.5
        // percent to either side. At its peak the opacity is 0.3 + 0.05 + 0.25, about 0.6, against
        // 0.3 in the middle.
        const float shine = std::max(0.0f, 1 - std::fabs(u - 0.14f) / 0.035f);
        return Rgba{1, 1, 1, 0.3f + 0.35f * edge + 0.25f * shine};
    });
}

// The stand the container sits on: a lit lip along the top edge (the floor the balls rest
// on), then warm wood with a few grain lines, down past the bottom of any screen.
void DrawBase(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    // The wood's gradient covers the whole picture first; grain, lip, lines and shade follow on
    // top of it in that order.
    img.Fill([](V) { return -1e6f; }, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xF0B27A)}, {0.4f, Hex(0xE29A5E)}, {1, Hex(0xCF8247)}}));
    std::uint32_t seed = 0xBA5Eu;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 9; ++i) {
        // Grain lines begin at y 40 or lower, clear of the lip and its dark edge, and at least 20
        // pixels above the bottom. The other end may lie up to 3 pixels higher or lower, so the
        // lines are not quite level.
        const float y = 40 + next() * (h - 60);
        const float x0 = next() * w * 0.6f, len = 140 + next() * 360;
        img.Fill(sdf::Segment({x0, y}, {x0 + len, y + (next() - 0.5f) * 6}, 1.6f), Hex(0xB9703A, 0.22f));
    }
    // A half plane: inside above y = 22. This is the lip along the top, painted over the wood
    // across the full width.
    img.Fill([](V p) { return p.y - 22; }, paint::Linear({0, 0}, {0, 22}, {{0, Hex(0xFFE2BC)}, {1, Hex(0xF6BE86)}}));
    // The distance to a horizontal line less half its thickness gives a band without ends. This
    // one covers y 1.5 to 4.5, and the dark one below covers 21.5 to 26.5, over the lip's lower
    // edge.
    img.Fill([](V p) { return std::fabs(p.y - 3) - 1.5f; }, Rgba{1, 1, 1, 0.9f});
    img.Fill([](V p) { return std::fabs(p.y - 24) - 2.5f; }, Hex(0xB8692F, 0.8f));
    // The shade under the lip, from 28 to 40 before blurring, has its own layer so that the lines
    // above stay sharp.
    Image shade(img.Width(), img.Height());
    shade.Fill([](V p) { return std::fabs(p.y - 34) - 6; }, Rgba{0.35f, 0.15f, 0, 0.25f});
    shade.Blur(4);
    img.Draw(shade, 0, 0);
}

// A round feature button with its caption on a ribbon below, 128x150.
void SideIcon(Image& img, Fonts& fonts, Rgba badge, const std::string& caption, const std::function<void(Image&, V)>& glyph) {
    // The symbol comes from a callback that receives the disc's centre, so each button supplies
    // only what differs. It runs after the gloss and before the ribbon: the symbol is not
    // whitened, and the ribbon covers what hangs down below y 109. Coordinates fit a 128 by 150
    // picture.
    const V c{64, 58};
    const Sdf disc = sdf::Circle(c, 52);
    Shadow(img, disc, Rgba{0.45f, 0.18f, 0, 0.35f}, 3, {0, 3});
    img.Fill(disc, Rgba{1, 1, 1, 1});
    // The badge colour fills radius 47 on the white disc of 52, which leaves a white ring of 5
    // pixels.
    img.Fill(sdf::Circle(c, 47), paint::Linear({0, 10}, {0, 106}, {{0, Lighten(badge, 0.25f)}, {1, Darken(badge, 0.1f)}}));
    Gloss(img, sdf::Ellipse(c + V{0, -24}, 30, 14), 12, 44, 0.3f);
    glyph(img, c);
    const Sdf ribbon = sdf::RoundBox({64, 128}, {60, 19}, 19);
    Shadow(img, ribbon, Rgba{0.4f, 0.1f, 0, 0.3f}, 2, {0, 2});
    img.Fill(ribbon, paint::Linear({0, 109}, {0, 147}, {{0, Hex(0xF0553F)}, {1, Hex(0xC8302A)}}));
    img.Fill(sdf::Outline(ribbon, 1.5f), Hex(0xFFD56A, 0.8f));
    DrawText(img, fonts, caption, {64, 128}, 24, 108, CaptionStyle(Rgba{1, 1, 1, 1}, Hex(0x8E1B16, 0.6f), 1));
}

// The page is centred 4 pixels below c because two binder rings stick out 5 pixels above its top
// edge. The character sits at c.y + 10, in the white part under the red head.
void GlyphCalendar(Image& img, Fonts& fonts, V c) {
    const Sdf page = sdf::RoundBox(c + V{0, 4}, {27, 25}, 7);
    Shadow(img, page, Rgba{0, 0, 0, 0.25f}, 2, {0, 2});
    img.Fill(page, Rgba{1, 1, 1, 1});
    // Keeps the part of the page above c.y - 8. The page's top is at c.y - 21, so the red head is
    // 13 pixels high and takes over the page's rounded corners.
    img.Fill(sdf::Intersect(page, [=](V p) { return p.y - (c.y - 8); }), Hex(0xE8413B));
    for (const float dx : {-12.0f, 12.0f}) img.Fill(sdf::Segment(c + V{dx, -26}, c + V{dx, -16}, 3.2f), Hex(0x5A3A2A));
    DrawText(img, fonts, "签", c + V{0, 10}, 28, 40, CaptionStyle(Hex(0xE8413B), Rgba{0, 0, 0, 0}, 0));
}

void GlyphRain(Image& img, Fonts& fonts, V c) {
    // The packet is painted once at 60 by 80 and stamped three times at 28 by 37, which is cheaper
    // than painting it each time and keeps its fixed line widths in proportion.
    Image packet(60, 80);
    DrawRedPacket(packet, fonts, Whole(packet));
    const V spots[] = {{-24, -14}, {18, -22}, {-2, 12}};
    // Subtracting 14 and 18, about half of the copy's size, centres it on its spot. The third copy
    // lies lower and is drawn last, so it covers the others where they meet.
    for (const V s : spots) DrawScaled(img, packet, {c.x + s.x - 14, c.y + s.y - 18, 28, 37});
    for (const V s : {V{24, 14}, V{-26, 22}}) DrawCoin(img, fonts, {c.x + s.x - 9, c.y + s.y - 9, 18, 18});
}

// Positions are offsets from c, so the cart follows the disc's centre. Handle, basket, lower bar
// and wheels are all white and read as one silhouette, with a shadow under the basket only.
void GlyphCart(Image& img, V c) {
    const Rgba white{1, 1, 1, 1};
    const Sdf basket = sdf::Grow(sdf::Polygon({c + V{-24, -16}, c + V{30, -16}, c + V{22, 10}, c + V{-17, 10}}), 2);
    Shadow(img, basket, Rgba{0, 0, 0, 0.22f}, 2, {0, 2});
    img.Fill(sdf::Segment(c + V{-36, -26}, c + V{-24, -16}, 3.5f), white);
    img.Fill(basket, white);
    // The slats use the same pink as this button's badge in PictureTable, so they look like gaps
    // in the basket. A new badge colour needs the same change here.
    for (const float x : {-8.0f, 6.0f, 20.0f}) img.Fill(sdf::Segment(c + V{x, -12}, c + V{x - 2, 6}, 1.6f), Hex(0xFF6B9A, 0.7f));
    img.Fill(sdf::Segment(c + V{-17, 16}, c + V{24, 16}, 2.5f), white);
    for (const float x : {-12.0f, 16.0f}) img.Fill(sdf::Circle(c + V{x, 25}, 6), white);
}

// The handle runs at 45 degrees from the lower left to the upper right. The head is turned by
// 0.785, a quarter of pi, so its long axis falls to the right and stands square to the handle.
void GlyphHammer(Image& img, V c) {
    const Sdf handle = sdf::Segment(c + V{-22, 26}, c + V{6, -2}, 5);
    const Sdf head = sdf::RotatedRoundBox(c + V{11, -9}, {22, 11}, 4, 0.785f);
    // One shadow for both parts, painted before either, so the head casts none on the handle.
    Shadow(img, sdf::Union(handle, head), Rgba{0, 0, 0, 0.25f}, 2, {0, 2});
    img.Fill(handle, paint::Linear(c + V{-22, 26}, c + V{6, -2}, {{0, Hex(0x8B5A2B)}, {1, Hex(0xC08552)}}));
    img.Fill(head, paint::Linear(c + V{0, -26}, c + V{20, 6}, {{0, Hex(0xF4F6F9)}, {1, Hex(0x9AA3AE)}}));
    img.Fill(sdf::Outline(head, 1.2f), Hex(0x5C6678, 0.6f));
    img.Fill(sdf::Star(c + V{-22, -20}, 9, 2.5f, 4, 0), Rgba{1, 1, 1, 0.95f});
    img.Fill(sdf::Star(c + V{26, 20}, 6, 1.8f, 4, 0), Rgba{1, 1, 1, 0.9f});
}

// A special-ball button: a rounded pad with the ball and its name, 172x172.
void DrawSpecialPad(Image& img, Fonts& fonts, bool universal) {
    // Both pads share this layout; universal chooses the colours, the ball and the name.
    // Coordinates fit a 172 by 172 picture.
    const V c{86, 84};
    const Sdf pad = sdf::RoundBox(c, {82, 80}, 36);
    const Rgba top = universal ? Hex(0xB987FF) : Hex(0x6F7F9E);
    const Rgba bottom = universal ? Hex(0x7A48E0) : Hex(0x3A4457);
    Shadow(img, pad, Rgba{0.3f, 0.1f, 0, 0.4f}, 4, {0, 4});
    img.Fill(pad, paint::Linear({0, 4}, {0, 164}, {{0, top}, {1, bottom}}));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {78, 76}, 32), 3), Rgba{1, 1, 1, 0.85f});
    Gloss(img, sdf::RoundBox(c + V{0, -46}, {62, 22}, 22), 10, 70, 0.28f);
    // The ball is painted at 160 by 160, the size of its own picture, and then scaled to 100.
    // Painted directly at 100 its fixed outlines and glows would look too heavy.
    Image ball(160, 160);
    if (universal) {
        DrawUniversal(ball, fonts);
    } else {
        DrawGravity(ball, fonts);
    }
    DrawScaled(img, ball, {c.x - 50, 14, 100, 100});
    const Sdf ribbon = sdf::RoundBox({86, 138}, {58, 18}, 18);
    // Derived from the pad's lower colour, so the name's ribbon matches either pad without a
    // constant of its own.
    img.Fill(ribbon, Darken(bottom, 0.35f));
    DrawText(img, fonts, universal ? "万能球" : "重力球", {86, 138}, 24, 104, CaptionStyle(Rgba{1, 1, 1, 1}, Rgba{0, 0, 0, 0}, 0));
}

// A white disc of 25 under a red one of 22 leaves a white border of 3 pixels. No number is
// painted, so the same badge fits any count.
void DrawCountBadge(Image& img) {
    const V c{28, 28};
    Shadow(img, sdf::Circle(c, 24), Rgba{0, 0, 0, 0.3f}, 2, {0, 2});
    img.Fill(sdf::Circle(c, 25), Rgba{1, 1, 1, 1});
    img.Fill(sdf::Circle(c, 22), paint::Linear({0, 6}, {0, 50}, {{0, Hex(0xFF6A55)}, {1, Hex(0xE0262C)}}));
}

// The marquee bar: a dark translucent pill with a gold loudspeaker at the left.
void DrawBroadcast(Image& img) {
    // The horn uses the same kind of outline as Speaker but in fixed places at the left end, with
    // a single sound arc opening to the right. The remaining width stays empty.
    const Sdf pill = sdf::RoundBox({380, 30}, {378, 28}, 28);
    img.Fill(pill, Rgba{0.18f, 0.05f, 0.02f, 0.55f});
    const Sdf horn = sdf::Grow(sdf::Polygon({{22, 24}, {30, 24}, {44, 14}, {44, 46}, {30, 36}, {22, 36}}), 2);
    img.Fill(horn, Hex(0xFFD23F));
    img.Fill(sdf::Arc({46, 30}, 10, 3, -0.8f, 0.8f), Hex(0xFFD23F));
}

// A dark translucent pill with a gold rim behind a short tip.
void DrawTipsBack(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    // Sized from the image with a margin of 2 and a radius equal to the half height, so the ends
    // stay round at other sizes.
    const Sdf pill = sdf::RoundBox({w * 0.5f, h * 0.5f}, {w * 0.5f - 2, h * 0.5f - 2}, h * 0.5f - 2);
    img.Fill(pill, Rgba{0.12f, 0.05f, 0.02f, 0.78f});
    // Shrinking the pill by 1.5 puts the 2.5 pixel line between 0.25 and 2.75 pixels inside the
    // edge, so the rim does not widen the pill.
    img.Fill(sdf::Outline(sdf::Grow(pill, -1.5f), 2.5f), Hex(0xFFD56A));
}

// A plain light card for messages over a dimmed screen.
void DrawCard(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    // The 10 pixels round the card take the shadow. The border line's box is 4 pixels smaller on
    // each side with a radius 4 smaller, which keeps it parallel to the card's edge round the
    // corners.
    const Sdf card = sdf::RoundBox({w * 0.5f, h * 0.5f}, {w * 0.5f - 10, h * 0.5f - 10}, 40);
    Shadow(img, card, Rgba{0, 0, 0, 0.35f}, 5, {0, 4});
    img.Fill(card, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xFFFDF7)}, {1, Hex(0xFFF0DA)}}));
    img.Fill(sdf::Outline(sdf::RoundBox({w * 0.5f, h * 0.5f}, {w * 0.5f - 14, h * 0.5f - 14}, 36), 4), Hex(0xF1CF9E));
}

// The signal fan, greyed and struck through: no network.
void DrawNoSignal(Image& img) {
    const V c{80, 108};
    const Rgba grey = Hex(0x9AA3AE);
    for (int i = 0; i < 3; ++i) {
        // Negative angles point up, so this is a quarter circle opening upwards round the dot at
        // c. The radii are 28, 54 and 80; with a stroke of 12 that leaves gaps of 14 pixels
        // between the arcs.
        img.Fill(sdf::Arc(c, 28 + static_cast<float>(i) * 26, 12, -kPi * 0.75f, -kPi * 0.25f), grey);
    }
    img.Fill(sdf::Circle(c, 10), grey);
    // A white stroke of radius 8 goes under the red one of 5, so 3 pixels of white separate the
    // slash from the grey fan.
    img.Fill(sdf::Segment({34, 18}, {126, 110}, 8), Rgba{1, 1, 1, 1});
    img.Fill(sdf::Segment({34, 18}, {126, 110}, 5), Hex(0xE8413B));
}

// The red envelope ornament in a soft gold glow.
void DrawEnvelopeOrnament(Image& img, Fonts& fonts) {
    // The glow's box is almost the size of the packet painted over it, so only the blurred rim
    // remains visible. The packet keeps 16 to 18 pixels from the border for it.
    Glow(img, sdf::RoundBox({60, 76}, {40, 54}, 12), Hex(0xFFD23F, 0.75f), 9);
    DrawRedPacket(img, fonts, {18, 16, 84, 116});
}

// The soft light that turns behind the balance and the red envelope: twelve gold rays fading
// towards the rim over a faint warm glow, so that the turning shows only in the rays.
void DrawMoneyLight(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float r = std::min(b.w, b.h) * 0.5f;
    // The method of DrawRays with 12 sectors and softer sides: a ray is at full strength up to
    // about 0.137 from its sector's middle and gone at 0.28. The power of 1.3 makes the light fall
    // off faster towards the rim than the 0.8 used there.
    img.Fill(sdf::Circle(c, r), [=](V p) {
        const V d = p - c;
        const float a = std::atan2(d.y, d.x) / (2 * kPi) * 12;
        const float f = a - std::floor(a);
        const float ray = std::clamp((0.28f - std::fabs(f - 0.5f)) * 7, 0.0f, 1.0f);
        const float fade = std::pow(std::max(0.0f, 1 - Length(d) / r), 1.3f);
        return Rgba{1, 0.87f, 0.38f, 0.8f * ray * fade};
    });
    // The second stop keeps the colour and drops only the alpha, so the glow fades out without
    // drifting towards another colour. Being round, it looks the same while the picture turns.
    img.Fill(sdf::Circle(c, r * 0.6f), paint::Radial(c, r * 0.6f, {{0, Hex(0xFFF0B0)}, {1, Hex(0xFFF0B0, 0)}}));
}

// --- the loading screen and the consent dialog -------------------------------------------

// A pseudo-random sequence in [0, 1) that is the same on every run.
struct FixedRandom {
    // The whole state. Each call replaces it, so the order of calls decides which value goes
    // where, and one extra call shifts everything that follows.
    std::uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        // The high 24 bits are used because the low bits of such a generator repeat after short
        // periods. 24 bits also fit a float exactly, so the result cannot round up to 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
};

// The loading screen's backdrop, stretched over the whole canvas: a warm sky with a soft
// glow high up (behind the logo) and drifting light dots; no shape that minds stretching.
void DrawLoadBackground(Image& img) {
    const Box b = Whole(img);
    img.Fill([](V) { return -1e6f; }, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFE9C4)}, {0.45f, Hex(0xFFD2A6)},
                                                                        {1, Hex(0xFF9E7A)}}));
    Image glow(img.Width(), img.Height());
    // The circle only limits the area; the opacity comes from the function, which squares t so
    // that the light falls off quickly from the centre. It reaches 0 at the circle's edge, so no
    // rim shows.
    glow.Fill(sdf::Circle(b.At(0.5f, 0.27f), b.w * 0.55f), [=](V p) {
        const float t = std::max(0.0f, 1 - Length(p - b.At(0.5f, 0.27f)) / (b.w * 0.55f));
        return Rgba{1, 0.98f, 0.9f, 0.75f * t * t};
    });
    img.Draw(glow, 0, 0);
    // Slanted light bands, very faint.
    Image bands(img.Width(), img.Height());
    for (int i = 0; i < 5; ++i) {
        const float x = b.w * (0.1f + 0.2f * static_cast<float>(i));
        // Half widths alternate between 14 and 20. The half length is the picture's full height,
        // so even with a tilt of 0.35, about 20 degrees, the ends of the bands stay out of sight.
        bands.Fill(sdf::RotatedRoundBox({x, b.h * 0.5f}, {14 + 6 * static_cast<float>(i % 2), b.h}, 0, 0.35f),
                   Rgba{1, 1, 1, 0.06f});
    }
    bands.Blur(4);
    img.Draw(bands, 0, 0);
    Image dots(img.Width(), img.Height());
    FixedRandom next{0x10ADu};
    for (int i = 0; i < 22; ++i) {
        const V at{next() * b.w, next() * b.h};
        dots.Fill(sdf::Circle(at, 4 + next() * 18), Rgba{1, 1, 1, 0.1f + next() * 0.16f});
    }
    // Blurred on a layer of its own, after the bands have already been composited, so the two
    // effects keep different softness.
    dots.Blur(3);
    img.Draw(dots, 0, 0);
}

// The mask grown by `width`: stamped round several circles, so that a thick outline keeps
// round, even edges.
Image Thickened(const Image& mask, float width, int pad) {
    // The result is larger than the mask by pad on each side, and callers must shift it back by
    // pad when they draw it. pad has to hold width and the spread of the blurs, since Draw cuts
    // off what falls outside.
    Image out(mask.Width() + pad * 2, mask.Height() + pad * 2);
    const int steps = 40;
    // Stamping on the outer circle alone could leave holes where the letter strokes are thinner
    // than width. The two inner circles and the final stamp in the middle fill them.
    for (const float share : {0.34f, 0.67f, 1.0f}) {
        const float r = width * share;
        for (int i = 0; i < steps; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / steps;
            // Draw places layers on whole pixels, so the 40 positions are rounded. The light blur
            // at the end smooths the small steps this leaves in the edge.
            out.Draw(mask, pad + static_cast<int>(std::lround(std::cos(a) * r)),
                     pad + static_cast<int>(std::lround(std::sin(a) * r)));
        }
    }
    out.Draw(mask, pad, pad);
    out.Blur(0.8f);
    return out;
}

// Text filled with a vertical gradient and a gloss on its upper half, inside a white inner
// outline and a dark outer one with a drop shadow, centred on `centre` and shrunk to fit
// `maxWidth`.
void DrawGradientText(Image& img, Fonts& fonts, const std::string& utf8, V centre, int pixelSize, float maxWidth,
                      const Stops& fill) {
    // The text is rendered once to measure it. If it is too wide, the size is reduced in
    // proportion and the text rendered anew, which stays sharper than scaling the mask.
    int size = pixelSize;
    Image mask = fonts.Mask(utf8, size, true);
    if (maxWidth > 0 && mask.Width() > maxWidth) {
        // Rounded down so the text does not end up wider than asked: size 190 with a mask of 800
        // pixels and a limit of 620 gives 147.25, so 147. Below 6 the size no longer shrinks, and
        // very long texts may then exceed maxWidth.
        size = std::max(6, static_cast<int>(std::floor(static_cast<float>(size) * maxWidth / mask.Width())));
        mask = fonts.Mask(utf8, size, true);
    }
    // With no mask there is nothing to thicken or fill, so img stays unchanged.
    if (mask.Width() == 0) return;
    const float px = static_cast<float>(size);
    const float outerWidth = px * 0.09f, innerWidth = px * 0.045f;
    // Room round the mask for the outer outline of 0.09 px plus 0.12 px for the blurs, which
    // cannot grow an image. At size 190 that is 17.1 + 22.8, rounded up to 40.
    const int pad = static_cast<int>(std::ceil(outerWidth + px * 0.12f));
    // Top-left corner of the bare mask. The thickened layers are pad pixels larger on each side
    // and are therefore drawn at left - pad and top - pad, which lines all of them up.
    const int left = static_cast<int>(std::lround(centre.x - static_cast<float>(mask.Width()) / 2));
    const int top = static_cast<int>(std::lround(centre.y - static_cast<float>(mask.Height()) / 2));

    Image outer = Thickened(mask, outerWidth, pad);
    // Copied before outer gets its own colour and blurred only here, so the outline itself stays
    // sharp. Recolour uses nothing but the alpha, so one thickened mask serves both.
    Image shadow = outer;
    shadow.Recolour(Hex(0x7A2A08, 0.5f));
    shadow.Blur(px * 0.03f);
    img.Draw(shadow, left - pad, top - pad + static_cast<int>(std::lround(px * 0.06f)));
    outer.Recolour(Hex(0xB8470F));
    img.Draw(outer, left - pad, top - pad);
    // The white outline is half as wide as the dark one and drawn over it, so a dark rim of 0.045
    // px remains outside and the letters fill the middle.
    Image inner = Thickened(mask, innerWidth, pad);
    inner.Recolour(Rgba{1, 1, 1, 1});
    img.Draw(inner, left - pad, top - pad);

    const float h = static_cast<float>(mask.Height());
    for (int y = 0; y < mask.Height(); ++y) {
        // Runs from 0 in the first row to 1 in the last, so the gradient spans the mask's height,
        // not the image's. The lower limit of 1 avoids dividing by zero on a mask one row high.
        const float t = static_cast<float>(y) / std::max(1.0f, h - 1);
        Rgba c = Sample(fill, t);
        // The gloss: 35 percent white in the top row, fading to none at 45 percent of the height.
        if (t < 0.45f) c = Mix(c, Rgba{1, 1, 1, 1}, 0.35f * (1 - t / 0.45f));
        for (int x = 0; x < mask.Width(); ++x) {
            std::uint8_t px8[4];
            // Only the mask's alpha is used, as coverage for the row's colour; the mask's own
            // colour plays no part.
            mask.Pixel8(x, y, px8);
            if (px8[3] == 0) continue;
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= img.Width() || ty >= img.Height()) continue;
            img.Over(tx, ty, c, static_cast<float>(px8[3]) / 255.0f);
        }
    }
}

// A numbered ball of the board at `diameter`, with a soft shadow, drawn into `img`.
void PlaceBall(Image& img, Fonts& fonts, int index, int diameter, V centre) {
    // DrawBall fills the image it is given, so the ball gets a square image of its own and is then
    // placed with its centre on `centre`, rounded to whole pixels.
    Image ball(diameter, diameter);
    DrawBall(ball, fonts, index);
    const float r = static_cast<float>(diameter) * 0.5f;
    // The shadow's circle is 8 percent smaller than the ball and moved down by 0.12 r, so it shows
    // mainly below. It is painted into img before the ball covers it.
    Shadow(img, sdf::Circle(centre, r * 0.92f), Rgba{0.45f, 0.15f, 0, 0.3f}, 5, {0, r * 0.12f});
    img.Draw(ball, static_cast<int>(std::lround(centre.x - r)), static_cast<int>(std::lround(centre.y - r)));
}

// The game's logo: "Zephyra" in bubbly gradient letters between two of the board's balls,
// on a red ribbon that reads 合成数字球.
void DrawLogo(Image& img, Fonts& fonts) {
    const Box b = Whole(img);
    // Index 0 is the ball that reads 2 and index 2 the one that reads 8. They are painted first,
    // so ribbon and letters may overlap them.
    PlaceBall(img, fonts, 0, 124, {72, 96});
    PlaceBall(img, fonts, 2, 150, {b.w - 82, 206});
    // The ribbon: two folded tails behind a band.
    const V rc{b.w * 0.5f, 318};
    const Rgba red = Hex(0xE8412C), dark = Hex(0xA8231B);
    for (const float side : {-1.0f, 1.0f}) {
        // side multiplies only the x offsets, so one list of points gives both tails. The corner
        // at 262 lies further in than the two at 290 and makes the notch in the tail's end.
        const Sdf tail = sdf::Polygon({rc + V{side * 190, -26}, rc + V{side * 290, -26}, rc + V{side * 262, 4},
                                       rc + V{side * 290, 40}, rc + V{side * 190, 40}});
        Shadow(img, tail, Rgba{0.4f, 0.1f, 0, 0.3f}, 3, {0, 4});
        img.Fill(tail, Darken(red, 0.12f));
        // A dark triangle below the tail's inner end suggests the fold where the ribbon turns
        // behind the band.
        img.Fill(sdf::Polygon({rc + V{side * 190, 40}, rc + V{side * 222, 40}, rc + V{side * 190, 58}}), dark);
    }
    // The band is 226 to either side of the middle and the tails begin at 190, so it covers 36
    // pixels of each and hides their straight inner ends.
    const Sdf band = sdf::RoundBox(rc + V{0, 6}, {226, 40}, 14);
    Shadow(img, band, Rgba{0.4f, 0.1f, 0, 0.35f}, 3, {0, 4});
    img.Fill(band, paint::Linear(rc + V{0, -34}, rc + V{0, 46}, {{0, Hex(0xFF6B4A)}, {1, red}}));
    img.Fill(sdf::Outline(sdf::RoundBox(rc + V{0, 6}, {216, 31}, 10), 2), Hex(0xFFD56A, 0.8f));
    TextStyle caption = CaptionStyle(Rgba{1, 1, 1, 1}, Hex(0xA8231B, 0.6f), 2);
    DrawText(img, fonts, "合成数字球", rc + V{0, 6}, 44, 400, caption);
    // The word itself, over everything but the ribbon.
    DrawGradientText(img, fonts, "Zephyra", {b.w * 0.5f, 158}, 190, 620,
                     {{0, Hex(0xFFE45C)}, {0.55f, Hex(0xFFA530)}, {1, Hex(0xFF6A1F)}});
}

// The loading bar's track: a warm translucent groove with a white rim.
void DrawLoadBarTrack(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    const V c{w * 0.5f, h * 0.5f};
    // Track and groove share a centre. The groove is 6 pixels smaller all round, which leaves the
    // white rim. At 840 by 64 the groove is 824 by 48, so the 820 by 44 fill picture fits into it
    // with 2 pixels to spare on each side when centred.
    const float r = h * 0.5f - 2;
    const Sdf track = sdf::RoundBox(c, {w * 0.5f - 2, r}, r);
    Shadow(img, track, Rgba{0.5f, 0.2f, 0, 0.25f}, 2, {0, 2});
    img.Fill(track, Rgba{1, 1, 1, 0.95f});
    const Sdf groove = sdf::RoundBox(c, {w * 0.5f - 8, r - 6}, r - 6);
    img.Fill(groove, paint::Linear({0, 6}, {0, h - 6}, {{0, Hex(0x9C5A2E, 0.85f)}, {1, Hex(0xC47A45, 0.8f)}}));
    // The groove's outline moved down by 4 darkens only its upper inner edge; the lower side falls
    // outside the groove and is cut away.
    img.Fill(sdf::Intersect(groove, sdf::Outline(sdf::RoundBox(c + V{0, 4}, {w * 0.5f - 8, r - 6}, r - 6), 5)),
             Rgba{0, 0, 0, 0.2f});
}

// The loading bar's fill, drawn full: the slider uncovers it from the left.
void DrawLoadBarFill(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    const V c{w * 0.5f, h * 0.5f};
    const float r = h * 0.5f - 1;
    const Sdf bar = sdf::RoundBox(c, {w * 0.5f - 1, r}, r);
    img.Fill(bar, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xFFEA7A)}, {0.5f, Hex(0xFFB63A)}, {1, Hex(0xFF8A1E)}}));
    // The stripes have their own layer so they can be cut to the bar's round ends without cutting
    // anything painted before.
    Image stripes(img.Width(), img.Height());
    // Starts one bar height before the left end and stops one after the right, because the stripes
    // lean and would otherwise leave corners empty. At a height of 44 they are 19.4 wide and
    // repeat every 48.4 pixels.
    for (float x = -h; x < w + h; x += h * 1.1f) {
        stripes.Fill(sdf::RotatedRoundBox({x, c.y}, {h * 0.22f, h}, 0, 0.6f), Rgba{1, 1, 1, 0.22f});
    }
    stripes.Clip(bar);
    img.Draw(stripes, 0, 0);
    Gloss(img, sdf::RoundBox(c + V{0, -h * 0.22f}, {w * 0.5f - r, h * 0.15f}, h * 0.15f), 1, h * 0.5f, 0.6f);
    img.Fill(sdf::Outline(bar, 1.5f), Hex(0xE0701A, 0.7f));
}

// The consent dialog's card, at the size the start scene shows it.
void DrawDialogCard(Image& img) {
    const float w = static_cast<float>(img.Width()), h = static_cast<float>(img.Height());
    const V c{w * 0.5f, h * 0.5f};
    // A radius of 60 on a box 4 pixels inside the picture. The two lines repeat the box 7 and 16
    // pixels in, with radii 57 and 48, so each distance and radius add up to 64 and the corners
    // stay concentric.
    const Sdf card = sdf::RoundBox(c, {w * 0.5f - 4, h * 0.5f - 4}, 60);
    img.Fill(card, paint::Linear({0, 0}, {0, h}, {{0, Hex(0xFFFDF7)}, {1, Hex(0xFFF0DA)}}));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {w * 0.5f - 7, h * 0.5f - 7}, 57), 6), Hex(0xF1CF9E));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {w * 0.5f - 16, h * 0.5f - 16}, 48), 2), Rgba{1, 1, 1, 0.9f});
}


// --- the red packet dialogs --------------------------------------------------------------
// Drawn at the size the skins show them; the texts on them are the skins' own labels.

// Golden light rays fanning out behind a red packet.
void DrawRedBagRays(Image& img) {
    DrawRays(img, Whole(img), Hex(0xFFD23F));
}

// A faint gold lozenge pattern for the envelopes' red faces, clipped to `face`: one
// lozenge a cell, every other row shifted by half a cell.
void Lozenges(Image& img, const Sdf& face, float step, Rgba colour) {
    // Half width and half height of one lozenge. With step 64 they are 7.04 and 10.24, much
    // smaller than the cell, so it is enough to measure the nearest lozenge only.
    const float a = step * 0.11f, b = step * 0.16f;
    const Sdf lozenges = [=](V p) {
        // Rows are step high and a lozenge sits in the middle of its row. With step 64, row 0 has
        // lozenges at y 32 and x 0, 64, 128, and row 1 at y 96 and x 32, 96, 160. The test against
        // 0 also holds for odd negative rows, where the remainder is -1.
        const float row = std::floor(p.y / step);
        const float x = p.x - (static_cast<int>(row) % 2 != 0 ? step * 0.5f : 0);
        const float lx = std::fabs(x - step * std::round(x / step));
        const float ly = std::fabs(p.y - (row + 0.5f) * step);
        // The edge of a lozenge is the line lx / a + ly / b = 1. Multiplied by a b and divided by
        // the length of (b, a) it becomes a distance in pixels, which Fill needs for an edge one
        // pixel soft.
        return (lx * b + ly * a - a * b) / std::sqrt(a * a + b * b);
    };
    img.Fill(sdf::Intersect(lozenges, face), colour);
}

// The big closed envelope: a red body with a faint pattern, the flap over its upper part
// edged in gold, and the place for the seal where the flap ends (the seal is its own
// picture, so the skin can set its character on it).
void DrawRedBagEnvelope(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float radius = 54;
    // The 16 pixels round the body take its shadow. The later parts are cut to this shape, so they
    // follow its rounded corners.
    const Sdf body = sdf::RoundBox(c, {b.w * 0.5f - 16, b.h * 0.5f - 16}, radius);
    Shadow(img, body, Rgba{0.25f, 0, 0, 0.45f}, 8, {0, 6});
    img.Fill(body, paint::Linear({0, b.y}, {0, b.y + b.h}, {{0, Hex(0xF4493F)}, {0.6f, Hex(0xE0283A)}, {1, Hex(0xC4162A)}}));
    // Shrinking the face by 30 keeps the pattern away from the edge; the gold trim is painted over
    // it afterwards.
    Lozenges(img, sdf::Grow(body, -30), 64, Hex(0xFFD56A, 0.07f));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 34, b.h * 0.5f - 34}, radius - 16), 3), Hex(0xFFD56A, 0.55f));
    // The flap: the body above a wide arc, a little lighter, casting a shadow on the pocket.
    const float flapBottom = b.y + b.h * 0.42f;
    // The same cut as in DrawRedPacket, with a flatter arc. At 720 by 960 flapBottom is 403 and
    // big is 900, and the flap's edge climbs to about 335 at the sides of the body.
    const float big = b.w * 1.25f;
    const Sdf flap = sdf::Intersect(body, sdf::Circle({c.x, flapBottom - big}, big));
    Shadow(img, flap, Rgba{0.3f, 0, 0, 0.5f}, 10, {0, 10});
    img.Fill(flap, paint::Linear({0, b.y}, {0, flapBottom}, {{0, Hex(0xFF5A48)}, {1, Hex(0xE4313B)}}));
    Lozenges(img, sdf::Grow(flap, -30), 64, Hex(0xFFE08A, 0.08f));
    // A gold edge 5 wide on the arc, from 4.5 pixels above it to 0.5 below. It is cut to the body
    // rather than the flap, so the half pixel beyond the flap remains.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Circle({c.x, flapBottom - big}, big - 2), 5), body), Hex(0xFFD56A));
}

// The gold seal in the middle of the envelope, with a soft glow round it.
void DrawRedBagSeal(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // Radius of the seal with 22 pixels left on each side for the glow and the shadow; 118 in the
    // 280 pixel picture.
    const float r = b.w * 0.5f - 22;
    Glow(img, sdf::Circle(c, r + 6), Hex(0xFFE27A, 0.8f), 12);
    Shadow(img, sdf::Circle(c, r), Rgba{0.35f, 0, 0, 0.5f}, 5, {0, 6});
    img.Fill(sdf::Circle(c, r), paint::Linear(c + V{0, -r}, c + V{0, r}, {{0, Hex(0xFFE58A)}, {1, Hex(0xD08A14)}}));
    // The inner face covers 86 percent of the disc, and the lighter edge of the full disc stays
    // visible as a raised rim. The dark line at the same radius marks the joint, and a light one
    // lies further in.
    img.Fill(sdf::Circle(c, r * 0.86f), paint::Radial(c + V{-0.3f * r, -0.35f * r}, 1.35f * r,
                                                       {{0, Hex(0xFFF6C4)}, {0.5f, Hex(0xF9CF4C)}, {1, Hex(0xE0A024)}}));
    img.Fill(sdf::Outline(sdf::Circle(c, r * 0.86f), 3), Hex(0xB9780E, 0.75f));
    img.Fill(sdf::Outline(sdf::Circle(c, r * 0.74f), 2), Hex(0xFFF6CF, 0.7f));
    Gloss(img, sdf::Ellipse(c + V{0, -0.52f * r}, 0.55f * r, 0.24f * r), c.y - 0.8f * r, c.y - 0.25f * r, 0.45f);
}

// The opened envelope: the red back with the folded-up flap's edge at the top, a cream
// slip for the amount, and the front pocket rising in a gold-trimmed arch over the lower
// part, where the skin puts its lines and its button.
void DrawRedBagOpened(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float radius = 54;
    const Sdf body = sdf::RoundBox(c, {b.w * 0.5f - 16, b.h * 0.5f - 16}, radius);
    Shadow(img, body, Rgba{0.25f, 0, 0, 0.45f}, 8, {0, 6});
    img.Fill(body, paint::Linear({0, b.y}, {0, b.y + b.h}, {{0, Hex(0xD42434)}, {1, Hex(0xA8101E)}}));
    // The open flap's lip along the top.
    const float lip = b.y + b.h * 0.09f;
    // The radius is 1.6 times the width, so the arc is nearly flat. Its lowest point is the lip, 9
    // percent down, and only a shallow strip of the body above it counts as the open flap.
    const float wide = b.w * 1.6f;
    const Sdf flap = sdf::Intersect(body, sdf::Circle({c.x, lip - wide}, wide));
    img.Fill(flap, paint::Linear({0, b.y}, {0, lip}, {{0, Hex(0xF4493F)}, {1, Hex(0xE0303A)}}));
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Circle({c.x, lip - wide}, wide - 1.5f), 3), body), Hex(0xFFD56A, 0.8f));
    // The cream slip with the amount, half inside the pocket.
    const Sdf slip = sdf::RoundBox({c.x, b.y + b.h * 0.36f}, {b.w * 0.4f, b.h * 0.2f}, 30);
    // The slip is painted after the back and before the pocket, which later covers its lower end.
    // At a height of 960 the slip spans y from 153.6 to 537.6 and the pocket begins at 451 in the
    // middle.
    Shadow(img, slip, Rgba{0.3f, 0, 0, 0.4f}, 6, {0, 4});
    img.Fill(slip, paint::Linear({0, b.y + b.h * 0.16f}, {0, b.y + b.h * 0.56f}, {{0, Hex(0xFFFCEE)}, {1, Hex(0xFFE9B0)}}));
    img.Fill(sdf::Outline(sdf::RoundBox({c.x, b.y + b.h * 0.36f}, {b.w * 0.4f - 14, b.h * 0.2f - 14}, 20), 3),
             Hex(0xF2B33D, 0.7f));
    // The front pocket: the body below an arch, with a gold rim and a shadow cast upwards.
    const float top = b.y + b.h * 0.47f;
    // The circle's centre lies below the edge, at top + arch, so the pocket is highest in the
    // middle and falls towards the sides: at 760 by 960 from 451 to about 511. The radius is large
    // enough for the circle to hold the rest of the body down to its bottom.
    const float arch = b.w * 1.5f;
    const Sdf pocket = sdf::Intersect(body, sdf::Circle({c.x, top + arch}, arch));
    // An offset of -8 casts the shadow upwards, onto the slip and the back.
    Shadow(img, pocket, Rgba{0.3f, 0, 0, 0.5f}, 10, {0, -8});
    img.Fill(pocket, paint::Linear({0, top}, {0, b.y + b.h}, {{0, Hex(0xF4493F)}, {1, Hex(0xC8182A)}}));
    Lozenges(img, sdf::Grow(pocket, -30), 64, Hex(0xFFD56A, 0.07f));
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Circle({c.x, top + arch}, arch - 2), 5), body), Hex(0xFFD56A));
    // The same inner trim as on the closed envelope, but cut to the pocket, so it does not cross
    // the slip.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 34, b.h * 0.5f - 34}, radius - 16), 3), pocket),
             Hex(0xFFD56A, 0.55f));
}

// A red card with a gold trim for the small cash prompts; it stretches between its corners,
// so its face is one colour.
void DrawRedBagCard(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // The corner curve ends 12 + 44 = 56 pixels from the sides, and so do those of the two lines
    // (13.5 + 42.5 and 30 + 26). That is inside the 72 pixel border in the table, so stretching
    // affects only straight parts.
    const Sdf card = sdf::RoundBox(c, {b.w * 0.5f - 12, b.h * 0.5f - 12}, 44);
    Shadow(img, card, Rgba{0.25f, 0, 0, 0.45f}, 5, {0, 5});
    img.Fill(card, Hex(0xE4313B));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 13.5f, b.h * 0.5f - 13.5f}, 42.5f), 3), Hex(0xB01020));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 30, b.h * 0.5f - 30}, 26), 3), Hex(0xFFD56A, 0.8f));
}

// --- the lucky draw ----------------------------------------------------------------------

// A red lucky bag: a round body narrowing to a gathered neck tied with a gold cord and
// tassels, a frilled top, and a gold medallion with 福 on its belly.
void DrawLuckyBag(Image& img, Fonts& fonts) {
    const Box b = Whole(img);
    const float cx = b.w * 0.5f;
    // The body's outline: from the neck down the left side, round the bottom, up the right.
    const float neck = b.h * 0.36f, widest = b.h * 0.68f, bottom = b.h * 0.95f;
    // Half widths of the neck and of the belly. At 360 by 420 they are 54 and 151.2, and the
    // outline goes from y 151 through the widest place at 286 to the bottom at 399.
    const float neckHalf = b.w * 0.15f, bodyHalf = b.w * 0.42f;
    std::vector<V> left;
    for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24;
        const float y = neck + (widest - neck) * t;
        // The sine climbs quickly at first and levels off at the end, so the side swells out below
        // the neck and arrives at the widest place running straight down, without a corner.
        left.push_back({cx - (neckHalf + (bodyHalf - neckHalf) * std::sin(t * kPi * 0.5f)), y});
    }
    for (int i = 1; i <= 24; ++i) {
        const float a = static_cast<float>(i) / 24 * kPi * 0.5f;
        // A quarter of an ellipse from the widest place to the bottom. i starts at 1 because the
        // first loop has already added the point at angle 0.
        left.push_back({cx - bodyHalf * std::cos(a), widest + (bottom - widest) * std::sin(a)});
    }
    std::vector<V> outline = left;
    // The left side mirrored about cx and walked back upwards, which closes the outline. The
    // bottom point occurs twice; Polygon copes with the edge of length zero this makes.
    for (auto it = left.rbegin(); it != left.rend(); ++it) outline.push_back({2 * cx - it->x, it->y});
    const Sdf body = sdf::Grow(sdf::Polygon(outline), 2);
    // The frill above the cord: a fan with a scalloped rim.
    const float frillTop = b.h * 0.17f;
    Sdf frill = sdf::Polygon({{cx - neckHalf, neck}, {cx - b.w * 0.3f, frillTop + b.h * 0.05f},
                              {cx + b.w * 0.3f, frillTop + b.h * 0.05f}, {cx + neckHalf, neck}});
    // Five overlapping discs form the scalloped rim. The middle one is highest, its neighbours are
    // 2 percent of the height lower and the outer ones 5 percent.
    for (int i = 0; i < 5; ++i) {
        const float x = cx + (static_cast<float>(i) - 2) * b.w * 0.13f;
        const float y = frillTop + b.h * (i == 2 ? 0.0f : (i % 2 ? 0.02f : 0.05f));
        frill = sdf::Union(frill, sdf::Circle({x, y + b.h * 0.04f}, b.w * 0.085f));
    }
    const Sdf bag = sdf::Union(body, frill);
    // Glow and shadow use body and frill together, so neither part casts a shadow on the other.
    Glow(img, sdf::Grow(bag, 6), Hex(0xFFE27A, 0.55f), 14);
    Shadow(img, bag, Rgba{0.3f, 0, 0, 0.45f}, 6, {0, 6});
    // The frill goes first and the body after it. The cord is painted later across the joint at
    // the neck and hides it.
    img.Fill(frill, paint::Linear({0, frillTop}, {0, neck}, {{0, Hex(0xFF6A52)}, {1, Hex(0xD6263A)}}));
    img.Fill(sdf::Outline(frill, 2.5f), Hex(0xFFD56A, 0.85f));
    img.Fill(body, paint::Radial({cx - b.w * 0.12f, b.h * 0.55f}, b.w * 0.62f,
                                 {{0, Hex(0xFF6450)}, {0.55f, Hex(0xE5283A)}, {1, Hex(0xB5122A)}}));
    Lozenges(img, sdf::Grow(body, -14), 46, Hex(0xFFD56A, 0.09f));
    img.Fill(sdf::Outline(sdf::Grow(body, -12), 2.5f), Hex(0xFFD56A, 0.5f));
    // Folds gathered under the cord.
    for (int i = -2; i <= 2; ++i) {
        const float x = cx + static_cast<float>(i) * neckHalf * 0.45f;
        // The folds start close together under the cord and spread apart as they go down; the
        // middle one, i = 0, stays upright.
        img.Fill(sdf::Segment({x, neck + 6}, {x + static_cast<float>(i) * b.w * 0.035f, neck + b.h * 0.1f}, 2),
                 Rgba{0.45f, 0, 0.05f, 0.35f});
    }
    // The gold cord round the neck, and its tassels.
    const Rgba gold = Hex(0xFFD23F);
    const Sdf cord = sdf::RoundBox({cx, neck}, {neckHalf + b.w * 0.05f, b.h * 0.028f}, b.h * 0.028f);
    Shadow(img, cord, Rgba{0.3f, 0.1f, 0, 0.4f}, 2, {0, 2});
    img.Fill(cord, paint::Linear({0, neck - b.h * 0.03f}, {0, neck + b.h * 0.03f}, {{0, Hex(0xFFF0A0)}, {1, Hex(0xE0A020)}}));
    const V knot{cx + neckHalf + b.w * 0.05f, neck};
    for (int i = 0; i < 2; ++i) {
        // The second tassel hangs further right and lower than the first, so the two cords do not
        // cover each other.
        const V end = knot + V{b.w * (0.05f + 0.06f * static_cast<float>(i)), b.h * (0.12f + 0.03f * static_cast<float>(i))};
        img.Fill(sdf::Segment(knot, end, 3), Darken(gold, 0.1f));
        img.Fill(sdf::RoundBox(end + V{0, b.h * 0.03f}, {b.w * 0.018f, b.h * 0.035f}, 4), Lighten(gold, 0.1f));
    }
    // Painted after the tassel cords, so it hides the point where both begin.
    img.Fill(sdf::Circle(knot, b.w * 0.03f), gold);
    // The medallion with its character.
    const V m{cx, b.h * 0.7f};
    const float r = b.w * 0.2f;
    Shadow(img, sdf::Circle(m, r), Rgba{0.35f, 0, 0, 0.5f}, 4, {0, 4});
    img.Fill(sdf::Circle(m, r), paint::Linear(m + V{0, -r}, m + V{0, r}, {{0, Hex(0xFFE58A)}, {1, Hex(0xD08A14)}}));
    img.Fill(sdf::Circle(m, r * 0.84f), paint::Radial(m + V{-0.3f * r, -0.35f * r}, 1.3f * r,
                                                       {{0, Hex(0xFFF6C4)}, {0.5f, Hex(0xF9CF4C)}, {1, Hex(0xE0A024)}}));
    img.Fill(sdf::Outline(sdf::Circle(m, r * 0.84f), 2.5f), Hex(0xB9780E, 0.75f));
    TextStyle style;
    style.colour = Hex(0xC8182A);
    style.shadow = Hex(0xFFF5CC, 0.8f);
    style.shadowOffset = {0, 2};
    DrawText(img, fonts, "福", m + V{0, 2}, static_cast<int>(r * 1.15f), r * 1.5f, style);
    Gloss(img, sdf::Ellipse({cx - b.w * 0.16f, b.h * 0.5f}, b.w * 0.07f, b.h * 0.1f), b.h * 0.4f, b.h * 0.62f, 0.35f);
}

// --- the withdraw screens ----------------------------------------------------------------
// A full page each: a red top with the balance over a light page of white cards. Drawn at
// the size the skins show them (the page top is stretched vertically on taller screens).

// The page's red top: a deep red gradient with rounded lower corners and a gold seam.
void DrawWithdrawTop(Image& img) {
    const Box b = Whole(img);
    // For any height the box ends 8 pixels above the bottom and starts at y -92, and it is 1 pixel
    // wider than the picture on each side. Only the lower corners, of radius 64, can be seen. The
    // page top and the lower top bar can therefore share this painter.
    const Sdf band = sdf::RoundBox({b.w * 0.5f, (b.h - 100) * 0.5f}, {b.w * 0.5f + 1, (b.h + 100) * 0.5f - 8}, 64);
    Shadow(img, band, Rgba{0.45f, 0.05f, 0, 0.3f}, 4, {0, 3});
    img.Fill(band, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xF4493F)}, {0.6f, Hex(0xE4313B)}, {1, Hex(0xCC1F30)}}));
    // Darkens the band slightly above h - 20. The last 12 pixels or so keep their full colour and
    // look like a lit lower edge.
    img.Fill(sdf::Intersect(band, [h = b.h](V p) { return p.y - (h - 20); }), Rgba{0, 0, 0, 0.06f});
    img.Fill(sdf::Outline(sdf::Grow(band, -3), 2), Hex(0xFFD56A, 0.55f));
}

// A plain white card with a soft shadow; its face is one colour, so round pictures can sit on
// it with corners of the same white.
void DrawWithdrawCard(Image& img) {
    const Box b = Whole(img);
    // A margin of 8 for the shadow. Only the box depends on the size, so the cards in the table
    // differ in nothing but width and height.
    const Sdf card = sdf::RoundBox(b.Centre(), {b.w * 0.5f - 8, b.h * 0.5f - 8}, 28);
    Shadow(img, card, Rgba{0.45f, 0.18f, 0.05f, 0.22f}, 4, {0, 3});
    img.Fill(card, Rgba{1, 1, 1, 1});
}

// A progress track, or its fill inset in it (shown as a horizontally filled image, so the
// fill keeps its shape at every value).
void DrawWithdrawBar(Image& img, bool fill) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // Half the picture's height. Track and fill are painted in pictures of equal size: the track
    // is inset by 1 pixel and the fill by 5, so 4 pixels of track stay visible round the fill when
    // one lies on the other.
    const float r = b.h * 0.5f;
    if (!fill) {
        const Sdf track = sdf::RoundBox(c, {b.w * 0.5f - 1, r - 1}, r - 1);
        img.Fill(track, Hex(0xF3DCC8));
        img.Fill(sdf::Intersect(track, sdf::Outline(sdf::RoundBox(c + V{0, 3}, {b.w * 0.5f - 1, r - 1}, r - 1), 4)),
                 Rgba{0.45f, 0.2f, 0.05f, 0.16f});
        return;
    }
    const Sdf bar = sdf::RoundBox(c, {b.w * 0.5f - 5, r - 5}, r - 5);
    img.Fill(bar, paint::Linear({0, 5}, {0, b.h - 5}, {{0, Hex(0xFF8A5C)}, {1, Hex(0xE4313B)}}));
    Gloss(img, sdf::RoundBox(c + V{0, -r * 0.35f}, {b.w * 0.5f - r, r * 0.25f}, r * 0.25f), 5, c.y, 0.45f);
}

// The avatar before the player's own picture arrives: a light head-and-shoulders figure in a
// disc, on the card's white.
void DrawAvatar(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // The same radius as in DrawAvatarRing. Both must change together, or the ring would no longer
    // sit on the disc's edge.
    const float r = b.w * 0.5f - 6;
    img.Fill([](V) { return -1e6f; }, Rgba{1, 1, 1, 1});
    const Sdf disc = sdf::Circle(c, r);
    img.Fill(disc, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFE3C4)}, {1, Hex(0xFFC89A)}}));
    // The shoulders are the upper part of an ellipse centred low in the disc. The intersection
    // trims what would hang out of the circle.
    const Sdf figure = sdf::Union(sdf::Circle(c + V{0, -r * 0.22f}, r * 0.3f),
                                  sdf::Ellipse(c + V{0, r * 0.68f}, r * 0.6f, r * 0.46f));
    img.Fill(sdf::Intersect(figure, disc), Hex(0xFFFFFF, 0.95f));
}

// Laid over the avatar: the card's white outside a circle and a gold ring round it, so that
// any square picture under it looks round.
void DrawAvatarRing(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float r = b.w * 0.5f - 6;
    // The whole plane minus a disc: inside the circle the distance becomes positive and nothing is
    // painted. That leaves a transparent hole for the picture underneath.
    img.Fill(sdf::Subtract([](V) { return -1e6f; }, sdf::Circle(c, r)), Rgba{1, 1, 1, 1});
    // The ring covers r - 3.5 to r + 1.5, so it hides the soft edge of the hole.
    img.Fill(sdf::Outline(sdf::Circle(c, r - 1), 5), Hex(0xFFC233));
    img.Fill(sdf::Outline(sdf::Circle(c, r - 5), 1.5f), Hex(0xFFFFFF, 0.8f));
}

// A tier of the ladder: a light cream card with a warm edge, room for its amount. The skin
// tints it for tiers already withdrawn.
void DrawTierCard(Image& img) {
    const Box b = Whole(img);
    const Sdf card = sdf::RoundBox(b.Centre(), {b.w * 0.5f - 4, b.h * 0.5f - 4}, 22);
    img.Fill(card, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFFBF5)}, {1, Hex(0xFFF0E0)}}));
    // Shrinking the card by 1.5 places the 3 pixel line fully inside its edge.
    img.Fill(sdf::Outline(sdf::Grow(card, -1.5f), 3), Hex(0xF6C9A0));
}

// The chosen tier, over its card: a red frame and a red corner with a white tick.
void DrawTierChosen(Image& img) {
    const Box b = Whole(img);
    // The same box and radius as in DrawTierCard, so the frame lies exactly on the card below it.
    const Sdf card = sdf::RoundBox(b.Centre(), {b.w * 0.5f - 4, b.h * 0.5f - 4}, 22);
    // Only 7 percent opaque, so the card and its amount remain readable through the tint.
    img.Fill(card, Hex(0xFF5A48, 0.07f));
    img.Fill(sdf::Outline(sdf::Grow(card, -3), 6), Hex(0xE4313B));
    // A triangle in the lower right corner, 74 wide and 56 high, cut to the card so that it
    // follows the rounded corner. The tick is placed from the same corner and moves with it at
    // other sizes.
    const Sdf corner = sdf::Intersect(card, sdf::Polygon({{b.w - 74, b.h}, {b.w, b.h - 56}, {b.w, b.h}}));
    img.Fill(corner, Hex(0xE4313B));
    const Sdf tick = sdf::Union(sdf::Segment({b.w - 34, b.h - 20}, {b.w - 25, b.h - 12}, 3),
                                sdf::Segment({b.w - 25, b.h - 12}, {b.w - 11, b.h - 30}, 3));
    img.Fill(tick, Rgba{1, 1, 1, 1});
}

// The WeChat binding button: a WeChat-green pill with two white chat bubbles at its left.
void DrawWeChatButton(Image& img) {
    const Box b = Whole(img);
    // The radius is half the pill's height for round ends. The bubbles keep fixed distances from
    // the left, and their height follows the picture's middle.
    DrawPill(img, {2, 2, b.w - 4, b.h - 4}, Hex(0x07C160), (b.h - 4) * 0.5f);
    const V big{52, b.h * 0.5f - 6}, small{70, b.h * 0.5f + 8};
    // Each bubble is an ellipse joined with a small triangle as its tail: the back one points to
    // the lower left and the front one to the lower right.
    const Sdf back = sdf::Union(sdf::Ellipse(big, 22, 18),
                                sdf::Polygon({{big.x - 14, big.y + 12}, {big.x - 6, big.y + 15}, {big.x - 18, big.y + 24}}));
    const Sdf front = sdf::Union(sdf::Ellipse(small, 18, 15),
                                 sdf::Polygon({{small.x + 10, small.y + 10}, {small.x + 4, small.y + 13}, {small.x + 15, small.y + 21}}));
    img.Fill(back, Rgba{1, 1, 1, 1});
    // The front bubble grown by 3 is first painted in the button's green. This cuts a gap into the
    // back bubble; two white shapes would otherwise run together.
    img.Fill(sdf::Grow(front, 3), Hex(0x07C160));
    img.Fill(front, Rgba{1, 1, 1, 1});
    for (float dx : {-8.0f, 8.0f}) img.Fill(sdf::Circle(big + V{dx, -3}, 3), Hex(0x07C160));
    for (float dx : {-6.0f, 6.0f}) img.Fill(sdf::Circle(small + V{dx, -2}, 2.5f), Hex(0x07C160));
}

// The back arrow of the page's top bar: a white chevron.
void DrawBackArrow(Image& img) {
    const Box b = Whole(img);
    // The point where both strokes meet. It lies left of the middle, and the arms end at 62
    // percent of the width, so the chevron as a whole is centred.
    const V tip{b.w * 0.36f, b.h * 0.5f};
    const Sdf chevron =
        sdf::Union(sdf::Segment(tip, {b.w * 0.62f, b.h * 0.24f}, 6), sdf::Segment(tip, {b.w * 0.62f, b.h * 0.76f}, 6));
    Shadow(img, chevron, Rgba{0.3f, 0, 0, 0.3f}, 2, {0, 2});
    img.Fill(chevron, Rgba{1, 1, 1, 1});
}

// A gold shield with a tick and 安全保障 under it: the page's promise that the money is safe.
void DrawSafeBadge(Image& img, Fonts& fonts) {
    const Box b = Whole(img);
    // The points mirror each other about cx, the middle of the picture, so the shield stays
    // centred if the width changes. The heights are fixed and leave the lower part of the 100
    // pixel picture for the text.
    const float cx = b.w * 0.5f;
    const Sdf shield =
        sdf::Grow(sdf::Polygon({{cx - 26, 12}, {cx, 4}, {cx + 26, 12}, {cx + 24, 40}, {cx, 62}, {cx - 24, 40}}), 4);
    Glow(img, shield, Hex(0xFFD23F, 0.5f), 5);
    img.Fill(shield, paint::Linear({0, 4}, {0, 64}, {{0, Hex(0xFFE88A)}, {1, Hex(0xF2B516)}}));
    const Sdf tick = sdf::Union(sdf::Segment({cx - 11, 32}, {cx - 3, 40}, 3.5f), sdf::Segment({cx - 3, 40}, {cx + 12, 22}, 3.5f));
    img.Fill(tick, Hex(0xC8182A));
    DrawText(img, fonts, "安全保障", {cx, 84}, 24, b.w - 8, CaptionStyle(Hex(0xFFF3C4), Hex(0xA8281A, 0.6f), 1.5f));
}


// --- the phone-fragment draw -------------------------------------------------------------
// A lucky wheel of eight tiles round a play button on a festive red page; the texts on the
// tiles and buttons are the skin's own labels.

// The page: deep red, brighter in a glow behind the wheel, with a faint lozenge pattern.
void DrawPhoneBackground(Image& img) {
    const Box b = Whole(img);
    // Three fills lie on each other over the full page: the vertical gradient, the glow and the
    // pattern.
    img.Fill([](V) { return -1e6f; }, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xD8243A)}, {0.55f, Hex(0xB5122A)}, {1, Hex(0x8E0A1E)}}));
    // The glow is a second fill of the whole page whose colour stays the same while its alpha
    // falls from 0.55 to 0 at three quarters of the page's width from its centre. Farther out it
    // adds nothing.
    img.Fill([](V) { return -1e6f; }, paint::Radial(b.At(0.5f, 0.42f), b.w * 0.75f, {{0, Hex(0xFF6A4A, 0.55f)}, {1, Hex(0xFF6A4A, 0)}}));
    Lozenges(img, [](V) { return -1e6f; }, 48, Hex(0xFFD56A, 0.06f));
}

// The wheel's frame: a gold rounded board with a ring of bulbs, every other one lit, round a
// dark red plate where the tiles sit.
void DrawPhoneWheel(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // Half the frame's side, with 14 pixels left for the shadow. The plate is 46 pixels smaller on
    // each side; at 960 the frame has 466 and the plate 420.
    const float half = b.w * 0.5f - 14;
    const Sdf frame = sdf::RoundBox(c, {half, half}, 70);
    Shadow(img, frame, Rgba{0.25f, 0, 0, 0.55f}, 10, {0, 10});
    img.Fill(frame, paint::Linear(b.At(0, 0), b.At(0, 1), {{0, Hex(0xFFE58A)}, {0.5f, Hex(0xF5B731)}, {1, Hex(0xD08A14)}}));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {half - 6, half - 6}, 64), 3), Hex(0xFFF6CF, 0.8f));
    const Sdf plate = sdf::RoundBox(c, {half - 46, half - 46}, 40);
    img.Fill(plate, paint::Linear(b.At(0, 0.1f), b.At(0, 0.9f), {{0, Hex(0x9E1024)}, {1, Hex(0x6E0614)}}));
    img.Fill(sdf::Outline(plate, 4), Hex(0xB9780E));
    // Bulbs along the middle of the gold band.
    const float track = half - 23;
    const int perSide = 9;
    int n = 0;
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < perSide; ++i, ++n) {
            // Centres nine bulbs in nine equal parts of the side, so t runs from -0.889 to 0.889
            // and no bulb falls on a corner. At 960 the bulbs are about 98 pixels apart, and the
            // first and last keep half of that from the corner.
            const float t = -1 + 2 * (static_cast<float>(i) + 0.5f) / perSide;
            V p = side == 0 ? V{c.x + t * track, c.y - track}
                : side == 1 ? V{c.x + track, c.y + t * track}
                : side == 2 ? V{c.x - t * track, c.y + track}
                            : V{c.x - track, c.y - t * track};
            // n counts on across the four sides, which follow each other clockwise. There are 36
            // bulbs, an even number, so the last one is dark and the first one lit, and the
            // alternation closes without two equal neighbours.
            const bool lit = n % 2 == 0;
            // The glow comes first so the bulb stays crisp. Glow blurs a layer as large as the
            // whole picture, and it runs for 18 bulbs, which makes this one of the slower parts to
            // paint.
            if (lit) Glow(img, sdf::Circle(p, 11), Hex(0xFFFFFF, 0.9f), 6);
            img.Fill(sdf::Circle(p, 10), lit ? paint::Radial(p + V{-3, -3}, 12, {{0, Hex(0xFFFFFF)}, {1, Hex(0xFFF2B0)}})
                                             : paint::Solid(Hex(0xC0551C)));
            img.Fill(sdf::Outline(sdf::Circle(p, 10), 1.5f), Hex(0x9A5A0A, 0.8f));
        }
    }
}

// A prize tile: a cream card with a gold edge and a soft top light.
void DrawPhoneSlot(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // The 8 pixels round the tile take the shadow. The gold line is 5 wide and centred on the
    // edge, so it reaches 2.5 pixels into that margin.
    const Sdf tile = sdf::RoundBox(c, {b.w * 0.5f - 8, b.h * 0.5f - 8}, 30);
    Shadow(img, tile, Rgba{0.2f, 0, 0, 0.5f}, 5, {0, 5});
    img.Fill(tile, paint::Linear(b.At(0, 0), b.At(0, 1), {{0, Hex(0xFFFCF0)}, {1, Hex(0xFFE6B8)}}));
    img.Fill(sdf::Outline(tile, 5), Hex(0xF2B33D));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 16, b.h * 0.5f - 16}, 22), 2), Rgba{1, 1, 1, 0.9f});
}

// The lit tile's light: a thick glowing gold frame, open in the middle so the tile shows.
void DrawPhoneSlotLit(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const Sdf inner = sdf::RoundBox(c, {b.w * 0.5f - 30, b.h * 0.5f - 30}, 30);
    // The ring covers 20 to 32 pixels from the border of its 300 pixel picture. Centred over a 260
    // pixel tile, whose card begins 28 pixels from the same border, it lies right on the tile's
    // edge.
    const Sdf ring = sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 26, b.h * 0.5f - 26}, 34), 12);
    // Two glows, a wide pale one and a narrow deep one on top, give a hot edge that fades softly
    // outwards. The ring itself goes over both.
    Glow(img, ring, Hex(0xFFF3A0, 1), 14);
    Glow(img, ring, Hex(0xFFC020, 1), 6);
    // From 20 to 55 percent opaque, so the tile's content shows through and only its edges take on
    // the gold.
    img.Fill(inner, paint::Radial(c, b.w * 0.5f, {{0, Hex(0xFFF6C4, 0.2f)}, {1, Hex(0xFFD23F, 0.55f)}}));
    img.Fill(ring, paint::Linear(b.At(0, 0), b.At(0, 1), {{0, Hex(0xFFFFFF)}, {0.45f, Hex(0xFFF08A)}, {1, Hex(0xFFB81C)}}));
    // Sparkles at two corners.
    img.Fill(sdf::Star(b.At(0.14f, 0.14f), 24, 5, 4, 0), Hex(0xFFFFFF));
    img.Fill(sdf::Star(b.At(0.86f, 0.86f), 20, 4, 4, 0), Hex(0xFFFFFF));
}

// The play button: a glossy red-orange square with a gold rim and a glow.
void DrawPhonePlay(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const Sdf face = sdf::RoundBox(c, {b.w * 0.5f - 12, b.h * 0.5f - 12}, 40);
    Glow(img, face, Hex(0xFFD23F, 0.8f), 8);
    img.Fill(face, paint::Linear(b.At(0, 0), b.At(0, 1), {{0, Hex(0xFFE58A)}, {1, Hex(0xD08A14)}}));
    // The red face is 12 pixels inside the gold one at the sides and top and 18 at the bottom,
    // because it is 3 pixels shorter and moved up by 3. The wider strip below makes the button
    // look raised.
    const Sdf inner = sdf::RoundBox(c + V{0, -3}, {b.w * 0.5f - 24, b.h * 0.5f - 27}, 30);
    img.Fill(inner, paint::Linear(b.At(0, 0.1f), b.At(0, 0.9f), {{0, Hex(0xFF7A3A)}, {0.55f, Hex(0xF03A2E)}, {1, Hex(0xC0122A)}}));
    Gloss(img, sdf::RoundBox(c + V{0, -b.h * 0.2f}, {b.w * 0.33f, b.h * 0.14f}, b.h * 0.12f), b.y + b.h * 0.12f,
          b.y + b.h * 0.45f, 0.45f);
}

// A phone fragment: a phone's piece broken off along a jagged edge, with a sparkle.
void DrawPhonePiece(Image& img) {
    const Box b = Whole(img);
    // The phone gets its own layer because Clip cuts a whole image and would also remove what img
    // already holds.
    Image phone(img.Width(), img.Height());
    DrawPhone(phone, {b.w * 0.22f, b.h * 0.08f, b.w * 0.56f, b.h * 0.84f});
    // Keeps what lies above a jagged line. Its corners alternate between 50 and 66 percent of the
    // height from right to left, which is the broken edge.
    phone.Clip(sdf::Polygon({b.At(0, 0), b.At(1, 0), b.At(1, 0.52f), b.At(0.8f, 0.6f), b.At(0.62f, 0.5f), b.At(0.45f, 0.66f),
                             b.At(0.3f, 0.56f), b.At(0, 0.64f)}));
    img.Draw(phone, 0, 0);
    img.Fill(sdf::Star(b.At(0.8f, 0.72f), b.w * 0.14f, b.w * 0.04f, 4, 0), Hex(0xFFD23F));
    img.Fill(sdf::Star(b.At(0.2f, 0.8f), b.w * 0.08f, b.w * 0.025f, 4, 0), Hex(0xFFE27A));
}

// "Thanks for playing": a friendly gold face.
void DrawPhoneThanks(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float r = b.w * 0.4f;
    Shadow(img, sdf::Circle(c, r), Rgba{0.3f, 0.1f, 0, 0.4f}, 4, {0, 4});
    img.Fill(sdf::Circle(c, r), paint::Radial(c + V{-r * 0.3f, -r * 0.35f}, r * 1.5f, {{0, Hex(0xFFF3B0)}, {1, Hex(0xF5B321)}}));
    img.Fill(sdf::Circle(c + V{-r * 0.35f, -r * 0.15f}, r * 0.1f), Hex(0x7A3A0A));
    img.Fill(sdf::Circle(c + V{r * 0.35f, -r * 0.15f}, r * 0.1f), Hex(0x7A3A0A));
    // With y pointing down, angles between 0 and pi are the lower half of a circle, so this arc
    // from 0.2 to 0.8 pi is a smile.
    img.Fill(sdf::Arc(c + V{0, r * 0.05f}, r * 0.45f, r * 0.1f, kPi * 0.2f, kPi * 0.8f), Hex(0x7A3A0A));
    img.Fill(sdf::Circle(c + V{-r * 0.6f, r * 0.2f}, r * 0.12f), Hex(0xFF7A6A, 0.5f));
    img.Fill(sdf::Circle(c + V{r * 0.6f, r * 0.2f}, r * 0.12f), Hex(0xFF7A6A, 0.5f));
}

// An entry field of the address sheet: white, rounded, a thin warm edge; stretches.
void DrawPhoneField(Image& img) {
    const Box b = Whole(img);
    // The curve ends 2 + 22 = 24 pixels from the sides, inside the 30 pixel border in the table,
    // so stretching keeps the corners round.
    const Sdf field = sdf::RoundBox(b.Centre(), {b.w * 0.5f - 2, b.h * 0.5f - 2}, 22);
    img.Fill(field, Hex(0xFFFFFF));
    img.Fill(sdf::Outline(field, 3), Hex(0xF1CF9E));
}

// --- the egg game ------------------------------------------------------------------------
// Drawn at the size the skin shows them; the amounts and captions are the skin's labels.

// The outline of an egg standing upright in `b`: broader below, narrower on top.
std::vector<V> EggOutline(Box b) {
    // The same curve as in DrawEgg, in shares of a box. The centre lies at 54 percent of the
    // height and the half height is 45 percent, so the egg covers 9 to 99 percent of the box. The
    // factor with the sine makes the lower half up to 12 percent wider and the upper half
    // narrower.
    const V c = b.At(0.5f, 0.54f);
    const float rx = b.w * 0.43f, ry = b.h * 0.45f;
    std::vector<V> outline;
    for (int i = 0; i < 96; ++i) {
        const float t = static_cast<float>(i) * 2 * kPi / 96;
        const float s = std::sin(t);
        outline.push_back(c + V{rx * std::cos(t) * (1 + 0.12f * s), ry * s});
    }
    return outline;
}

// The egg's gold, lit from the upper left.
Paint EggGold(Box b) {
    // b must be the box given to EggOutline, since the light's centre and reach are taken from it.
    // For a part of an egg, pass the box of the whole egg.
    return paint::Radial(b.At(0.36f, 0.3f), b.h * 0.8f,
                         {{0, Hex(0xFFF8D2)}, {0.28f, Hex(0xFFDF5E)}, {0.7f, Hex(0xF2A91C)}, {1, Hex(0xC7780C)}});
}

// The red band round the egg's waist, a zigzag on both edges, with gold studs.
void EggBand(Image& img, const Sdf& egg, Box b, float top) {
    // Ten teeth across the box. top is the height of the upper zigzag's high corners; those with
    // an even i lie depth lower, and the lower zigzag repeats the pattern height pixels further
    // down.
    const float tooth = b.w / 10;
    const float depth = b.h * 0.035f, height = b.h * 0.09f;
    std::vector<V> band;
    for (int i = 0; i <= 10; ++i) band.push_back({b.x + static_cast<float>(i) * tooth, top + ((i % 2) ? 0 : depth)});
    for (int i = 10; i >= 0; --i) {
        band.push_back({b.x + static_cast<float>(i) * tooth, top + height + ((i % 2) ? 0 : depth)});
    }
    const Sdf ribbon = sdf::Intersect(sdf::Polygon(band), sdf::Grow(egg, -1));
    img.Fill(ribbon, paint::Linear({0, top}, {0, top + height + depth}, {{0, Hex(0xF0483E)}, {1, Hex(0xB8142A)}}));
    // Studs go at the odd corners, so there are five, the third of them in the middle of the egg.
    // They are cut to the egg, which trims the outer ones.
    for (int i = 1; i < 10; i += 2) {
        const V stud{b.x + static_cast<float>(i) * tooth, top + height * 0.5f + depth * 0.5f};
        img.Fill(sdf::Intersect(sdf::Circle(stud, b.w * 0.022f), egg), Hex(0xFFE27A));
    }
}

// A big golden egg with a red band, a gloss and a twinkle.
void DrawGoldenEgg(Image& img) {
    const Box b = Whole(img);
    // A margin of 8 pixels for glow and shadow. Outline, gold, band and lights all use this inner
    // box, so they stay aligned.
    const Box inner{b.x + 8, b.y + 8, b.w - 16, b.h - 16};
    const Sdf egg = sdf::Polygon(EggOutline(inner));
    Glow(img, egg, Hex(0xFFE27A, 0.55f), 6);
    Shadow(img, egg, Rgba{0.45f, 0.2f, 0, 0.35f}, 4, {0, 4});
    img.Fill(egg, EggGold(inner));
    // The band comes after the gold and before the outline and the gloss, so the dark edge stays
    // unbroken and the gloss can lie over it.
    EggBand(img, egg, inner, inner.y + inner.h * 0.5f);
    img.Fill(sdf::Outline(egg, 3), Hex(0xB36B08, 0.6f));
    const Sdf gloss = sdf::Ellipse(inner.At(0.34f, 0.27f), inner.w * 0.12f, inner.h * 0.15f);
    Gloss(img, gloss, inner.y + inner.h * 0.1f, inner.y + inner.h * 0.44f, 0.75f);
    img.Fill(sdf::Star(inner.At(0.7f, 0.26f), inner.w * 0.075f, inner.w * 0.018f, 4, 0), Rgba{1, 1, 1, 0.95f});
    img.Fill(sdf::Star(inner.At(0.78f, 0.38f), inner.w * 0.035f, inner.w * 0.01f, 4, 0), Rgba{1, 1, 1, 0.8f});
}

// The broken egg: the lower half of the shell with a jagged rim, its hollow showing behind the
// rim, and two shards flying off.
void DrawBrokenShell(Image& img) {
    const Box b = Whole(img);
    // The egg this came from is as wide as the picture and twice as high as its lower part.
    const Box whole{b.x + 10, b.y - b.h * 0.72f, b.w - 20, b.h * 1.62f};
    const Sdf egg = sdf::Polygon(EggOutline(whole));
    const float rim = b.y + b.h * 0.3f;
    std::vector<V> jag;
    const int teeth = 9;
    for (int i = 0; i <= teeth; ++i) {
        const float x = b.x + b.w * static_cast<float>(i) / teeth;
        // The rim alternates between 9 percent of the height above the line and 6 percent below
        // it. At a height of 190 the corners lie at about 40 and 68.
        jag.push_back({x, rim + ((i % 2) ? -b.h * 0.09f : b.h * 0.06f)});
    }
    // The last two points go down the right side and back along the bottom, so the polygon holds
    // everything below the jagged rim. Cut with the egg, it gives the cup.
    jag.push_back({b.x + b.w, b.y + b.h});
    jag.push_back({b.x, b.y + b.h});
    const Sdf cup = sdf::Intersect(egg, sdf::Polygon(jag));
    // The hollow: the inside of the far wall, darker, just above the front rim.
    const Sdf hollow = sdf::Intersect(sdf::Ellipse({b.w * 0.5f, rim + b.h * 0.02f}, whole.w * 0.42f, b.h * 0.13f), egg);
    Shadow(img, cup, Rgba{0.4f, 0.15f, 0, 0.35f}, 4, {0, 4});
    // Painted before the cup, whose front then hides the lower part of the hollow. Only the dark
    // part above and between the teeth remains visible.
    img.Fill(hollow, paint::Linear({0, rim - b.h * 0.12f}, {0, rim + b.h * 0.15f}, {{0, Hex(0xB86A0A)}, {1, Hex(0x7A3E06)}}));
    img.Fill(cup, EggGold(whole));
    EggBand(img, egg, whole, whole.y + whole.h * 0.5f);
    img.Fill(sdf::Outline(cup, 2.5f), Hex(0xB36B08, 0.65f));
    // The broken edge catches the light.
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Polygon(jag), 2.5f), sdf::Grow(egg, -3)), Hex(0xFFF4C0, 0.9f));
    auto shard = [&](V c, float size, float angle) {
        // Four uneven corners, given in shares of size and turned about the shard's centre, so one
        // lambda yields differently tilted pieces. It paints into img at once, after the shell, so
        // the shards lie on top.
        const Sdf piece = sdf::Polygon({Rotate(c + V{-size, -size * 0.5f}, c, angle), Rotate(c + V{size, -size * 0.8f}, c, angle),
                                        Rotate(c + V{size * 0.6f, size * 0.7f}, c, angle),
                                        Rotate(c + V{-size * 0.7f, size * 0.5f}, c, angle)});
        Shadow(img, piece, Rgba{0.4f, 0.15f, 0, 0.3f}, 2, {0, 2});
        img.Fill(piece, paint::Linear(c + V{0, -size}, c + V{0, size}, {{0, Hex(0xFFE58A)}, {1, Hex(0xE39A12)}}));
        img.Fill(sdf::Outline(piece, 1.5f), Hex(0xB36B08, 0.6f));
    };
    shard(b.At(0.1f, 0.16f), b.w * 0.055f, 0.5f);
    shard(b.At(0.9f, 0.1f), b.w * 0.045f, -0.7f);
}

// A soft gold glow behind a waiting egg.
void DrawEggGlow(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float r = b.w * 0.5f;
    // Two middle stops bend the fade: the opacity is 1 in the centre, 0.55 at a third of the
    // radius, 0.18 at 70 percent and 0 at the rim, which leaves no visible edge.
    img.Fill(sdf::Circle(c, r), paint::Radial(c, r, {{0, Hex(0xFFF1A8)}, {0.35f, Hex(0xFFD23F, 0.55f)},
                                                     {0.7f, Hex(0xFFB01F, 0.18f)}, {1, Hex(0xFF9A1F, 0)}}));
}

// The chosen egg's halo: bright rays in a ring of sparkles.
void DrawEggHalo(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    DrawRays(img, b, Hex(0xFFE27A));
    img.Fill(sdf::Outline(sdf::Circle(c, b.w * 0.36f), 5), Hex(0xFFF4C0, 0.55f));
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees, starting at 22.5. DrawRays puts 16 rays round the same centre, and
        // these angles fall exactly between two of them, so the sparkles stand in the gaps.
        const float a = static_cast<float>(i) * kPi / 4 + kPi / 8;
        const V at = c + V{std::cos(a), std::sin(a)} * (b.w * 0.4f);
        img.Fill(sdf::Star(at, b.w * 0.035f, b.w * 0.009f, 4, 0), Rgba{1, 1, 0.92f, 0.95f});
    }
}

// The red velvet cushion an egg sits on, trimmed in gold, with a gold tassel at each side.
void DrawEggStand(Image& img) {
    const Box b = Whole(img);
    const V c{b.w * 0.5f, b.h * 0.52f};
    // The gold base lies lower than the cushion and is painted first; the cushion's ellipse then
    // covers its upper part. Both use shares of the picture's size.
    const Sdf base = sdf::RoundBox(c + V{0, b.h * 0.16f}, {b.w * 0.4f, b.h * 0.22f}, b.h * 0.16f);
    const Sdf top = sdf::Ellipse(c, b.w * 0.46f, b.h * 0.3f);
    Shadow(img, sdf::Union(base, top), Rgba{0.25f, 0, 0, 0.45f}, 6, {0, 6});
    img.Fill(base, paint::Linear({0, c.y}, {0, b.h}, {{0, Hex(0xFFD56A)}, {1, Hex(0xC98A12)}}));
    img.Fill(sdf::Outline(base, 2), Hex(0x9A5C08, 0.6f));
    img.Fill(top, paint::Radial(c + V{-b.w * 0.12f, -b.h * 0.16f}, b.w * 0.6f,
                                {{0, Hex(0xFF6A5A)}, {0.5f, Hex(0xE0283A)}, {1, Hex(0x9E0F20)}}));
    img.Fill(sdf::Outline(top, 4), Hex(0xFFD56A));
    img.Fill(sdf::Outline(sdf::Ellipse(c, b.w * 0.38f, b.h * 0.22f), 2), Hex(0xFFD56A, 0.45f));
    for (float side : {-1.0f, 1.0f}) {
        // side mirrors the tassel. The knot is painted after its cord and hides the cord's upper
        // end.
        const V knot = c + V{side * b.w * 0.45f, b.h * 0.04f};
        img.Fill(sdf::Segment(knot, knot + V{side * 2, b.h * 0.3f}, 4), Hex(0xF2B516));
        img.Fill(sdf::Circle(knot, 7), Hex(0xFFE27A));
    }
}

// The red plaque along the foot of a prize look, for its amount.
void PrizePlaque(Image& img, Box b) {
    // The plaque fills the whole box and its shadow falls 3 pixels below it, so callers must leave
    // some room under the box.
    const Sdf plaque = sdf::RoundBox(b.Centre(), {b.w * 0.5f, b.h * 0.5f}, b.h * 0.3f);
    Shadow(img, plaque, Rgba{0.3f, 0, 0, 0.45f}, 3, {0, 3});
    img.Fill(plaque, paint::Linear({0, b.y}, {0, b.y + b.h}, {{0, Hex(0xF0483E)}, {1, Hex(0xB8142A)}}));
    img.Fill(sdf::Outline(plaque, 3), Hex(0xFFD56A));
}

// A gold ingot (the second prize look) on a red plaque.
void DrawGoldIngot(Image& img) {
    const Box whole = Whole(img);
    // The ingot uses the upper 76 percent of the picture. The plaque starts at 70 percent and is
    // painted last, so it lies over the foot of that area.
    const Box b{0, 0, whole.w, whole.h * 0.76f};
    const float cx = b.w * 0.5f;
    const Sdf boat = sdf::Polygon({{b.w * 0.06f, b.h * 0.36f}, {b.w * 0.22f, b.h * 0.44f}, {b.w * 0.78f, b.h * 0.44f},
                                   {b.w * 0.94f, b.h * 0.36f}, {b.w * 0.82f, b.h * 0.86f}, {b.w * 0.18f, b.h * 0.86f}});
    const Sdf crown = sdf::Ellipse({cx, b.h * 0.42f}, b.w * 0.25f, b.h * 0.28f);
    const Sdf body = sdf::Grow(boat, 8);
    Glow(img, sdf::Union(body, crown), Hex(0xFFE27A, 0.6f), 8);
    Shadow(img, body, Rgba{0.4f, 0.2f, 0, 0.4f}, 5, {0, 5});
    // The crown goes first and the body covers its lower part, so it seems to rise out of the
    // boat. The body is grown by 8, which rounds its corners.
    img.Fill(crown, paint::Radial({cx - b.w * 0.08f, b.h * 0.24f}, b.w * 0.34f,
                                  {{0, Hex(0xFFF6C4)}, {0.5f, Hex(0xFFD23F)}, {1, Hex(0xD9901A)}}));
    img.Fill(body, paint::Linear({0, b.h * 0.3f}, {0, b.h * 0.9f}, {{0, Hex(0xFFE58A)}, {0.5f, Hex(0xF5B81C)}, {1, Hex(0xC7800C)}}));
    img.Fill(sdf::Outline(body, 3), Hex(0xA8640A, 0.7f));
    img.Fill(sdf::Outline(crown, 3), Hex(0xA8640A, 0.55f));
    Gloss(img, sdf::Ellipse({cx - b.w * 0.06f, b.h * 0.28f}, b.w * 0.1f, b.h * 0.08f), b.h * 0.18f, b.h * 0.38f, 0.7f);
    img.Fill(sdf::Star({b.w * 0.8f, b.h * 0.22f}, b.w * 0.06f, b.w * 0.015f, 4, 0), Rgba{1, 1, 1, 0.95f});
    PrizePlaque(img, {whole.w * 0.05f, whole.h * 0.7f, whole.w * 0.9f, whole.h * 0.27f});
}

// A heap of gold coins (the third prize look) on a red plaque.
void DrawCoinHeap(Image& img, Fonts& fonts) {
    const Box whole = Whole(img);
    const Box b{0, 0, whole.w, whole.h * 0.74f};
    Glow(img, sdf::Ellipse({b.w * 0.5f, b.h * 0.6f}, b.w * 0.42f, b.h * 0.32f), Hex(0xFFE27A, 0.55f), 10);
    const float d = b.w * 0.32f;
    // Centres in shares of the upper area, bottom row first. Later coins cover earlier ones, so
    // the list must go from the back to the front of the heap: three below, two above them, one on
    // top.
    const V spots[] = {{0.27f, 0.74f}, {0.73f, 0.74f}, {0.5f, 0.78f}, {0.37f, 0.5f}, {0.63f, 0.5f}, {0.5f, 0.26f}};
    // Each coin's box is d square and centred on its spot. At 260 wide d is 83, wider than the
    // spacing in a row, and the coins overlap.
    for (const V& at : spots) DrawCoin(img, fonts, {b.w * at.x - d * 0.5f, b.h * at.y - d * 0.5f, d, d});
    img.Fill(sdf::Star({b.w * 0.82f, b.h * 0.22f}, b.w * 0.06f, b.w * 0.015f, 4, 0), Rgba{1, 1, 1, 0.95f});
    PrizePlaque(img, {whole.w * 0.06f, whole.h * 0.72f, whole.w * 0.88f, whole.h * 0.25f});
}

// The page behind the game: deep festive red, a warm light in the middle, a faint pattern.
void DrawEggBackdrop(Image& img) {
    const Box b = Whole(img);
    img.Fill([](V) { return -1e6f; }, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xC41E32)}, {0.5f, Hex(0xA8142A)}, {1, Hex(0x6E0A1A)}}));
    Lozenges(img, [](V) { return -1e6f; }, 40, Hex(0xFFD56A, 0.05f));
    // Painted after the pattern, so the light also softens the lozenges in the middle. Its alpha
    // falls to 0 exactly at the circle's edge.
    img.Fill(sdf::Circle(b.At(0.5f, 0.48f), b.w * 0.7f), paint::Radial(b.At(0.5f, 0.48f), b.w * 0.7f,
                                                                        {{0, Hex(0xFFB23F, 0.4f)}, {1, Hex(0xFF8A1F, 0)}}));
    const V sparkles[] = {{0.08f, 0.1f}, {0.9f, 0.16f}, {0.15f, 0.42f}, {0.86f, 0.5f}, {0.1f, 0.78f}, {0.92f, 0.86f}};
    for (const V& at : sparkles) {
        img.Fill(sdf::Star(b.At(at.x, at.y), 7, 1.8f, 4, 0), Hex(0xFFE9A8, 0.65f));
    }
}

// The title ribbon: a red band with folded gold-edged tails.
void DrawEggTitle(Image& img) {
    const Box b = Whole(img);
    const float h = b.h;
    auto tail = [&](float side) {
        // x0 is the outer end and x1 the inner one, chosen by the sign of side. The notch lies 35
        // percent of the way from x0 to x1 at mid height, so the same list serves both directions.
        const float x0 = side < 0 ? 0 : b.w, x1 = side < 0 ? b.w * 0.16f : b.w * 0.84f;
        return sdf::Polygon({{x0, h * 0.34f}, {x1, h * 0.34f}, {x1, h * 0.88f}, {x0, h * 0.88f},
                             {x0 + (x1 - x0) * 0.35f, h * 0.61f}});
    };
    for (float side : {-1.0f, 1.0f}) {
        const Sdf t = tail(side);
        Shadow(img, t, Rgba{0.3f, 0, 0, 0.4f}, 3, {0, 3});
        img.Fill(t, paint::Linear({0, h * 0.34f}, {0, h * 0.88f}, {{0, Hex(0xC8182A)}, {1, Hex(0x8E0C1C)}}));
        img.Fill(sdf::Outline(t, 2.5f), Hex(0xFFD56A));
    }
    const Sdf band = sdf::RoundBox({b.w * 0.5f, h * 0.48f}, {b.w * 0.38f, h * 0.34f}, h * 0.14f);
    // The band starts at 12 percent of the width and the tails end at 16, so it covers their inner
    // ends. Its shadow falls on them because they are already painted.
    Shadow(img, band, Rgba{0.3f, 0, 0, 0.45f}, 5, {0, 5});
    img.Fill(band, paint::Linear({0, h * 0.14f}, {0, h * 0.82f}, {{0, Hex(0xFF5A48)}, {1, Hex(0xD42434)}}));
    img.Fill(sdf::Outline(band, 5), Hex(0xFFD56A));
    img.Fill(sdf::Outline(sdf::RoundBox({b.w * 0.5f, h * 0.48f}, {b.w * 0.38f - 12, h * 0.34f - 12}, h * 0.1f), 2),
             Hex(0xFFE9A8, 0.6f));
    Gloss(img, sdf::RoundBox({b.w * 0.5f, h * 0.3f}, {b.w * 0.34f, h * 0.1f}, h * 0.1f), h * 0.18f, h * 0.44f, 0.3f);
}

// The prize pools' plaque: a dark red board in a gold frame, parted in three.
void DrawEggPools(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // Frame and face are boxes round one centre. The insets of 8 and 20 leave a gold border of 12
    // pixels.
    const Sdf frame = sdf::RoundBox(c, {b.w * 0.5f - 8, b.h * 0.5f - 8}, 36);
    const Sdf face = sdf::RoundBox(c, {b.w * 0.5f - 20, b.h * 0.5f - 20}, 26);
    Shadow(img, frame, Rgba{0.25f, 0, 0, 0.5f}, 6, {0, 6});
    img.Fill(frame, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFE58A)}, {0.5f, Hex(0xF2B516)}, {1, Hex(0xC7800C)}}));
    img.Fill(face, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0x9E0F20)}, {1, Hex(0x6E0A1A)}}));
    Lozenges(img, face, 36, Hex(0xFFD56A, 0.06f));
    // Dividers at one and two thirds of the picture's width make three equal fields. The lines
    // stay 36 pixels away from the top and bottom.
    for (float f : {1.0f / 3, 2.0f / 3}) {
        const float x = b.w * f;
        img.Fill(sdf::Segment({x, 36}, {x, b.h - 36}, 2), Hex(0xFFD56A, 0.55f));
        img.Fill(sdf::Star({x, b.h * 0.5f}, 10, 3, 4, 0), Hex(0xFFE27A));
    }
}

// The result card: warm cream in a gold frame under a red header arch.
void DrawEggResultCard(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const Sdf card = sdf::RoundBox(c, {b.w * 0.5f - 12, b.h * 0.5f - 12}, 48);
    Shadow(img, card, Rgba{0.25f, 0, 0, 0.5f}, 8, {0, 8});
    img.Fill(card, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0xFFFBEA)}, {1, Hex(0xFFE7B0)}}));
    // The half plane above one fifth of the height, cut to the card, so the red head takes over
    // the card's rounded upper corners. At a height of 560 it ends at 112.
    const Sdf header = sdf::Intersect(card, [=](V p) { return p.y - b.h * 0.2f; });
    img.Fill(header, paint::Linear({0, 0}, {0, b.h * 0.2f}, {{0, Hex(0xF4493F)}, {1, Hex(0xD42434)}}));
    img.Fill(sdf::Intersect(sdf::Segment({0, b.h * 0.2f}, {b.w, b.h * 0.2f}, 3), card), Hex(0xFFD56A));
    // Painted after the header and the gold line, so the frame runs unbroken round the whole card.
    img.Fill(sdf::Outline(card, 6), Hex(0xF2B516));
    img.Fill(sdf::Outline(sdf::RoundBox(c, {b.w * 0.5f - 26, b.h * 0.5f - 26}, 34), 2), Hex(0xF2B516, 0.5f));
}

// A golden hammer, head up and to the left, for the hint to smash an egg.
void DrawEggHammer(Image& img) {
    const Box b = Whole(img);
    const float angle = -0.6f;
    const V pivot = b.At(0.5f, 0.5f);
    // Turns a shape about the picture's centre by sampling at the point turned back. With -0.6 the
    // top goes to the left: in a 140 pixel picture the head's centre moves from (70, 36) to about
    // (51, 42). The gradients are not turned and stay vertical.
    auto turned = [=](const Sdf& s) { return Sdf([=](V p) { return s(Rotate(p, pivot, -angle)); }); };
    const Sdf handle = turned(sdf::RoundBox(b.At(0.5f, 0.62f), {b.w * 0.06f, b.h * 0.3f}, b.w * 0.05f));
    const Sdf head = turned(sdf::RoundBox(b.At(0.5f, 0.26f), {b.w * 0.3f, b.h * 0.13f}, b.w * 0.06f));
    Shadow(img, sdf::Union(handle, head), Rgba{0.3f, 0.1f, 0, 0.4f}, 3, {0, 3});
    img.Fill(handle, paint::Linear(b.At(0, 0.4f), b.At(0, 1), {{0, Hex(0xE0283A)}, {1, Hex(0x9E0F20)}}));
    img.Fill(head, paint::Linear(b.At(0, 0.12f), b.At(0, 0.4f), {{0, Hex(0xFFF1A8)}, {0.5f, Hex(0xFFD23F)}, {1, Hex(0xD9901A)}}));
    img.Fill(sdf::Outline(head, 2.5f), Hex(0xA8640A, 0.7f));
    img.Fill(sdf::Star(b.At(0.18f, 0.12f), b.w * 0.08f, b.w * 0.02f, 4, 0), Rgba{1, 1, 0.9f, 0.95f});
}

// --- the red-packet rain ------------------------------------------------------------------

// The rain's sky: deep festive red, brighter towards the bottom, a gold glow up high where
// the bags come from, slanted gold streaks and a scatter of sparkles (drawn at 1080x1920,
// stretched on taller screens; nothing in it minds stretching).
void DrawRainBackdrop(Image& img) {
    const Box b = Whole(img);
    img.Fill([](V) { return -1e6f; }, paint::Linear({0, 0}, {0, b.h}, {{0, Hex(0x7A0A18)}, {0.5f, Hex(0xB3142A)},
                                                                        {1, Hex(0xE0383A)}}));
    Image glow(img.Width(), img.Height());
    // The glow's centre lies near the top edge, so only its lower half is seen. Dividing x and y
    // by the ellipse's own radii makes t fall evenly to 0 at its rim, and squaring it softens the
    // fade.
    glow.Fill(sdf::Ellipse(b.At(0.5f, 0.02f), b.w * 0.8f, b.h * 0.3f), [=](V p) {
        const V d = p - b.At(0.5f, 0.02f);
        const float t = std::max(0.0f, 1 - Length({d.x / (b.w * 0.8f), d.y / (b.h * 0.3f)}));
        return Rgba{1, 0.82f, 0.4f, 0.55f * t * t};
    });
    img.Draw(glow, 0, 0);
    Lozenges(img, [](V) { return -1e6f; }, 48, Hex(0xFFD56A, 0.05f));
    Image streaks(img.Width(), img.Height());
    // Streaks and sparkles draw from this one sequence. Changing the number of streaks therefore
    // also moves all the sparkles.
    FixedRandom next{0x2A1Au};
    for (int i = 0; i < 26; ++i) {
        const V at{next() * b.w, next() * b.h};
        const float len = 20 + next() * 40;
        // Each streak moves 0.3 to the right for 1 down, so they are all parallel and only differ
        // in length, strength and place.
        streaks.Fill(sdf::Segment(at, at + V{len * 0.3f, len}, 1.2f + next() * 1.2f), Hex(0xFFE08A, 0.12f + next() * 0.16f));
    }
    streaks.Blur(1.2f);
    img.Draw(streaks, 0, 0);
    for (int i = 0; i < 30; ++i) {
        const V at{next() * b.w, next() * b.h};
        const float r = 2 + next() * 5;
        img.Fill(sdf::Star(at, r, r * 0.3f, 4, 0), Hex(0xFFF1B8, 0.25f + next() * 0.45f));
    }
}

// A bag of the rain: a red packet in a warm gold halo (so it stands out on the red sky),
// gold-trimmed, its seal a coin with 福.
void DrawRainBag(Image& img, Fonts& fonts) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // Margins of 26 at the sides and 22 above and below hold the halo. In the 200 by 260 picture
    // the bag itself is 148 by 216.
    const Box body{b.x + 26, b.y + 22, b.w - 52, b.h - 44};
    const Sdf outline = sdf::RoundBox(body.Centre(), {body.w * 0.5f, body.h * 0.5f}, body.w * 0.12f);
    Glow(img, sdf::Grow(outline, 6), Hex(0xFFD54A, 0.9f), 10);
    // The bag grown by 5 in gold leaves an even gold border once the red face is painted over it.
    img.Fill(sdf::Grow(outline, 5), Hex(0xFFE27A));
    const Sdf face = outline;
    img.Fill(face, paint::Linear({0, body.y}, {0, body.y + body.h}, {{0, Hex(0xFF4A3A)}, {1, Hex(0xC8122A)}}));
    Lozenges(img, sdf::Grow(face, -10), 26, Hex(0xFFD56A, 0.1f));
    // The flap over the upper part, edged in gold.
    const float flapBottom = body.y + body.h * 0.38f;
    // The flap is cut by a circle as in DrawRedPacket. In the full picture flapBottom is about 104
    // and big 170, so the arc is more curved than on the large envelope.
    const float big = body.w * 1.15f;
    const Sdf flap = sdf::Intersect(face, sdf::Circle({c.x, flapBottom - big}, big));
    Shadow(img, flap, Rgba{0.35f, 0, 0, 0.5f}, 4, {0, 5});
    img.Fill(flap, paint::Linear({0, body.y}, {0, flapBottom}, {{0, Hex(0xFF6A4E)}, {1, Hex(0xE4313B)}}));
    img.Fill(sdf::Intersect(sdf::Outline(sdf::Circle({c.x, flapBottom - big}, big - 1), 4), face), Hex(0xFFD56A));
    // The seal: a gold coin.
    const V seal{c.x, flapBottom + 4};
    // A quarter of the bag's width, larger in proportion than the seal of the ordinary packet, so
    // the character stays readable while the bag is small.
    const float sr = body.w * 0.25f;
    Shadow(img, sdf::Circle(seal, sr), Rgba{0.35f, 0, 0, 0.5f}, 4, {0, 4});
    img.Fill(sdf::Circle(seal, sr), paint::Radial(seal + V{-0.3f * sr, -0.35f * sr}, 1.4f * sr,
                                                   {{0, Hex(0xFFF4C0)}, {0.5f, Hex(0xF9CD4A)}, {1, Hex(0xD9961C)}}));
    img.Fill(sdf::Outline(sdf::Circle(seal, sr - 3), 3), Hex(0xB9780E, 0.8f));
    TextStyle style;
    style.colour = Hex(0xC8182A);
    style.shadow = Hex(0xFFF5CC, 0.8f);
    style.shadowOffset = {0, 1.5f};
    DrawText(img, fonts, "福", seal, static_cast<int>(sr * 1.2f), sr * 1.5f, style);
    // Coins peeping out of the pocket.
    for (const float dx : {-0.22f, 0.22f}) {
        // 19 is half of the 38 pixel box, so the coins are centred 22 percent of the bag's width
        // to each side of the middle.
        DrawCoin(img, fonts, {c.x + body.w * dx - 19, body.y + body.h * 0.7f - 19, 38, 38});
    }
    Gloss(img, sdf::RoundBox({c.x, body.y + body.h * 0.12f}, {body.w * 0.38f, body.h * 0.07f}, body.h * 0.07f),
          body.y, body.y + body.h * 0.2f, 0.3f);
}

// The countdown's disc: a red face in a thick gold ring with light round it; the number is a
// text of the skin.
void DrawRainCountdown(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // 40 pixels are kept round the disc for glow and rays; in the 420 pixel picture r is 170. The
    // rays use the whole picture and are painted first, so they show only outside the disc.
    const float r = b.w * 0.5f - 40;
    DrawRays(img, b, Hex(0xFFD23F, 0.7f));
    Glow(img, sdf::Circle(c, r + 8), Hex(0xFFE27A, 0.9f), 16);
    img.Fill(sdf::Circle(c, r), paint::Linear(c + V{0, -r}, c + V{0, r}, {{0, Hex(0xFFF0A0)}, {1, Hex(0xD08A14)}}));
    // The red face covers 84 percent of the disc and leaves the gold as a ring of 27 pixels at
    // full size. The two thin lines mark its inner edge and a second circle inside the red.
    img.Fill(sdf::Circle(c, r * 0.84f), paint::Radial(c + V{0, -0.3f * r}, 1.2f * r,
                                                       {{0, Hex(0xFF5A48)}, {0.6f, Hex(0xD81E32)}, {1, Hex(0xA30E20)}}));
    img.Fill(sdf::Outline(sdf::Circle(c, r * 0.84f), 4), Hex(0x9A5C08, 0.6f));
    img.Fill(sdf::Outline(sdf::Circle(c, r * 0.76f), 3), Hex(0xFFD56A, 0.5f));
    Gloss(img, sdf::Ellipse(c + V{0, -0.55f * r}, 0.6f * r, 0.22f * r), c.y - 0.8f * r, c.y - 0.3f * r, 0.35f);
}

// The rain's title: 红包雨 in gold letters with sparkles.
void DrawRainTitle(Image& img, Fonts& fonts) {
    const Box b = Whole(img);
    // The size follows the picture's height: 220 gives 158. DrawGradientText shrinks the text if
    // it is wider than the picture less 80 pixels.
    DrawGradientText(img, fonts, "红包雨", b.Centre(), static_cast<int>(b.h * 0.72f), b.w - 80,
                     {{0, Hex(0xFFF3A0)}, {0.55f, Hex(0xFFC935)}, {1, Hex(0xFF8A1F)}});
    for (const V at : {b.At(0.08f, 0.3f), b.At(0.93f, 0.22f), b.At(0.88f, 0.8f), b.At(0.12f, 0.78f)}) {
        img.Fill(sdf::Star(at, 16, 4, 4, 0), Hex(0xFFF6CF, 0.95f));
    }
}

// --- the minor panels ---------------------------------------------------------------------

// A gold bell ringing, a red clapper, sound arcs on both sides (the notification prompt).
void DrawMinorBell(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    // One design unit: the offsets below are written for a picture 256 wide and scale with it. At
    // 256 u is 1 and they are plain pixels.
    const float u = b.w / 256;
    // An ellipse for the upper part and a wide rounded box for the flared lower part. dome leaves
    // out the knob on top, so the gloss later covers the bell's body only.
    const Sdf dome = sdf::Union(sdf::Ellipse(c + V{0, -18 * u}, 62 * u, 70 * u),
                                sdf::RoundBox(c + V{0, 30 * u}, {80 * u, 26 * u}, 22 * u));
    const Sdf bell = sdf::Union(dome, sdf::Circle(c + V{0, -92 * u}, 14 * u));
    Glow(img, bell, Hex(0xFFE9A0, 0.6f), 18 * u);
    Shadow(img, bell, Rgba{0, 0, 0, 0.25f}, 4 * u, {0, 5 * u});
    // The clapper is painted before the bell, which hides its upper part: it spans 46 to 86 units
    // below the centre and the bell ends at 56.
    img.Fill(sdf::Circle(c + V{0, 66 * u}, 20 * u),
             paint::Linear(c + V{0, 46 * u}, c + V{0, 86 * u}, {{0, Hex(0xFF6B4A)}, {1, Hex(0xC9302C)}}));
    img.Fill(bell, paint::Linear(c + V{0, -106 * u}, c + V{0, 56 * u},
                                 {{0, Hex(0xFFE27A)}, {0.6f, Hex(0xFFB81F)}, {1, Hex(0xE08A0C)}}));
    img.Fill(sdf::RoundBox(c + V{0, 46 * u}, {84 * u, 9 * u}, 8 * u), Hex(0xD9780A));
    Gloss(img, dome, c.y - 88 * u, c.y + 10 * u, 0.45f);
    for (const float side : {-1.0f, 1.0f}) {
        // Starting angles of the sound arcs, each 0.9 long. The right ones run from -0.64 to 0.26
        // and the left ones from 2.5 to 3.4, which are mirror images up to rounding.
        const float a0 = side < 0 ? 2.5f : -0.64f;
        for (const float r : {104.0f, 122.0f}) {
            img.Fill(sdf::Arc(c + V{0, -10 * u}, r * u, 5 * u, a0, a0 + 0.9f), Hex(0xFFF3C4, r < 110 ? 0.95f : 0.7f));
        }
    }
    // The red dot goes last, so it covers both the bell and the sound arcs near it.
    img.Fill(sdf::Circle(c + V{58 * u, -70 * u}, 22 * u), Hex(0xF0483E));
    img.Fill(sdf::Outline(sdf::Circle(c + V{58 * u, -70 * u}, 22 * u), 3 * u), Rgba{1, 1, 1, 1});
}

// An orange shopping bag with a smile, gifts peeping out (the shopping dialog).
void DrawMinorShopBag(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float u = b.w / 256;
    // The bag's front widens towards the bottom. It is painted after the gifts and the handle, so
    // they seem to come out of its mouth; moving those fills later would put them in front.
    const Sdf bag = sdf::Polygon({c + V{-84 * u, -34 * u}, c + V{84 * u, -34 * u}, c + V{98 * u, 104 * u}, c + V{-98 * u, 104 * u}});
    const Sdf body = sdf::Grow(bag, 8 * u);
    Glow(img, body, Hex(0xFFF1B8, 0.55f), 16 * u);
    // Gifts behind the bag's mouth, and its handle.
    img.Fill(sdf::RoundBox(c + V{-34 * u, -52 * u}, {28 * u, 26 * u}, 5 * u), Hex(0x4CC2FF));
    img.Fill(sdf::RoundBox(c + V{-34 * u, -52 * u}, {5 * u, 26 * u}, 1), Hex(0xFFFFFF, 0.9f));
    img.Fill(sdf::RoundBox(c + V{30 * u, -60 * u}, {24 * u, 32 * u}, 5 * u), Hex(0xFF5F8F));
    img.Fill(sdf::RoundBox(c + V{30 * u, -60 * u}, {24 * u, 5 * u}, 1), Hex(0xFFE27A));
    // Between pi and two pi an arc bends upwards, so 3.4 to 6.0 is a handle, nearly even about the
    // top. Its ends vanish behind the bag.
    img.Fill(sdf::Arc(c + V{0, -40 * u}, 48 * u, 7 * u, 3.4f, 6.0f), Hex(0xE0561A));
    Shadow(img, body, Rgba{0, 0, 0, 0.25f}, 4 * u, {0, 5 * u});
    img.Fill(body, paint::Linear(c + V{0, -40 * u}, c + V{0, 110 * u}, {{0, Hex(0xFFA63D)}, {1, Hex(0xFF6A1A)}}));
    img.Fill(sdf::RoundBox(c + V{0, -30 * u}, {92 * u, 8 * u}, 4 * u), Hex(0xFFC46B));
    Gloss(img, body, c.y - 40 * u, c.y + 40 * u, 0.3f);
    // The face.
    for (const float x : {-32.0f, 32.0f}) img.Fill(sdf::Circle(c + V{x * u, 22 * u}, 9 * u), Hex(0x5A2A10));
    // A smile: the angles 0.5 and 2.64 lie equally far from straight down, as pi less 0.5 is 2.64.
    img.Fill(sdf::Arc(c + V{0, 34 * u}, 30 * u, 5 * u, 0.5f, 2.64f), Hex(0x5A2A10));
    for (const float x : {-52.0f, 52.0f}) img.Fill(sdf::Ellipse(c + V{x * u, 46 * u}, 12 * u, 7 * u), Hex(0xFF4F6E, 0.55f));
    img.Fill(sdf::Star(c + V{78 * u, -84 * u}, 22 * u, 6 * u, 4, 0), Hex(0xFFF6CF));
    img.Fill(sdf::Star(c + V{-86 * u, -92 * u}, 14 * u, 4 * u, 4, 0), Hex(0xFFF6CF, 0.9f));
}

// A little money tree: a round green crown hung with gold coins, in a red pot.
void DrawMinorTree(Image& img) {
    const Box b = Whole(img);
    const V c = b.Centre();
    const float u = b.w / 256;
    Glow(img, sdf::Circle(c + V{0, -24 * u}, 86 * u), Hex(0xFFE9A0, 0.55f), 22 * u);
    // The trunk comes first; the crown covers its upper end and the pot, painted near the end, its
    // lower one.
    img.Fill(sdf::RoundBox(c + V{0, 50 * u}, {12 * u, 40 * u}, 6 * u), Hex(0x9A5B2E));
    // Three discs joined into one shape, so the shadow and the gradient run across the whole crown
    // without seams.
    const Sdf crown = sdf::Union(sdf::Union(sdf::Circle(c + V{0, -44 * u}, 58 * u), sdf::Circle(c + V{-50 * u, -6 * u}, 44 * u)),
                                 sdf::Circle(c + V{50 * u, -6 * u}, 44 * u));
    Shadow(img, crown, Rgba{0, 0, 0, 0.2f}, 4 * u, {0, 4 * u});
    img.Fill(crown, paint::Linear(c + V{0, -102 * u}, c + V{0, 38 * u}, {{0, Hex(0x8EE05A)}, {1, Hex(0x3FA33A)}}));
    Gloss(img, crown, c.y - 102 * u, c.y - 30 * u, 0.35f);
    for (const V at : {V{-30, -60}, V{26, -74}, V{-56, -8}, V{8, -22}, V{52, -14}}) {
        // The coin positions are in design units and get scaled here; y is negative for the coins
        // in the upper part of the crown.
        const V p = c + V{at.x * u, at.y * u};
        img.Fill(sdf::Circle(p, 15 * u), paint::Linear(p + V{0, -15 * u}, p + V{0, 15 * u}, {{0, Hex(0xFFE27A)}, {1, Hex(0xF2A516)}}));
        img.Fill(sdf::Outline(sdf::Circle(p, 10 * u), 2 * u), Hex(0xD9860A));
    }
    // The pot narrows towards the bottom. The gold bar painted last is 6 units wider on each side
    // and covers the pot's upper edge.
    const Sdf pot = sdf::Polygon({c + V{-58 * u, 72 * u}, c + V{58 * u, 72 * u}, c + V{44 * u, 122 * u}, c + V{-44 * u, 122 * u}});
    Shadow(img, pot, Rgba{0, 0, 0, 0.25f}, 3 * u, {0, 3 * u});
    img.Fill(pot, paint::Linear(c + V{0, 72 * u}, c + V{0, 122 * u}, {{0, Hex(0xF0483E)}, {1, Hex(0xB8232B)}}));
    img.Fill(sdf::RoundBox(c + V{0, 74 * u}, {64 * u, 9 * u}, 5 * u), Hex(0xFFD23F));
}

} // namespace

// Builds the list of all pictures anew on each call and paints nothing itself. An entry gives the
// path, width, height, four border sizes (empty where none are set), a description and the
// painter. The painters are called later with an image and the fonts, so whatever they capture
// must be held by value.
std::vector<Picture> PictureTable() {
    std::vector<Picture> table;
    // kBallDiameters decides how many numbered balls there are. kBallLooks must have at least as
    // many entries, because DrawBall uses i as an index into it without a check.
    for (int i = 0; i < static_cast<int>(kBallDiameters.size()); ++i) {
        const int d = kBallDiameters[static_cast<std::size_t>(i)];
        // The name is the ball's value: i = 0 gives Sprites/Ball/2 and i = 10 gives
        // Sprites/Ball/2048. i is captured by value, since the painter runs after the loop has
        // moved on.
        table.push_back({"Sprites/Ball/" + std::to_string(1 << (i + 1)), d, d, {},
                     "numbered ball " + std::to_string(1 << (i + 1)),
                     [i](Image& img, Fonts& fonts) { DrawBall(img, fonts, i); }});
    }
    table.push_back({"universal", 160, 160, {}, "universal ball: rainbow with a white star", DrawUniversal});
    table.push_back({"gravity", 160, 160, {}, "gravity ball: dark iron with a weight and a down arrow", DrawGravity});

    // Adapts a painter that needs no fonts to the table's signature. It takes a function pointer,
    // so it accepts named functions and lambdas that capture nothing; a lambda with captures must
    // spell out both parameters itself.
    auto plain = [](void (*f)(Image&)) { return [f](Image& img, Fonts&) { f(img); }; };
    table.push_back({"Sprites/UI/white", 8, 8, {2, 2, 2, 2}, "solid white, for plain coloured rectangles",
                 plain([](Image& img) { img.Fill([](V) { return -1e6f; }, Rgba{1, 1, 1, 1}); })});
    table.push_back({"Sprites/UI/circle", 128, 128, {}, "white disc",
                 plain([](Image& img) { img.Fill(sdf::Circle({64, 64}, 63), Rgba{1, 1, 1, 1}); })});
    table.push_back({"Sprites/UI/glow", 64, 64, {}, "soft white radial dot for particles", plain([](Image& img) {
                     // The opacity is a smooth step of the distance: 1 in the centre, 0.5 halfway
                     // and 0 at the rim, level at both ends, so overlapping particles show no
                     // edges.
                     img.Fill(sdf::Circle({32, 32}, 32), [](V p) {
                         const float t = std::max(0.0f, 1 - Length(p - V{32, 32}) / 32);
                         return Rgba{1, 1, 1, t * t * (3 - 2 * t)};
                     });
                 })});
    const std::pair<const char*, std::uint32_t> buttons[] = {
        {"button_red", 0xF0483E}, {"button_green", 0x3CC36B}, {"button_yellow", 0xFFC233}, {"button_grey", 0xA8AFB8}};
    for (const auto& [name, colour] : buttons) {
        // Each painter captures its own copy of base, so the four buttons do not depend on the
        // loop once the table is returned.
        const Rgba base = Hex(colour);
        // The pill keeps 2 pixels from the border and has a radius of 48, half its height. Its
        // round ends take 2 + 48 = 50 pixels, exactly the left and right border, so only the
        // straight middle stretches.
        table.push_back({std::string("Sprites/UI/") + name, 240, 100, {50, 46, 50, 46}, "pill button",
                     [base](Image& img, Fonts&) { DrawPill(img, {2, 2, 236, 96}, base, 48); }});
    }
    table.push_back({"Sprites/UI/panel_bg", 320, 320, {56, 56, 56, 56}, "rounded light panel", plain(DrawPanel)});
    table.push_back({"Sprites/UI/panel_header", 480, 120, {60, 50, 60, 50}, "red-orange title ribbon", plain(DrawPanelHeader)});
    table.push_back({"Sprites/UI/red_packet", 300, 400, {}, "closed red envelope with a gold seal",
                 [](Image& img, Fonts& fonts) { DrawRedPacket(img, fonts, Whole(img)); }});
    table.push_back({"Sprites/UI/red_packet_open", 300, 400, {}, "opened red envelope with the money card rising",
                 [](Image& img, Fonts& fonts) { DrawRedPacketOpen(img, fonts, Whole(img)); }});
    table.push_back({"Sprites/UI/coin", 96, 96, {}, "gold coin with ¥",
                 [](Image& img, Fonts& fonts) { DrawCoin(img, fonts, Whole(img)); }});

    // Takes a function that builds the glyph instead of a finished shape, so the glyph is made
    // when the icon is painted. badge, glyph and off are captured by value, as the entry outlives
    // this call.
    auto icon = [](Rgba badge, Sdf (*glyph)(), bool off) {
        return [=](Image& img, Fonts&) { Icon(img, badge, glyph(), off); };
    };
    // Painted here and not through Icon, because its disc is a translucent dark one without a
    // gradient. The ring and the two crossed strokes keep the measures of the other icons.
    table.push_back({"Sprites/UI/icon_close", 96, 96, {}, "close: white cross on a dark disc", plain([](Image& img) {
                     const Sdf disc = sdf::Circle(kIconCentre, 43);
                     img.Fill(disc, Rgba{0, 0, 0, 0.38f});
                     img.Fill(sdf::Outline(sdf::Circle(kIconCentre, 41.5f), 3), Rgba{1, 1, 1, 0.9f});
                     img.Fill(sdf::Union(sdf::Segment({33, 33}, {63, 63}, 4.5f), sdf::Segment({63, 33}, {33, 63}, 4.5f)),
                              Rgba{1, 1, 1, 1});
                 })});
    table.push_back({"Sprites/UI/icon_settings", 96, 96, {}, "settings gear", icon(Hex(0xFF9F1C), Gear, false)});
    const Rgba blue = Hex(0x3FA7F5), purple = Hex(0xA66BF2), green = Hex(0x34C759);
    // Adds two sound waves to the speaker. Both arcs open to the right round the icon's centre.
    // Like Shakes, they are part of the glyph only in the switched-on state.
    auto speakerOn = [] {
        return sdf::Union(Speaker(), sdf::Union(sdf::Arc({48, 48}, 12, 5, -0.85f, 0.85f), sdf::Arc({48, 48}, 23, 5, -0.8f, 0.8f)));
    };
    table.push_back({"Sprites/UI/icon_sound_on", 96, 96, {}, "speaker with sound waves", icon(blue, speakerOn, false)});
    table.push_back({"Sprites/UI/icon_sound_off", 96, 96, {}, "speaker, struck through", icon(blue, Speaker, true)});
    table.push_back({"Sprites/UI/icon_music_on", 96, 96, {}, "music notes", icon(purple, Notes, false)});
    table.push_back({"Sprites/UI/icon_music_off", 96, 96, {}, "music notes, struck through", icon(purple, Notes, true)});
    // The switched-on icon adds the arcs to the handset; the switched-off one below uses the bare
    // handset with a slash.
    auto shaking = [] { return sdf::Union(Handset(), Shakes()); };
    table.push_back({"Sprites/UI/icon_vibrate_on", 96, 96, {}, "shaking phone", icon(green, shaking, false)});
    table.push_back({"Sprites/UI/icon_vibrate_off", 96, 96, {}, "phone, struck through", icon(green, Handset, true)});
    table.push_back({"Sprites/UI/icon_video", 96, 96, {}, "video ad badge: play symbol", plain([](Image& img) {
                     // A wide badge in place of the round one. The ring's box is 1.5 smaller on
                     // each side with a radius 1.5 smaller, so its 3 pixel line ends flush with
                     // the badge.
                     const Sdf badge = sdf::RoundBox({48, 48}, {43, 32}, 14);
                     Shadow(img, badge, Rgba{0, 0, 0, 0.3f}, 2, {0, 2});
                     img.Fill(badge, paint::Linear({0, 16}, {0, 80}, {{0, Hex(0xFF7A52)}, {1, Hex(0xE5393B)}}));
                     img.Fill(sdf::Outline(sdf::RoundBox({48, 48}, {41.5f, 30.5f}, 12.5f), 3), Rgba{1, 1, 1, 0.9f});
                     img.Fill(sdf::Grow(sdf::Polygon({{40, 34}, {62, 48}, {40, 62}}), 3), Rgba{1, 1, 1, 1});
                 })});
    table.push_back({"Sprites/UI/finger", 128, 160, {}, "pointing hand for hints", plain(DrawFinger)});
    table.push_back({"Sprites/UI/progress_bg", 400, 40, {20, 18, 20, 18}, "progress track",
                 plain([](Image& img) { DrawProgress(img, false); })});
    table.push_back({"Sprites/UI/progress_fill", 400, 40, {20, 18, 20, 18}, "progress fill, orange",
                 plain([](Image& img) { DrawProgress(img, true); })});
    table.push_back({"Sprites/UI/slider_handle", 64, 64, {}, "slider knob", plain(DrawSliderHandle)});
    // The track of DrawToggle without its knob and in neutral grey, with the same inner shade made
    // by moving the outline down 2 pixels.
    table.push_back({"Sprites/UI/toggle_bg", 120, 64, {32, 30, 32, 30}, "toggle track", plain([](Image& img) {
                     const Sdf track = sdf::RoundBox({60, 32}, {58, 30}, 30);
                     img.Fill(track, Hex(0xD8DDE3));
                     img.Fill(sdf::Intersect(track, sdf::Outline(sdf::RoundBox({60, 34}, {58, 30}, 30), 4)), Rgba{0, 0, 0, 0.12f});
                 })});
    table.push_back({"Sprites/UI/checkmark", 64, 64, {}, "green tick", plain(DrawCheckmark)});
    // Painted at a quarter of the shown width and height. A smooth gradient and blurred dots bear
    // the enlargement, and fine detail added here would not.
    table.push_back({"Sprites/UI/board_bg", 270, 480, {}, "board background, warm vertical gradient (drawn at 1080x1920)",
                 plain(DrawBoard)});
    table.push_back({"Sprites/UI/container", 192, 192, {48, 48, 48, 48}, "the board's open-topped container walls",
                 plain(DrawContainer)});
    table.push_back({"Sprites/UI/deathline", 64, 12, {}, "one red dash of the death line; tile it horizontally",
                 plain(DrawDeathLine)});
    table.push_back({"Sprites/UI/star", 96, 96, {}, "gold star", plain([](Image& img) { DrawStar(img, Whole(img)); })});
    table.push_back({"Sprites/UI/egg", 160, 200, {}, "golden egg with a red band", plain(DrawEgg)});
    table.push_back({"Sprites/UI/phone", 120, 200, {}, "smartphone", plain([](Image& img) { DrawPhone(img, Whole(img)); })});
    table.push_back({"Sprites/UI/gift", 128, 128, {}, "gift box with a gold ribbon", plain(DrawGift)});

    // Pictures the screens load by these exact paths.
    table.push_back({"ic_home_bt_nowithdraw", 220, 84, {}, "level badge without cash features", plain(DrawLevelBadge)});
    // Both switch pictures come from one painter and have the same size, so they can replace each
    // other.
    table.push_back({"panel_setting/ic_open", 120, 64, {}, "settings switch, on", plain([](Image& img) { DrawToggle(img, true); })});
    table.push_back({"panel_setting/ic_close", 120, 64, {}, "settings switch, off", plain([](Image& img) { DrawToggle(img, false); })});
    // This entry and the next differ only in colour. The radius of 36 is half the pill's height of
    // 72, and the curves end 38 pixels from the sides, inside the border of 50.
    table.push_back({"ic_zp_lq", 200, 76, {50, 36, 50, 36}, "phone-draw task button, claimable (orange)",
                 [](Image& img, Fonts&) { DrawPill(img, {2, 2, 196, 72}, Hex(0xFF9F1C), 36); }});
    table.push_back({"ic_zp_wwc", 200, 76, {50, 36, 50, 36}, "phone-draw task button, not available (grey)",
                 [](Image& img, Fonts&) { DrawPill(img, {2, 2, 196, 72}, Hex(0xB3B9C2), 36); }});
    // The phone's box has its centre at (180, 180), the middle of the picture, which is also where
    // the rays start.
    table.push_back({"pop_p30", 360, 360, {}, "prize picture: a phone in golden rays", plain([](Image& img) {
                     DrawRays(img, Whole(img), Hex(0xFFC23D, 0.9f));
                     DrawPhone(img, {120, 80, 120, 200});
                 })});
    table.push_back({"pop_honbao", 360, 360, {}, "prize picture: a red envelope in golden rays",
                 [](Image& img, Fonts& fonts) {
                     // Rays before packet, so they show only round it. The packet's box, 160 by
                     // 220 at (100, 70), is centred on them.
                     DrawRays(img, Whole(img), Hex(0xFFC23D, 0.9f));
                     DrawRedPacket(img, fonts, {100, 70, 160, 220});
                 }});

    // The main scene's skin.
    table.push_back({"Sprites/Board/header", 1080, 320, {}, "HUD band across the top, rounded lower corners", plain(DrawHeader)});
    // DrawLevelCash already takes an image and the fonts, so it goes into the table as it is,
    // without plain.
    table.push_back({"Sprites/Board/level_cash", 220, 84, {}, "level badge with cash features: red pill with a gold coin",
                 DrawLevelCash});
    table.push_back({"Sprites/Board/level_next", 64, 64, {}, "gold disc behind the next level", plain(DrawLevelNext)});
    table.push_back({"Sprites/Board/money", 350, 88, {}, "balance capsule: coin, room for the amount, 提现 tag", DrawMoneyCapsule});
    table.push_back({"Sprites/Board/btn_03", 500, 96, {}, "0.3 yuan button: red packet and 0.3元, room for a progress bar",
                 DrawButton03});
    table.push_back({"Sprites/Board/bar_bg", 230, 26, {}, "progress track of the 0.3 yuan button",
                 plain([](Image& img) { DrawBar(img, false); })});
    table.push_back({"Sprites/Board/bar_fill", 230, 26, {}, "progress fill of the 0.3 yuan button (drawn filled)",
                 plain([](Image& img) { DrawBar(img, true); })});
    table.push_back({"Sprites/Board/tip_box", 500, 84, {}, "white box for the next-withdrawal text", plain(DrawTipBox)});
    table.push_back({"Sprites/Board/bubble", 150, 64, {}, "yellow speech bubble: 秒到账", DrawBubble});
    table.push_back({"Sprites/Board/crown", 56, 44, {}, "gold crown beside the best score", plain(DrawCrown)});
    table.push_back({"Sprites/Board/drag_bar", 1000, 80, {}, "drag bar: light rail with arrows at both ends", plain(DrawDragBar)});
    table.push_back({"Sprites/Board/deathline", 1000, 12, {}, "the death line across the container: red dashes",
                 plain(DrawDeathLineLong)});
    // The two walls are mirror images from one painter; the flag says on which side the bright
    // inner edge lies.
    table.push_back({"Sprites/Board/wall_left", 44, 64, {}, "left glass wall, uniform vertically (stretch it)",
                 plain([](Image& img) { DrawWall(img, true); })});
    table.push_back({"Sprites/Board/wall_right", 44, 64, {}, "right glass wall, uniform vertically (stretch it)",
                 plain([](Image& img) { DrawWall(img, false); })});
    table.push_back({"Sprites/Board/glass", 1000, 16, {}, "the container's glass, uniform vertically (stretch it)",
                 plain(DrawGlass)});
    table.push_back({"Sprites/Board/base", 1080, 460, {}, "wooden stand under the container; its top edge is the floor",
                 plain(DrawBase)});
    // Badge colours of the seven feature buttons, used by index in the order of the entries below.
    // The sixth also appears in GlyphCart.
    const std::array<std::uint32_t, 7> iconColours{0xFF8A3D, 0xA66BF2, 0xFFC233, 0x3FA7F5, 0x34C759, 0xFF6B9A, 0x5BC0F8};
    // Builds the painter of a feature button from a caption, a colour and a glyph. They are
    // captured by value; the caption is only a pointer, which is fine for string literals but
    // would dangle for a temporary string.
    auto sideIcon = [](const char* caption, std::uint32_t colour, std::function<void(Image&, Fonts&, V)> glyph) {
        return [=](Image& img, Fonts& fonts) {
            // SideIcon's callback has no fonts parameter, so this inner lambda passes them on. It
            // may capture by reference because SideIcon calls it before returning.
            SideIcon(img, fonts, Hex(colour), caption, [&](Image& target, V c) { glyph(target, fonts, c); });
        };
    };
    table.push_back({"Sprites/Board/icon_sign", 128, 150, {}, "feature button: calendar, 签到",
                 sideIcon("签到", iconColours[0], GlyphCalendar)});
    // The egg is painted at its own 160 by 200 and scaled to 60 by 75, the same proportions, so
    // its fixed coordinates need no second version.
    table.push_back({"Sprites/Board/icon_egg", 128, 150, {}, "feature button: golden egg, 砸金蛋",
                 sideIcon("砸金蛋", iconColours[1], [](Image& img, Fonts&, V c) {
                     Image egg(160, 200);
                     DrawEgg(egg);
                     DrawScaled(img, egg, {c.x - 30, c.y - 38, 60, 75});
                 })});
    table.push_back({"Sprites/Board/icon_rain", 128, 150, {}, "feature button: falling red packets, 红包雨",
                 sideIcon("红包雨", iconColours[2], GlyphRain)});
    // DrawPhone works in fractions of its box, so it paints straight at the small size, without an
    // image in between.
    table.push_back({"Sprites/Board/icon_phone", 128, 150, {}, "feature button: smartphone, 抽手机",
                 sideIcon("抽手机", iconColours[3], [](Image& img, Fonts&, V c) { DrawPhone(img, {c.x - 21, c.y - 36, 42, 72}); })});
    // DrawGift uses fixed coordinates for 128 by 128, so it too goes through an image of that size
    // and is scaled down to 76.
    table.push_back({"Sprites/Board/icon_newbie", 128, 150, {}, "feature button: gift box, 新手福利",
                 sideIcon("新手福利", iconColours[4], [](Image& img, Fonts&, V c) {
                     Image gift(128, 128);
                     DrawGift(gift);
                     DrawScaled(img, gift, {c.x - 38, c.y - 40, 76, 76});
                 })});
    table.push_back({"Sprites/Board/icon_cart", 128, 150, {}, "feature button: shopping cart, 逛一逛",
                 sideIcon("逛一逛", iconColours[5], [](Image& img, Fonts&, V c) { GlyphCart(img, c); })});
    table.push_back({"Sprites/Board/icon_remove", 128, 150, {}, "removal tool: hammer, 消除",
                 sideIcon("消除", iconColours[6], [](Image& img, Fonts&, V c) { GlyphHammer(img, c); })});
    table.push_back({"Sprites/Board/pad_universal", 172, 172, {}, "universal ball button: violet pad, 万能球",
                 [](Image& img, Fonts& fonts) { DrawSpecialPad(img, fonts, true); }});
    table.push_back({"Sprites/Board/pad_gravity", 172, 172, {}, "gravity ball button: steel pad, 重力球",
                 [](Image& img, Fonts& fonts) { DrawSpecialPad(img, fonts, false); }});
    table.push_back({"Sprites/Board/badge", 56, 56, {}, "red count badge", plain(DrawCountBadge)});
    table.push_back({"Sprites/Board/broadcast", 760, 60, {}, "marquee bar with a loudspeaker", plain(DrawBroadcast)});
    table.push_back({"Sprites/Board/tips_bg", 640, 96, {}, "dark pill behind a short tip", plain(DrawTipsBack)});
    table.push_back({"Sprites/Board/card", 760, 420, {}, "light message card", plain(DrawCard)});
    table.push_back({"Sprites/Board/no_signal", 160, 130, {}, "signal fan struck through: offline", plain(DrawNoSignal)});
    table.push_back({"Sprites/Board/red_envelope", 120, 150, {}, "red envelope ornament in a gold glow", DrawEnvelopeOrnament});
    table.push_back({"Sprites/Board/money_light", 256, 256, {}, "soft gold rays that turn behind the balance and the red envelope",
                 plain(DrawMoneyLight)});

    // The loading screen and the consent dialog.
    table.push_back({"Sprites/Load/bg", 540, 960, {}, "loading backdrop: warm sky with a glow up high (drawn at 1080x1920)",
                 plain(DrawLoadBackground)});
    table.push_back({"Sprites/Load/logo", 900, 400, {}, "logo: Zephyra in gradient letters, two balls, 合成数字球 ribbon",
                 DrawLogo});
    table.push_back({"Sprites/Load/bar_bg", 840, 64, {}, "loading bar track", plain(DrawLoadBarTrack)});
    table.push_back({"Sprites/Load/bar_fill", 820, 44, {}, "loading bar fill, striped orange (drawn as a filled image)",
                 plain(DrawLoadBarFill)});
    table.push_back({"Sprites/Load/dialog_card", 920, 1300, {}, "the consent dialog's card", plain(DrawDialogCard)});

    // The red packet dialogs.
    table.push_back({"Sprites/RedBag/rays", 900, 900, {}, "golden light rays behind a red packet", plain(DrawRedBagRays)});
    table.push_back({"Sprites/RedBag/envelope", 720, 960, {}, "big closed red envelope, gold-edged flap, no seal",
                 plain(DrawRedBagEnvelope)});
    table.push_back({"Sprites/RedBag/seal", 280, 280, {}, "gold seal disc with a glow, room for a character",
                 plain(DrawRedBagSeal)});
    table.push_back({"Sprites/RedBag/opened", 760, 960, {}, "opened red envelope: cream slip, gold-trimmed front pocket",
                 plain(DrawRedBagOpened)});
    table.push_back({"Sprites/RedBag/card", 240, 240, {72, 72, 72, 72}, "red card with a gold trim", plain(DrawRedBagCard)});

    // The lucky draw.
    table.push_back({"Sprites/Lottery/lucky_bag", 360, 420, {}, "red lucky bag: gold cord and tassels, frilled top, 福 medallion",
                 DrawLuckyBag});

    // The withdraw screens.
    table.push_back({"Sprites/Withdraw/top", 1080, 660, {}, "red page top, rounded lower corners (stretched on taller screens)",
                 plain(DrawWithdrawTop)});
    // The same painter as the page's top at less than half the height. It derives the band from
    // the picture's height, so the lower corners and the seam keep their size.
    table.push_back({"Sprites/Withdraw/top_bar", 1080, 300, {}, "red top bar of the progress-task page", plain(DrawWithdrawTop)});
    // Names and sizes of the white cards. They share one painter that reads the size from its
    // image, so another card needs only a line here.
    const std::pair<const char*, std::array<int, 2>> cards[] = {{"card_user", {1000, 190}},
                                                                {"card_tiers", {1020, 420}},
                                                                {"card_condition", {1020, 300}},
                                                                {"card_sheet", {920, 900}}};
    for (const auto& [name, size] : cards) {
        table.push_back({std::string("Sprites/Withdraw/") + name, size[0], size[1], {}, "white card with a soft shadow",
                     plain(DrawWithdrawCard)});
    }
    // Track and fill have equal sizes in both pairs of bars, so one can lie exactly over the
    // other; the painter insets the fill.
    table.push_back({"Sprites/Withdraw/bar_bg", 680, 36, {}, "progress track of the condition",
                 plain([](Image& img) { DrawWithdrawBar(img, false); })});
    table.push_back({"Sprites/Withdraw/bar_fill", 680, 36, {}, "progress fill of the condition (drawn filled)",
                 plain([](Image& img) { DrawWithdrawBar(img, true); })});
    table.push_back({"Sprites/Withdraw/row_bar_bg", 500, 36, {}, "progress track of a task row",
                 plain([](Image& img) { DrawWithdrawBar(img, false); })});
    table.push_back({"Sprites/Withdraw/row_bar_fill", 500, 36, {}, "progress fill of a task row (drawn filled)",
                 plain([](Image& img) { DrawWithdrawBar(img, true); })});
    table.push_back({"Sprites/Withdraw/btn_withdraw", 760, 124, {}, "big red pill of the withdraw button",
                 [](Image& img, Fonts&) { DrawPill(img, {2, 2, 756, 120}, Hex(0xF0483E), 60); }});
    table.push_back({"Sprites/Withdraw/avatar", 160, 160, {}, "avatar placeholder: light figure in a disc, on white",
                 plain(DrawAvatar)});
    table.push_back({"Sprites/Withdraw/avatar_ring", 160, 160, {}, "white with a round hole and a gold ring (over the avatar)",
                 plain(DrawAvatarRing)});
    table.push_back({"Sprites/Withdraw/tier", 300, 130, {}, "tier card: light cream, warm edge", plain(DrawTierCard)});
    table.push_back({"Sprites/Withdraw/tier_on", 300, 130, {}, "chosen tier: red frame, red corner with a tick",
                 plain(DrawTierChosen)});
    table.push_back({"Sprites/Withdraw/btn_wechat", 280, 96, {}, "WeChat-green pill with chat bubbles at the left",
                 plain(DrawWeChatButton)});
    table.push_back({"Sprites/Withdraw/back", 96, 96, {}, "white back chevron", plain(DrawBackArrow)});
    table.push_back({"Sprites/Withdraw/safe", 150, 100, {}, "gold shield with a tick over 安全保障", DrawSafeBadge});

    // The phone-fragment draw.
    table.push_back({"Sprites/Phone/bg", 540, 960, {}, "red page with a glow behind the wheel (stretched to the canvas)",
                 plain(DrawPhoneBackground)});
    table.push_back({"Sprites/Phone/wheel", 960, 960, {}, "gold wheel frame with a ring of bulbs round a dark red plate",
                 plain(DrawPhoneWheel)});
    table.push_back({"Sprites/Phone/slot", 260, 260, {}, "cream prize tile with a gold edge", plain(DrawPhoneSlot)});
    table.push_back({"Sprites/Phone/slot_lit", 300, 300, {}, "glowing gold frame of the lit prize tile", plain(DrawPhoneSlotLit)});
    table.push_back({"Sprites/Phone/play", 280, 280, {}, "glossy red play button with a gold rim", plain(DrawPhonePlay)});
    table.push_back({"Sprites/Phone/piece", 120, 120, {}, "a phone fragment with a sparkle", plain(DrawPhonePiece)});
    table.push_back({"Sprites/Phone/thanks", 120, 120, {}, "smiling gold face (thanks for playing)", plain(DrawPhoneThanks)});
    table.push_back({"Sprites/Phone/field", 120, 80, {30, 30, 30, 30}, "white entry field with a warm edge", plain(DrawPhoneField)});
    // The egg game.
    table.push_back({"Sprites/Egg/backdrop", 540, 960, {}, "festive red page with a warm light in the middle (stretched to the canvas)",
                 plain(DrawEggBackdrop)});
    table.push_back({"Sprites/Egg/egg", 240, 300, {}, "big golden egg with a red studded band", plain(DrawGoldenEgg)});
    table.push_back({"Sprites/Egg/shell", 260, 190, {}, "broken golden shell: the lower half, jagged rim, two shards",
                 plain(DrawBrokenShell)});
    table.push_back({"Sprites/Egg/glow", 400, 400, {}, "soft gold glow behind a waiting egg", plain(DrawEggGlow)});
    table.push_back({"Sprites/Egg/halo", 460, 460, {}, "gold rays in a ring of sparkles behind the chosen egg",
                 plain(DrawEggHalo)});
    table.push_back({"Sprites/Egg/stand", 300, 130, {}, "red velvet cushion with a gold trim and tassels", plain(DrawEggStand)});
    // The closed packet again, at a smaller size. It adapts through its box, so this prize look
    // changes whenever DrawRedPacket does.
    table.push_back({"Sprites/Egg/prize_packet", 220, 290, {}, "prize look 1: closed red envelope with a gold seal",
                 [](Image& img, Fonts& fonts) { DrawRedPacket(img, fonts, Whole(img)); }});
    table.push_back({"Sprites/Egg/prize_ingot", 280, 260, {}, "prize look 2: gold ingot on a red plaque", plain(DrawGoldIngot)});
    table.push_back({"Sprites/Egg/prize_coins", 260, 280, {}, "prize look 3: heap of gold coins on a red plaque", DrawCoinHeap});
    table.push_back({"Sprites/Egg/title", 860, 200, {}, "red title ribbon with gold edges and folded tails", plain(DrawEggTitle)});
    table.push_back({"Sprites/Egg/pools", 1000, 250, {}, "gold-framed dark red plaque parted in three", plain(DrawEggPools)});
    table.push_back({"Sprites/Egg/result_card", 900, 560, {}, "cream result card, red header, gold frame",
                 plain(DrawEggResultCard)});
    table.push_back({"Sprites/Egg/hammer", 140, 140, {}, "golden hammer with a red handle", plain(DrawEggHammer)});
    // A pill of 636 by 136 with a margin of 2 and a radius of 68, half its height, for fully round
    // ends. It has no border sizes, unlike the smaller pill buttons.
    table.push_back({"Sprites/Egg/btn_gold", 640, 140, {}, "big gold pill button",
                 [](Image& img, Fonts&) { DrawPill(img, {2, 2, 636, 136}, Hex(0xFFB81F), 68); }});

    table.push_back({"Sprites/Rain/bg", 540, 960, {}, "the rain's red sky: gold glow up high, streaks, sparkles (drawn at 1080x1920)",
                     plain(DrawRainBackdrop)});
    table.push_back({"Sprites/Rain/bag", 200, 260, {}, "a bag of the rain: red packet in a gold halo, 福 coin seal", DrawRainBag});
    table.push_back({"Sprites/Rain/countdown", 420, 420, {}, "countdown disc: red face, gold ring, rays (the number is text)",
                     plain(DrawRainCountdown)});
    table.push_back({"Sprites/Rain/title", 760, 220, {}, "红包雨 in gold gradient letters with sparkles", DrawRainTitle});

    // The minor panels.
    table.push_back({"Sprites/Minor/bell", 256, 256, {}, "gold bell ringing, red clapper, a red dot (notifications)",
                     plain(DrawMinorBell)});
    table.push_back({"Sprites/Minor/shop_bag", 256, 256, {}, "smiling orange shopping bag with gifts peeping out",
                     plain(DrawMinorShopBag)});
    table.push_back({"Sprites/Minor/tree", 256, 256, {}, "money tree: green crown hung with gold coins, red pot",
                     plain(DrawMinorTree)});
    return table;
}

} // namespace assetgen
