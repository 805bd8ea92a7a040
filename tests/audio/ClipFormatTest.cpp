/*
 * Feeds hand-built WAV and Ogg Vorbis bytes to the format readers and checks the rate, channels
 * and length they report, or that they report nothing. The bytes are assembled in memory with the
 * fixture helpers and read through string streams; one test writes real files, because
 * ReadAudioFileFormat chooses a reader by content. WavCases supplies the table that WavHeaders
 * walks, while the Ogg test builds its pages once and recombines them with Cat.
 */
#include "AudioFixtures.h"

#include "platform/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include <unistd.h>

using namespace zp;
using namespace zp::test;

namespace {

// Building the string from iterators keeps the zero bytes that header fields are full of; a
// C-string conversion would stop at the first.
std::optional<AudioFormat> Wav(const Bytes& b) {
    std::istringstream in(std::string(b.begin(), b.end()));
    return ReadWavFormat(in);
}

std::optional<AudioFormat> Ogg(const Bytes& b) {
    std::istringstream in(std::string(b.begin(), b.end()));
    return ReadOggVorbisFormat(in);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct WavCase {
    const char* name;
    Bytes file;
    bool readable;
    int rate = 0, channels = 0, bits = 0;
    std::int64_t frames = 0;
};

std::vector<WavCase> WavCases() {
    std::vector<WavCase> cases;
    cases.push_back({"plain PCM16 mono", PcmWav(0.5), true, 8000, 1, 16, 4000});
    {
        // Chunks before the data, one of odd length (padded), and stereo frames.
        Bytes c;
        Chunk(c, "fmt ", FmtBody(1, 2, 44100, 16));
        Chunk(c, "LIST", Bytes(7, 'x'));
        Chunk(c, "fact", Bytes(4, 0));
        // A frame is 2 channels of 2 bytes, so these 1764 bytes are 441 frames.
        Chunk(c, "data", Bytes(4 * 441, 0));
        cases.push_back({"extra chunks and padding", Riff(c), true, 44100, 2, 16, 441});
    }
    {
        // The header claims more data than the file holds: count what is there.
        Bytes c;
        Chunk(c, "fmt ", FmtBody(1, 1, 22050, 16));
        // 2000 bytes are present under a declared size of 1000000; at 2 bytes a frame that makes
        // 1000 frames, not 500000.
        Chunk(c, "data", Bytes(2000, 0), 1000000);
        cases.push_back({"data longer than the file", Riff(c), true, 22050, 1, 16, 1000});
    }
    {
        // Tag 0xFFFE defers the sample type to the sub-format, so the reader must look there
        // before accepting PCM. The extension is laid out by position, so these fields must go in
        // this order.
        Bytes body = FmtBody(0xFFFE, 1, 48000, 16);
        Put(body, 22, 2);      // extension size
        Put(body, 16, 2);      // valid bits
        Put(body, 4, 4);       // channel mask
        Put(body, 1, 2);       // sub-format: PCM
        body.resize(40, 0);    // rest of the GUID
        Bytes c;
        Chunk(c, "fmt ", body);
        Chunk(c, "data", Bytes(960, 0));
        cases.push_back({"extensible PCM", Riff(c), true, 48000, 1, 16, 480});
    }
    {
        Bytes c;
        Chunk(c, "fmt ", FmtBody(3, 1, 44100, 32));
        Chunk(c, "data", Bytes(400, 0));
        cases.push_back({"float samples", Riff(c), true, 44100, 1, 32, 100});
    }
    {
        Bytes c;
        // The frame size comes from fmt, so a data chunk met first cannot be turned into a frame
        // count and the file is refused.
        Chunk(c, "data", Bytes(100, 0));
        Chunk(c, "fmt ", FmtBody(1, 1, 8000, 16));
        cases.push_back({"data before fmt", Riff(c), false});
    }
    {
        Bytes c;
        Chunk(c, "fmt ", FmtBody(2, 1, 8000, 4));
        Chunk(c, "data", Bytes(100, 0));
        cases.push_back({"compressed (ADPCM)", Riff(c), false});
    }
    {
        Bytes c;
        // Zero channels would make the frame size zero, and the frame count is a division by it.
        Chunk(c, "fmt ", FmtBody(1, 0, 8000, 16));
        Chunk(c, "data", Bytes(100, 0));
        cases.push_back({"no channels", Riff(c), false});
    }
    {
        Bytes c;
        Chunk(c, "fmt ", FmtBody(1, 1, 8000, 16));
        // Unlike an overlong data chunk, which is cut to what exists, an overlong chunk ahead of
        // the data fails the file: skipping 0x7FFFFFF0 bytes leads past its end.
        Chunk(c, "junk", Bytes(8, 0), 0x7FFFFFF0);
        Chunk(c, "data", Bytes(100, 0));
        cases.push_back({"chunk running past the end", Riff(c), false});
    }
    {
        Bytes b = PcmWav(0.1);
        b[8] = 'A';  // "AAVE"
        cases.push_back({"not WAVE", b, false});
    }
    {
        Bytes c;
        Chunk(c, "fmt ", FmtBody(1, 1, 8000, 16));
        cases.push_back({"no data chunk", Riff(c), false});
    }
    cases.push_back({"truncated header", Bytes{'R', 'I', 'F', 'F', 0, 0}, false});
    cases.push_back({"empty", Bytes{}, false});
    return cases;
}

TEST(ClipFormat, WavHeaders) {
    for (const WavCase& c : WavCases()) {
        SCOPED_TRACE(c.name);
        const auto format = Wav(c.file);
        // Fatal, because the comparisons below dereference format; a mismatch also ends the
        // remaining cases.
        ASSERT_EQ(format.has_value(), c.readable);
        if (!c.readable) continue;
        EXPECT_EQ(format->sampleRate, c.rate);
        EXPECT_EQ(format->channels, c.channels);
        EXPECT_EQ(format->bitsPerSample, c.bits);
        EXPECT_EQ(format->frames, c.frames);
    }
}

TEST(ClipFormat, WavDurationFromFrames) {
    const auto format = Wav(PcmWav(1.25, 16000));
    ASSERT_TRUE(format);
    EXPECT_DOUBLE_EQ(format->Duration(), 1.25);
}

// An Ogg page carries the sample position reached by the last packet ending on it. The length is
// therefore the position on the last page that is intact, belongs to the stream and completes a
// packet. Flag 0x02 marks a stream's first page, 0x04 its last.
TEST(ClipFormat, OggVorbisLengthComesFromTheLastGoodPage) {
    const std::uint32_t serial = 77;
    const Bytes id = OggPage(0x02, 0, serial, 0, VorbisIdHeader(1, 22050));
    const Bytes comments = OggPage(0, 0, serial, 1, Bytes(300, 'c'));
    const Bytes middle = OggPage(0, 22050, serial, 2, Bytes(4000, 'a'));
    // Three full 255-byte segments mean the packet runs on into the next page; the position -1
    // must not be taken as a length.
    const Bytes open = OggPage(0, -1, serial, 3, Bytes(255 * 3, 'b'));  // no packet ends here
    const Bytes last = OggPage(0x04, 44100, serial, 4, Bytes(1000, 'z'));

    struct Case {
        const char* name;
        Bytes file;
        std::optional<std::int64_t> frames;
    };
    // With the last page damaged, the length comes from middle, 22050, because open in between has
    // position -1. The page with serial 78 is passed over although its 99999 is larger. The header
    // page alone counts as a stream of 0 frames, which is not the same as nullopt.
    const Case cases[] = {
        {"whole stream", Cat({id, comments, middle, open, last}), 44100},
        {"last page damaged", Cat({id, comments, middle, open, OggPage(0x04, 44100, serial, 4, Bytes(1000, 'z'), true)}),
         22050},
        {"last page of another stream", Cat({id, comments, middle, OggPage(0x04, 99999, serial + 1, 0, Bytes(10, 'q'))}),
         22050},
        {"only the header", id, 0},
        {"not Vorbis", Cat({OggPage(0x02, 0, serial, 0, Bytes{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0, 0}), last}),
         std::nullopt},
        {"first page damaged", Cat({OggPage(0x02, 0, serial, 0, VorbisIdHeader(1, 22050), true), middle, last}),
         std::nullopt},
        {"first page does not begin the stream", Cat({OggPage(0, 0, serial, 0, VorbisIdHeader(1, 22050)), last}),
         std::nullopt},
        {"cut short", Bytes(id.begin(), id.begin() + 20), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto format = Ogg(c.file);
        ASSERT_EQ(format.has_value(), c.frames.has_value());
        if (!format) continue;
        EXPECT_EQ(format->sampleRate, 22050);
        EXPECT_EQ(format->channels, 1);
        EXPECT_EQ(format->frames, *c.frames);
    }
}

TEST(ClipFormat, FileReaderPicksTheFormatByItsMagic) {
    const auto dir = std::filesystem::temp_directory_path() / ("zp_clip_format_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WriteBytes(dir / "a.wav", PcmWav(0.5));
    // The last position, 88200, at 44100 Hz gives the 2.0 seconds expected below.
    WriteBytes(dir / "b.ogg", Cat({OggPage(0x02, 0, 5, 0, VorbisIdHeader(2, 44100)), OggPage(0x04, 88200, 5, 1, Bytes(50, 1))}));
    WriteBytes(dir / "c.wav", Bytes{'I', 'D', '3', 4, 0, 0, 0, 0});
    // A WAV named .ogg still reads as what it is.
    WriteBytes(dir / "d.ogg", PcmWav(0.25));

    EXPECT_DOUBLE_EQ(ReadAudioFileFormat(dir / "a.wav").value().Duration(), 0.5);
    EXPECT_DOUBLE_EQ(ReadAudioFileFormat(dir / "b.ogg").value().Duration(), 2.0);
    EXPECT_FALSE(ReadAudioFileFormat(dir / "c.wav"));
    EXPECT_DOUBLE_EQ(ReadAudioFileFormat(dir / "d.ogg").value().Duration(), 0.25);
    EXPECT_FALSE(ReadAudioFileFormat(dir / "missing.wav"));
    std::filesystem::remove_all(dir);
}

TEST(ClipFormat, NameIsTheLastPartOfThePath) {
    // With no slash the whole path is the name, so an empty path gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"Audio/02", "02"}, {"bgm", "bgm"}, {"Audio/Music/bgm", "bgm"}, {"", ""}};
    for (const auto& [path, name] : cases) EXPECT_EQ(AudioClip::NameOf(path), name) << path;
}

} // namespace
