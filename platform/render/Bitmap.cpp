/*
 * Keeps pictures as one tightly packed byte array and moves them in and out of image files through
 * SDL surfaces. Loading goes from file to surface to RGBA bytes; saving builds the whole PNG in a
 * string first and then hands it on to be written. The callbacks at the top let SDL_image write
 * into that string as if it were a file.
 */
#include "platform/render/Bitmap.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace zp {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL_image writes through an SDL_RWops; this one appends to a string in memory.
size_t AppendToString(SDL_RWops* ops, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(ops->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    // SDL expects the number of objects written, not bytes; a smaller number counts as a failed
    // write.
    return count;
}
Sint64 StringSize(SDL_RWops* ops) { return static_cast<Sint64>(static_cast<std::string*>(ops->hidden.unknown.data1)->size()); }
// Every write appends, so the current position and the end are both the string's size. A real
// move, even back to the start, is refused with -1.
Sint64 StringSeek(SDL_RWops* ops, Sint64 offset, int whence) {
    // The PNG writer only streams forward; telling the position is all it asks.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return StringSize(ops);
    return -1;
}
size_t NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int CloseString(SDL_RWops* ops) {
    SDL_FreeRW(ops);
    return 0;
}

} // namespace

Bitmap::Bitmap(int w, int h, Rgba8 fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    // Sized from the clamped members, not w and h, so a negative side gives no bytes instead of a
    // huge count.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Rgba8 Bitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // In a picture 4 wide, the pixel at x 1, y 2 starts at byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::Set(int x, int y, Rgba8 color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

std::optional<Bitmap> LoadBitmap(const std::filesystem::path& path, std::string* error) {
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) {
        if (error) *error = IMG_GetError();
        return std::nullopt;
    }
    // Files come in many layouts; this one puts r, g, b, a in memory in that order on either
    // endianness, as the row copy below needs.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return std::nullopt;
    }
    Bitmap image(rgba->w, rgba->h);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // Row by row, because a surface's rows lie pitch bytes apart, which may be more than their
        // pixels fill, while rgba has no padding.
        std::memcpy(&image.rgba[static_cast<std::size_t>(y) * rowBytes],
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, rowBytes);
    }
    return image;
}

std::string EncodePng(const Bitmap& image) {
    // The fields are public and can disagree; SDL would read past the end of a vector too short
    // for the size.
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        return {};
    }
    // SDL only reads the pixels, though its signature takes them mutable.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                          image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return {};
    std::string out;
    SDL_RWops* ops = SDL_AllocRW();
    if (!ops) return {};
    ops->type = SDL_RWOPS_UNKNOWN;
    ops->size = StringSize;
    ops->seek = StringSeek;
    ops->read = NoRead;
    ops->write = AppendToString;
    ops->close = CloseString;
    ops->hidden.unknown.data1 = &out;
    // The 1 makes SDL_image close ops, which frees it through CloseString, so ops must not be used
    // after this call.
    if (IMG_SavePNG_RW(surface.get(), ops, 1) != 0) return {};
    return out;
}

bool SavePng(const Bitmap& image, const std::filesystem::path& path) {
    const std::string png = EncodePng(image);
    if (png.empty()) {
        Log::Error("SavePng: cannot encode a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " picture for '" + path.string() + "': " + IMG_GetError());
        return false;
    }
    return AtomicWriteFile(path, png);
}

} // namespace zp
