/*
 * Reads just enough of a WAV or Ogg Vorbis file to know its rate, channels and length, and wraps
 * the result in an immutable AudioClip. Load() finds the file, FromFile() has
 * ReadAudioFileFormat() choose a reader by the leading bytes, and a clip is made only if that
 * reader returns a format. The WAV reader walks the chunks forward, while the Ogg reader takes the
 * first page and then searches backwards from the end. Both build on the little-endian helpers,
 * which check no bounds, so callers make sure the bytes are there first.
 */
#include "platform/audio/AudioClip.h"

#include "platform/core/Runtime.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace zp {
namespace {

// Little-endian by shifts, so neither the host's byte order nor alignment matters: bytes 44 AC
// (hex) give 0xAC44, which is 44100.
std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would not fit
    // after shifting by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Goes from the highest byte down to p[0]. Eight FF bytes come out as -1, which the Ogg reader
// relies on to skip a page.
std::int64_t I64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

// Length of the stream from the current position, or -1.
std::int64_t StreamSize(std::istream& in) {
    // The starting position is restored after the measurement, so callers read on from where they
    // were.
    const auto start = in.tellg();
    if (start < 0) return -1;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(start);
    if (end < 0 || !in) return -1;
    return static_cast<std::int64_t>(end - start);
}

bool ReadExact(std::istream& in, unsigned char* out, std::size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, not reflected, initial value 0.
std::uint32_t OggCrc(const unsigned char* data, std::size_t n) {
    // Built on the first call and shared afterwards; entry i is the remainder of byte i after
    // eight shift steps.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// The Ogg page starting at buf[pos], if it is a whole, valid page: its total length.
std::size_t OggPageAt(const std::vector<unsigned char>& buf, std::size_t pos) {
    // 27 bytes are the fixed page header, whose last byte counts the segment sizes that follow.
    // Each length is checked against the buffer before the bytes it covers are read.
    if (pos + 27 > buf.size()) return 0;
    const unsigned char* p = buf.data() + pos;
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return 0;
    const std::size_t segments = p[26];
    if (pos + 27 + segments > buf.size()) return 0;
    std::size_t payload = 0;
    for (std::size_t i = 0; i < segments; ++i) payload += p[27 + i];
    const std::size_t total = 27 + segments + payload;
    if (pos + total > buf.size()) return 0;
    // The checksum was computed with its own four bytes set to zero, so they are cleared in a copy
    // and the caller's buffer stays intact.
    std::vector<unsigned char> page(p, p + total);
    const std::uint32_t stored = U32(page.data() + 22);
    std::memset(page.data() + 22, 0, 4);
    if (OggCrc(page.data(), page.size()) != stored) return 0;
    return total;
}

} // namespace

std::optional<AudioFormat> ReadWavFormat(std::istream& in) {
    std::int64_t left = StreamSize(in);
    unsigned char riff[12];
    if (left < 12 || !ReadExact(in, riff, 12)) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;
    left -= 12;

    std::optional<AudioFormat> format;
    int blockAlign = 0;
    // `left` counts the bytes not yet consumed and must fall with every read or seek, because the
    // chunk sizes below are checked against it.
    while (left >= 8) {
        unsigned char head[8];
        if (!ReadExact(in, head, 8)) return std::nullopt;
        left -= 8;
        // Held in 64 bits, so that adding the padding byte to a size near 4294967295 cannot wrap.
        const std::int64_t size = U32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || size > left) return std::nullopt;
            unsigned char fmt[40] = {};
            // At most 40 bytes are kept, enough for the extensible layout; the rest of a longer
            // chunk is skipped below.
            const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(size, 40));
            if (!ReadExact(in, fmt, take)) return std::nullopt;
            std::uint32_t tag = U16(fmt);
            if (tag == 0xFFFE && take >= 26) tag = U16(fmt + 24);  // extensible: the sub-format
            const int channels = static_cast<int>(U16(fmt + 2));
            const std::uint32_t rate = U32(fmt + 4);
            const int bits = static_cast<int>(U16(fmt + 14));
            const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floating = tag == 3 && (bits == 32 || bits == 64);
            if (!(pcm || floating) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
                return std::nullopt;
            }
            format = AudioFormat{static_cast<int>(rate), channels, bits, 0};
            // Bytes per frame, worked out from the checked values: 2 channels of 16 bits give 4.
            // The smallest accepted case, one channel of 8 bits, gives 1, so the division by it
            // below is never by zero.
            blockAlign = channels * bits / 8;
            // Chunks are padded to an even length. With size 41, 40 bytes are read, 2 more are
            // skipped, and `left` drops by 42.
            const std::int64_t skip = size - static_cast<std::int64_t>(take) + (size & 1);
            in.seekg(skip, std::ios::cur);
            left -= size + (size & 1);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!format) return std::nullopt;  // the format must come first
            const std::int64_t present = std::min(size, left);
            // Whole frames only: 1002 bytes at 4 bytes a frame count as 250.
            format->frames = present / blockAlign;
            return format;
        } else {
            const std::int64_t skip = size + (size & 1);
            // Checked before seeking, since a file stream can be moved past its end without an
            // error.
            if (skip > left) return std::nullopt;
            in.seekg(skip, std::ios::cur);
            left -= skip;
        }
        if (!in) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AudioFormat> ReadOggVorbisFormat(std::istream& in) {
    const std::int64_t size = StreamSize(in);
    if (size < 27) return std::nullopt;
    const auto start = in.tellg();

    // The first page carries the identification header alone.
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::int64_t>(size, 27 + 255 + 255 * 255)));
    // The buffer holds the largest possible page, 27 + 255 + 255 * 255 = 65307 bytes, or the whole
    // file if that is smaller.
    if (!ReadExact(in, head.data(), head.size())) return std::nullopt;
    const std::size_t firstLen = OggPageAt(head, 0);
    if (firstLen == 0 || (head[5] & 0x02) == 0) return std::nullopt;  // must begin the stream
    // The serial number identifies this logical stream; the search at the end accepts only pages
    // that carry it.
    const std::uint32_t serial = U32(head.data() + 14);
    const std::size_t segments = head[26];
    const unsigned char* id = head.data() + 27 + segments;
    const std::size_t idLen = firstLen - 27 - segments;
    // 16 bytes reach to the end of the sample rate at offset 12, so the fields read below lie
    // inside the packet.
    if (idLen < 16 || std::memcmp(id, "\x01vorbis", 7) != 0 || U32(id + 7) != 0) return std::nullopt;
    const int channels = id[11];
    const std::uint32_t rate = U32(id + 12);
    if (channels < 1 || rate < 1000 || rate > 384000) return std::nullopt;

    // The last page of the stream holds the position of its final sample.
    const std::int64_t tailLen = std::min<std::int64_t>(size, 2 * (27 + 255 + 255 * 255));
    // Room for two pages of the largest size, so the final page fits whole, and so does the one
    // before it in case no packet ends on the last.
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailLen));
    in.clear();
    in.seekg(start + static_cast<std::streamoff>(size - tailLen));
    if (!ReadExact(in, tail.data(), tail.size())) return std::nullopt;
    // The first position tried is size - 27, the last where a header fits. The size check at the
    // top keeps the subtraction from wrapping, and testing before the decrement lets position 0 be
    // tried too.
    for (std::size_t pos = tail.size() - 27 + 1; pos-- > 0;) {
        // The single-byte test spares most positions the full check; the checksum then rejects an
        // "OggS" that merely occurs within audio data.
        if (tail[pos] != 'O' || OggPageAt(tail, pos) == 0) continue;
        if (U32(tail.data() + pos + 14) != serial) continue;
        const std::int64_t granule = I64(tail.data() + pos + 6);
        if (granule < 0) continue;  // a page on which no packet ends
        return AudioFormat{static_cast<int>(rate), channels, 0, granule};
    }
    return std::nullopt;
}

