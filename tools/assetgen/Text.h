// Text for the pictures, set with SDL_ttf in the game's CJK font.
#pragma once

#include "tools/assetgen/Canvas.h"

#include <map>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace assetgen {

class Fonts {
public:
    explicit Fonts(std::string file) : m_file(std::move(file)) {}
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The text as a white mask, cropped to its ink; empty when it cannot be set.
    Image Mask(const std::string& utf8, int pixelSize, bool bold);

    const std::string& File() const { return m_file; }

private:
    TTF_Font* Open(int pixelSize, bool bold);
    std::string m_file;
    std::map<std::pair<int, bool>, TTF_Font*> m_open;
};

struct TextStyle {
    Rgba colour{1, 1, 1, 1};
    bool bold = true;
    // A soft shadow under the text; alpha 0 for none.
    Rgba shadow{0, 0, 0, 0};
    float shadowBlur = 0;
    V shadowOffset{0, 0};
    // An outline around the glyphs; alpha 0 for none.
    Rgba outline{0, 0, 0, 0};
    float outlineWidth = 0;
};

// Sets `utf8` centred on `centre`, as large as `pixelSize` but shrunk to fit `maxWidth`.
void DrawText(Image& target, Fonts& fonts, const std::string& utf8, V centre, int pixelSize, float maxWidth,
              const TextStyle& style);

} // namespace assetgen
