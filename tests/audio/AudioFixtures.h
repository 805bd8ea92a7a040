// Test helpers: tiny WAV files and Ogg pages written by the tests themselves.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zp::test {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF and Ogg fields require: 8000 is 0x1F40 and goes out in two
// bytes as 40 1F.
inline void Put(Bytes& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
// Reads exactly four characters, so shorter identifiers need their padding, as in "fmt ".
inline void Tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// The 16-byte body of a "fmt " chunk.
inline Bytes FmtBody(int tag, int channels, int rate, int bits) {
    Bytes b;
    Put(b, static_cast<std::uint64_t>(tag), 2);
    Put(b, static_cast<std::uint64_t>(channels), 2);
    Put(b, static_cast<std::uint64_t>(rate), 4);
    // Bytes per second: 8000 Hz, mono, 16 bits gives 8000 * 1 * 16 / 8 = 16000. The product is
    // formed in int and must stay within its range.
    Put(b, static_cast<std::uint64_t>(rate * channels * bits / 8), 4);
    Put(b, static_cast<std::uint64_t>(channels * bits / 8), 2);
    Put(b, static_cast<std::uint64_t>(bits), 2);
    return b;
}

// A declared value of zero or more replaces the true size in the header, which lets a test build a
// chunk that lies about its length.
inline void Chunk(Bytes& b, const char* id, const Bytes& body, std::int64_t declared = -1) {
    Tag(b, id);
    Put(b, static_cast<std::uint64_t>(declared >= 0 ? declared : static_cast<std::int64_t>(body.size())), 4);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets, so an odd body gets a pad byte that the size field does
    // not count.
    if (body.size() % 2 == 1) b.push_back(0);
}

// RIFF/WAVE around the given chunks.
inline Bytes Riff(const Bytes& chunks) {
    Bytes b;
    Tag(b, "RIFF");
    // The RIFF size covers the four bytes of "WAVE" and the chunks, but not the eight bytes before
    // them.
    Put(b, 4 + chunks.size(), 4);
    Tag(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

// A quiet PCM16 mono clip of the given length.
inline Bytes PcmWav(double seconds, int rate = 8000) {
    // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not lose
    // one. Half a second gives 4000 frames, or 8000 bytes of samples.
    const auto frames = static_cast<std::size_t>(seconds * rate + 0.5);
    Bytes chunks;
    Chunk(chunks, "fmt ", FmtBody(1, 1, rate, 16));
    Chunk(chunks, "data", Bytes(frames * 2, 0));
    return Riff(chunks);
}

inline void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- Ogg ---

inline std::uint32_t OggCrc(const Bytes& page) {
    // Ogg's checksum starts at zero, takes the highest bit first and has no final inversion, so
    // common CRC-32 routines give other results. The page's own CRC field must be zero while this
    // runs.
    std::uint32_t crc = 0;
    for (std::uint8_t byte : page) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    }
    return crc;
}

// One page holding one packet of up to 255 * 255 bytes.
inline Bytes OggPage(std::uint8_t flags, std::int64_t granule, std::uint32_t serial, std::uint32_t sequence,
                     const Bytes& packet, bool breakCrc = false) {
    Bytes p;
    Tag(p, "OggS");
    p.push_back(0);
    p.push_back(flags);
    Put(p, static_cast<std::uint64_t>(granule), 8);
    Put(p, serial, 4);
    Put(p, sequence, 4);
    Put(p, 0, 4);  // CRC, filled in below
    std::size_t left = packet.size();
    Bytes lacing;
    // A value below 255 ends the packet: 600 bytes give 255, 255, 90, and exactly 255 bytes give
    // 255, 0. Without the final 0 the packet would count as continued on the next page.
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    p.push_back(static_cast<std::uint8_t>(lacing.size()));
    p.insert(p.end(), lacing.begin(), lacing.end());
    p.insert(p.end(), packet.begin(), packet.end());
    std::uint32_t crc = OggCrc(p);
    if (breakCrc) crc ^= 1;
    // The field begins at byte 22, after 4 + 1 + 1 + 8 + 4 + 4 bytes of header.
    for (int i = 0; i < 4; ++i) p[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((crc >> (8 * i)) & 0xFF);
    return p;
}

// The packet comes to 30 bytes, beginning with the type byte 1 and the "vorbis" tag.
inline Bytes VorbisIdHeader(int channels, int rate) {
    Bytes b{0x01, 'v', 'o', 'r', 'b', 'i', 's'};
    Put(b, 0, 4);  // version
    b.push_back(static_cast<std::uint8_t>(channels));
    Put(b, static_cast<std::uint64_t>(rate), 4);
    Put(b, 0, 4);
    Put(b, 128000, 4);
    Put(b, 0, 4);
    b.push_back(0xB8);  // block sizes
    b.push_back(1);     // framing
    return b;
}

} // namespace zp::test
