// The system's address opener: which addresses it accepts and how it encodes them, what it
// records and logs, and that the desktop gets the address as one argument and no shell.
#include "platform/core/Log.h"
#include "platform/sdk/OperatingSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace zp;

namespace {

// Tests the opener in three steps: normalising addresses, recording and logging calls, and handing
// an address to the desktop. The list of calls and the launch switch are static and outlive a
// test, so SetUp empties the one and turns the other off. The first tests stay with launching off
// and look at returned strings and records. The last one turns it on, but only after placing its
// own xdg-open at the front of PATH, so no browser is started.
struct OperatingSystemTest : ::testing::Test {
    void SetUp() override {
        OperatingSystem::ClearCalls();
        OperatingSystem::SetLaunchEnabled(false);
    }
    // The launch test turns launching on, and the setting would otherwise carry over into whatever
    // runs next in this process.
    void TearDown() override { OperatingSystem::SetLaunchEnabled(false); }
};

TEST_F(OperatingSystemTest, OnlyWebAndMailAddressesAreAcceptedAndOddCharactersEncoded) {
    struct Case {
        const char* url;
        const char* expected;  // "" for refused
    };
    // Accepted addresses come back with outer spaces trimmed and the scheme in lower case, while
    // the host keeps its case. Characters outside the permitted set are encoded byte by byte in
    // UTF-8, so 隐 becomes the three bytes %E9%9A%90. Tabs and newlines are not encoded but make
    // the whole address refused, and so does a missing host or mail address.
    const Case cases[] = {
        {"https://zephyra.example/privacy?v=2#top", "https://zephyra.example/privacy?v=2#top"},
        {"http://zephyra.example", "http://zephyra.example"},
        {"HTTPS://Zephyra.example/A", "https://Zephyra.example/A"},
        {"  https://zephyra.example/  ", "https://zephyra.example/"},
        {"https://zephyra.example/隐私", "https://zephyra.example/%E9%9A%90%E7%A7%81"},
        {"https://zephyra.example/a b\"<>`{|}", "https://zephyra.example/a%20b%22%3C%3E%60%7B%7C%7D"},
        {"mailto:help@zephyra.example", "mailto:help@zephyra.example"},
        {"", ""},
        {"zephyra.example", ""},
        {"ftp://zephyra.example", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"-https://zephyra.example", ""},
        {"https://", ""},
        {"https:///path", ""},
        {"mailto:", ""},
        {"https://zephyra.example/\n--help", ""},
        {"https://zephyra.example/\t", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperatingSystem::NormalizeUrl(c.url), c.expected) << c.url;
    }
}

TEST_F(OperatingSystemTest, MailAddressesAndSubjectsAreEncodedIntoOneMailtoAddress) {
    struct Case {
        const char* address;
        const char* subject;
        const char* expected;
    };
    // In the subject, & = and ? are encoded so that they stay part of the text: "a&b=c d?" becomes
    // a%26b%3Dc%20d%3F. In the address, + and @ are kept but ? and = are encoded, so it can't
    // start a query of its own. Line breaks refuse the address altogether, as does an empty part
    // on either side of the @.
    const Case cases[] = {
        {"help@zephyra.example", "", "mailto:help@zephyra.example"},
        {"help+game@zephyra.example", "反馈", "mailto:help+game@zephyra.example?subject=%E5%8F%8D%E9%A6%88"},
        {"help@zephyra.example", "a&b=c d?", "mailto:help@zephyra.example?subject=a%26b%3Dc%20d%3F"},
        // Nothing in the address can add recipients or headers.
        {"help@zephyra.example?bcc=x@y.z", "", "mailto:help@zephyra.example%3Fbcc%3Dx@y.z"},
        {"", "s", ""},
        {"nobody", "", ""},
        {"@zephyra.example", "", ""},
        {"help@", "", ""},
        {"help@zephyra.example\r\nBcc: x@y.z", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperatingSystem::MailtoUrl(c.address, c.subject), c.expected) << c.address;
    }
}

TEST_F(OperatingSystemTest, CallsAreRecordedAndLoggedWithoutTheAddress) {
    LogCapture capture;
    // The result says whether the address was accepted, not whether something was opened: it is
    // true even with launching off.
    EXPECT_TRUE(OperatingSystem::OpenUrl("https://zephyra.example/privacy"));
    EXPECT_FALSE(OperatingSystem::OpenUrl("file:///etc/passwd"));
    EXPECT_TRUE(OperatingSystem::OpenMail("help@zephyra.example", "hi"));
    const auto calls = OperatingSystem::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, "OpenUrl");
    EXPECT_EQ(calls[0].url, "https://zephyra.example/privacy");
    EXPECT_TRUE(calls[0].accepted);
    EXPECT_FALSE(calls[0].launched);
    EXPECT_EQ(calls[1].url, "file:///etc/passwd") << "a refused address is recorded as asked for";
    EXPECT_FALSE(calls[1].accepted);
    EXPECT_EQ(calls[2].operation, "OpenMail");
    // A mail is recorded as the finished mailto address, with the subject already built in.
    EXPECT_EQ(calls[2].url, "mailto:help@zephyra.example?subject=hi");

    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "refused"));
    EXPECT_TRUE(capture.Contains("launching is off"));
    // Goes through every captured entry, the refusal warning included, and looks for a piece of
    // each address used above. The full address is found only in the recorded calls.
    for (const LogEntry& e : capture.Entries()) {
        EXPECT_EQ(e.message.find("zephyra.example"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("passwd"), std::string::npos) << e.message;
    }
    OperatingSystem::ClearCalls();
    EXPECT_TRUE(OperatingSystem::Calls().empty());
}

