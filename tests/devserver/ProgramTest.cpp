// The zephyra-backend program itself: it says where it listens, serves, stops cleanly on
// SIGTERM, refuses a bad command line with status 2, and pays withdrawals, grants active
// days and moves the backend's day as one-shots.
#include "tests/devserver/BackendTestSupport.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

// Starts the backend executable as a child process and judges it by the lines it prints, its exit
// status and what it leaves in a database file. Program spawns the child when constructed; a test
// then reads lines, may send a signal, and collects the exit status, while the destructor kills a
// child that nobody waited for. The database tests alternate: a server inside the test process
// fills the file and is destroyed, one-shot children change the file, and a second server on it
// shows what was stored.
extern char** environ;

namespace zp::test {
namespace {

namespace json = zp::json;

// A child process of the program with its standard output on a pipe.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
        int out[2];
        if (::pipe(out) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The child keeps no read end of its own pipe; with one, its writes would not fail once
        // the test had closed its side.
        posix_spawn_file_actions_addclose(&actions, out[0]);

        std::vector<std::string> argStore = {ZEPHYRA_BACKEND_PROGRAM};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<std::string> envStore;
        // The program reads its keys from ZEPHYRA_* variables: only the test's own count.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // rfind at position 0 asks whether the entry starts with the prefix. Without this
            // filter, keys set in the developer's shell would reach the run that must fail for
            // having none.
            if (std::string_view(*entry).rfind("ZEPHYRA_", 0) != 0) envStore.emplace_back(*entry);
        }
        envStore.insert(envStore.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv;
        std::vector<char*> envp;
        // The pointers lead into the strings of argStore and envStore, so both must be complete
        // before this step and stay alive until the spawn returns.
        for (std::string& arg : argStore) argv.push_back(arg.data());
        for (std::string& entry : envStore) envp.push_back(entry.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno. On failure m_pid goes back
        // to -1, so that the destructor has nothing to kill.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            ADD_FAILURE() << "cannot start " << ZEPHYRA_BACKEND_PROGRAM;
            m_pid = -1;
        }
        // The parent's write end is closed as well: while it stayed open, ReadLine would never see
        // the end of output after the child exits, only its deadline.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~Program() {
        // After Wait, m_pid is -1 and this is skipped, so a process number that the system has
        // since reused is not signalled. Otherwise waitpid after the kill keeps the child from
        // staying a zombie.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }

    // The next line of output, or empty when none comes within the deadline.
    std::string ReadLine() {
        // One deadline covers the whole call, so output that trickles in without a newline cannot
        // extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            // The buffer is searched before polling, since one read may have brought several
            // lines.
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait{m_out, POLLIN, 0};
            // Time left is checked first because a negative timeout would make poll wait forever.
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            const ssize_t got = ::read(m_out, chunk, sizeof chunk);
            // At the end of output, a last piece without a newline stays in m_buffer and is not
            // returned.
            if (got <= 0) return {};
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Call it before Wait, which sets m_pid to -1; kill takes -1 to mean every process it may
    // signal.
    void Signal(int signal) const { ::kill(m_pid, signal); }

    // The exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

const std::vector<std::string> kKeys = {std::string("ZEPHYRA_AES_KEY=") + kTestKey,
                                        std::string("ZEPHYRA_AES_IV=") + kTestIv};

TEST(ProgramTest, ServesUntilSigtermAndRefusesBadCommandLines) {
    // Port 0 lets the system choose a free port, so the printed line is the only way to learn it.
    Program program({"--port", "0", "--app-id", "18"}, kKeys);
    const std::string line = program.ReadLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::stoi(line.substr(prefix.size()));
    {
        // The scope closes the client before SIGTERM is sent, so no connection of the test is open
        // during the shutdown.
        BackendClient client("127.0.0.1", port);
        EXPECT_EQ(client.Servertime().Code(), 0);
        EXPECT_EQ(client.Get("/ip")->body, "127.0.0.1");
    }
    program.Signal(SIGTERM);
    // Status 0 shows that the program handled the signal; dying of SIGTERM would give -1.
    EXPECT_EQ(program.Wait(), 0);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 std::vector<std::string>{"--port", "x"},
                                                 std::vector<std::string>{}}) {  // no keys at all
        Program bad(args, {});
        EXPECT_EQ(bad.Wait(), 2) << (args.empty() ? "(no keys)" : args[0]);
    }
}

TEST(ProgramTest, PaysDueWithdrawalsInTheDatabaseAndExits) {
    zp::LogCapture quiet;
    TempFolder folder;
    const auto db = folder / "backend.db";
    zp::devserver::BackendOptions options;
    options.payloadKey = kTestKey;
    options.iv = kTestIv;
    options.databaseFile = db;
    options.payoutDelay = std::chrono::seconds(-1);
    int userId = 0;
    {
        // The scope destroys this server before a child opens the same database file.
        zp::devserver::BackendServer server(options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        BackendClient client("127.0.0.1", server.Port());
        userId = client.Login("device-a")["ID"].get<int>();
        ASSERT_EQ(client.SetMoney(userId, 5).Code(), 0);
        json::Json withdrawal = {{"user_id", userId}, {"app_id", kAppId}, {"wd_type", 5}, {"withdraw_value", 1},
                                 {"level", 0},        {"openid", ""}};
        ASSERT_EQ(client.Post("/en/set/userwithdraw", json::WriteJsonText(withdrawal)).Code(), 0);
    }

    // One-shots run without keys, whereas serving without them ends with status 2.
    Program pay({"--db", db.string(), "--pay-due", "--payout-delay", "-1"}, {});
    EXPECT_EQ(pay.ReadLine(), "paid 1 withdrawal");
    EXPECT_EQ(pay.Wait(), 0);
    // The command line is valid but there is nothing left to pay, hence status 1 and not 2.
    Program nothing({"--db", db.string(), "--pay", "1"}, {});
    EXPECT_EQ(nothing.Wait(), 1);  // paid already

    zp::devserver::BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    BackendClient client("127.0.0.1", server.Port());
    json::Json history = {{"user_id", userId}, {"app_id", kAppId}, {"wd_type", 0}, {"page", 0}, {"page_size", 0}};
    Answer answer = client.Post("/en/get/userwithdraw", json::WriteJsonText(history));
    ASSERT_EQ(answer.Data()["GetUserWithdrawResp"].size(), 1u);
    EXPECT_EQ(answer.Data()["GetUserWithdrawResp"][0]["status"], 2);
}

TEST(ProgramTest, GrantsActiveDaysAndMovesTheBackendsDayInTheDatabaseAndExits) {
    zp::LogCapture quiet;
    TempFolder folder;
    const auto db = folder / "backend.db";
    zp::devserver::BackendOptions options;
    options.payloadKey = kTestKey;
    options.iv = kTestIv;
    options.databaseFile = db;
    int userId = 0;
    // userId is captured by reference, because the login that sets it comes later.
    auto days = [&](BackendClient& client) {
        json::Json record = {{"user_id", userId}, {"app_id", kAppId}};
        return client.Post("/en/get/useractivity", json::WriteJsonText(record)).Data()["days"];
    };
    {
        zp::devserver::BackendServer server(options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        BackendClient client("127.0.0.1", server.Port());
        userId = client.Login("device-a")["ID"].get<int>();
        json::Json report = {{"code", 0}, {"user_id", userId}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
        ASSERT_EQ(client.Post("/en/set/useractivity", json::WriteJsonText(report)).Data()["days"], 1);
    }

    const std::string id = std::to_string(userId);
    // One day reported above plus five granted makes the six in the line.
    Program grant({"--db", db.string(), "--grant-active-days", "5", "--user", id}, {});
    EXPECT_EQ(grant.ReadLine(), "user " + id + " has 6 active days");
    EXPECT_EQ(grant.Wait(), 0);
    Program unknown({"--db", db.string(), "--grant-active-days", "5", "--user", std::to_string(userId + 1)}, {});
    EXPECT_EQ(unknown.Wait(), 1);
    // Each list leaves out a needed option, gives a count below 1, or mixes two one-shots.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--db", db.string(), "--grant-active-days", "5"},
          std::vector<std::string>{"--db", db.string(), "--user", id},
          std::vector<std::string>{"--grant-active-days", "5", "--user", id},
          std::vector<std::string>{"--db", db.string(), "--grant-active-days", "0", "--user", id},
          std::vector<std::string>{"--db", db.string(), "--grant-active-days", "-2", "--user", id},
          std::vector<std::string>{"--db", db.string(), "--grant-active-days", "5", "--user", id, "--pay-due"}}) {
        Program bad(args, {});
        EXPECT_EQ(bad.Wait(), 2) << args[args.size() - 2] << " " << args.back();
    }

    Program advance({"--db", db.string(), "--advance-days", "2"}, {});
    const std::string said = advance.ReadLine();
    EXPECT_EQ(said.rfind("the backend's today is ", 0), 0u) << said;
    // The date printed between the two checked parts changes from day to day, so it is not
    // compared.
    EXPECT_NE(said.find(" (2 days ahead)"), std::string::npos) << said;
    EXPECT_EQ(advance.Wait(), 0);
    Program bad({"--advance-days", "2"}, {});
    EXPECT_EQ(bad.Wait(), 2) << "no database";

    zp::devserver::BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    BackendClient client("127.0.0.1", server.Port());
    EXPECT_EQ(days(client), 6) << "the running backend counts them";
    // Both reports are made on the same real day. The second one counts, 6 + 1 = 7, only because
    // the stored day was moved.
    json::Json report = {{"code", 0}, {"user_id", userId}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
    EXPECT_EQ(client.Post("/en/set/useractivity", json::WriteJsonText(report)).Data()["days"], 7)
        << "two days ahead, today is a new day";
}

}  // namespace
}  // namespace zp::test
