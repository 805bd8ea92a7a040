// A sound addressed by resource path ("Audio/02"): its name, its file and the format read
// from the file's header, so that the length of a clip is known without decoding it (the
// silent device times its plays from it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

class Runtime;

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 16 for PCM16; 0 for compressed formats
    std::int64_t frames = 0;  // samples per channel
    double Duration() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

// Header readers. Both check every length against the file and return nothing for a file
// they cannot make sense of. A WAV whose data chunk claims more bytes than the file holds
// counts only the bytes present.
std::optional<AudioFormat> ReadWavFormat(std::istream& in);
// Ogg Vorbis: rate and channels from the identification header, length from the granule
// position of the stream's last page.
std::optional<AudioFormat> ReadOggVorbisFormat(std::istream& in);
// Picks the reader by the file's magic bytes.
std::optional<AudioFormat> ReadAudioFileFormat(const std::filesystem::path& file);

class AudioClip {
public:
    // The last part of a resource path: "Audio/02" -> "02".
    static std::string NameOf(std::string_view resourcePath);

    // Finds "<path>.wav" or "<path>.ogg" in the runtime's resource roots and reads its header.
    // Null when there is no such file or it is not a sound this build can play.
    static std::shared_ptr<const AudioClip> Load(const Runtime& runtime, std::string_view resourcePath);
    static std::shared_ptr<const AudioClip> FromFile(std::string resourcePath, std::filesystem::path file);

    const std::string& Path() const { return m_path; }
    const std::string& Name() const { return m_name; }
    const std::filesystem::path& File() const { return m_file; }
    const AudioFormat& Format() const { return m_format; }
    double Duration() const { return m_format.Duration(); }

private:
    std::string m_path;
    std::string m_name;
    std::filesystem::path m_file;
    AudioFormat m_format;
};

} // namespace zp
