/*
 * Draws random bytes from the kernel and turns them into texts over a given alphabet. Fill asks
 * getrandom and, where the kernel lacks that call, reads the rest from /dev/urandom; Text calls
 * Fill for blocks of 64 bytes and maps the usable ones to characters. A failed source ends the
 * whole call with false or nullopt, so Text never returns a shortened text.
 */
#include "platform/store/SecureRandom.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace zp {
namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// For kernels without getrandom(2).
bool FillFromDevice(std::span<std::byte> out) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Log::Error("SecureRandom: cannot open /dev/urandom: " + ErrnoText(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A read of 0 bytes is end of file and leaves errno unset, so EIO is named instead.
            Log::Error("SecureRandom: reading /dev/urandom failed: " + ErrnoText(got < 0 ? errno : EIO));
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

} // namespace

bool SecureRandom::Fill(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Only the bytes still missing are asked of the device; those getrandom already
            // delivered stay.
            if (errno == ENOSYS) return FillFromDevice(out.subspan(done));
            Log::Error("SecureRandom: getrandom failed: " + ErrnoText(errno));
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> SecureRandom::Text(std::size_t length, std::string_view alphabet) {
    if (alphabet.empty() || alphabet.size() > 256) {
        Log::Error("SecureRandom: the alphabet must have 1 to 256 characters");
        return std::nullopt;
    }
    // Bytes at or above the largest multiple of the alphabet size are thrown away, so every
    // character is equally likely.
    const unsigned size = static_cast<unsigned>(alphabet.size());
    // For 62 characters 256 % 62 is 8, so the limit is 248: byte 247 gives character 61, and 248
    // to 255 are dropped. For 256 characters nothing is dropped.
    const unsigned limit = 256 - 256 % size;
    std::string text;
    text.reserve(length);
    std::array<std::byte, 64> buffer{};
    while (text.size() < length) {
        if (!Fill(buffer)) return std::nullopt;
        for (std::byte b : buffer) {
            const unsigned value = std::to_integer<unsigned>(b);
            if (value >= limit) continue;
            text += alphabet[value % size];
            if (text.size() == length) break;
        }
    }
    return text;
}

} // namespace zp