// A stand-in xdg-open on PATH writes down the arguments it gets.
TEST_F(OperatingSystemTest, TheDesktopGetsTheAddressAsOneArgumentAndNoShell) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's directory.
    // Ids are reused, so leftovers are removed first.
    const fs::path dir = fs::temp_directory_path() / ("zephyra-os-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "args.txt";
    const fs::path script = dir / "xdg-open";
    {
        // The inner block closes the stream, so the script is completely written and no longer
        // open for writing when it is executed.
        std::ofstream s(script);
        // The script writes its argument count and first argument, one per line, to a side file
        // and then renames it. A rename within one directory happens in one step, so args.txt is
        // complete as soon as it exists, and the wait below can simply test for it.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir / "partial").string() << "\"\nmv \""
          << (dir / "partial").string() << "\" \"" << out.string() << "\"\n";
    }
    // Without the execute permission the script could not be run as a command.
    fs::permissions(script, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may become invalid when setenv changes the
    // variable. It is null when PATH is not set.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);

    // Comes after the change of PATH, since a launch before it would find the real desktop opener.
    OperatingSystem::SetLaunchEnabled(true);
    // A shell would split this at the semicolon and run touch, creating the file "pwned", and
    // would also expand $IFS and $(id). The characters used are ones the normaliser leaves alone,
    // so the text must arrive exactly as written here.
    const std::string url = "https://zephyra.example/?a=1;touch$IFS" + (dir / "pwned").string() + "&b=$(id)'";
    EXPECT_TRUE(OperatingSystem::OpenUrl(url));
    // Wait for the stand-in to finish (it renames its output when done).
    for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("PATH", savedPath.c_str(), 1);

    const auto calls = OperatingSystem::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].launched);
    // The wait above gives up after 1000 * 10 ms, about 10 seconds. If the file is still missing
    // then, nothing is read and the comparison fails on an empty string.
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // The leading 1 is the argument count: the address arrived whole and with no further
    // arguments.
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned")) << "no shell ran the address";
    fs::remove_all(dir);
}

} // namespace
