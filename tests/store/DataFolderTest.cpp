#include "platform/store/DataFolder.h"

#include "platform/core/Log.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zp {
namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

TEST(DataFolder, DefaultFollowsTheXdgDataHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/srv/data/zephyra");
        EXPECT_EQ(DataFolder().Path(), "/srv/data/zephyra");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/home/player/.local/share/zephyra");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/home/player/.local/share/zephyra");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", nullptr);
        const auto path = DataFolder::DefaultPath(); // falls back to the user database
        EXPECT_EQ(path.filename(), "zephyra");
        EXPECT_FALSE(path.empty());
    }
}

TEST(DataFolder, ResolveKeepsNamesInsideTheFolder) {
    const DataFolder folder("/data/zephyra");
    struct Case {
        const char* name;
        const char* resolved; // nullptr: rejected
    };
    const Case cases[] = {
        {"Config.txt", "/data/zephyra/Config.txt"},
        {"downloads/update.apk", "/data/zephyra/downloads/update.apk"},
        {"./Config.txt", "/data/zephyra/Config.txt"},
        {"a/./b", "/data/zephyra/a/b"},
        {"...", "/data/zephyra/..."},
        {"..name", "/data/zephyra/..name"},
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
        {"/etc/passwd", nullptr},
        {"//Config.txt", nullptr},
        {"..", nullptr},
        {"../Config.txt", nullptr},
        {"a/../../x", nullptr},
        {"a/..", nullptr},
        {"logs/../Config.txt", nullptr},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const auto resolved = folder.Resolve(c.name);
        if (c.resolved) {
            ASSERT_TRUE(resolved) << c.name;
            EXPECT_EQ(*resolved, c.resolved) << c.name;
        } else {
            EXPECT_FALSE(resolved) << c.name << " -> " << resolved->string();
        }
    }
    EXPECT_FALSE(folder.Resolve(std::string_view("a\0b", 3)));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "rejected"));
}

TEST(DataFolder, IsCreatedOnDemand) {
    test::TempFolder temp;
    const DataFolder folder(temp / "nested" / "zephyra");
    EXPECT_FALSE(std::filesystem::exists(folder.Path()));
    EXPECT_TRUE(folder.EnsureExists());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
    EXPECT_TRUE(folder.EnsureExists()); // again: already there

    test::WriteRaw(temp / "file", "x");
    LogCapture log;
    EXPECT_FALSE(DataFolder(temp / "file" / "zephyra").EnsureExists());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

} // namespace
} // namespace zp