std::optional<AudioFormat> ReadAudioFileFormat(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() != 4) return std::nullopt;
    // Both readers expect to start at the magic bytes just consumed.
    in.seekg(0);
    if (std::memcmp(magic, "RIFF", 4) == 0) return ReadWavFormat(in);
    if (std::memcmp(magic, "OggS", 4) == 0) return ReadOggVorbisFormat(in);
    return std::nullopt;
}

std::string AudioClip::NameOf(std::string_view resourcePath) {
    // Without a slash the whole path is the name; a path ending in a slash gives an empty name.
    const std::size_t slash = resourcePath.rfind('/');
    return std::string(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1));
}

std::shared_ptr<const AudioClip> AudioClip::Load(const Runtime& runtime, std::string_view resourcePath) {
    std::filesystem::path file = runtime.FindResource(resourcePath, {".wav", ".ogg"});
    if (file.empty()) return nullptr;
    return FromFile(std::string(resourcePath), std::move(file));
}

std::shared_ptr<const AudioClip> AudioClip::FromFile(std::string resourcePath, std::filesystem::path file) {
    std::optional<AudioFormat> format = ReadAudioFileFormat(file);
    if (!format) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    // Must come before the move on the next line, which empties resourcePath.
    clip->m_name = NameOf(resourcePath);
    clip->m_path = std::move(resourcePath);
    clip->m_file = std::move(file);
    clip->m_format = *format;
    return clip;
}

} // namespace zp
