// zephyra-backend: the game's local backend as a program of its own, and the one-shot
// commands on its database (payouts, active days).
#include "devserver/BackendServer.h"
#include "devserver/BackendService.h"
#include "devserver/CommandLine.h"
#include "devserver/Storage.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace zp::devserver;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int RunPayout(const CommandLine& line) {
    std::string error;
    std::unique_ptr<Storage> storage = Storage::Open(line.options.databaseFile, &error);
    if (!storage) {
        std::cerr << "zephyra-backend: " << error << "\n";
        return 1;
    }
    if (line.payId) {
        if (!storage->Pay(*line.payId, NowSeconds())) {
            std::cerr << "zephyra-backend: no pending withdrawal " << *line.payId << "\n";
            return 1;
        }
        std::cout << "paid withdrawal " << *line.payId << "\n";
        return 0;
    }
    const int paid = storage->PayDue(NowSeconds(), line.options.payoutDelay.count());
    std::cout << "paid " << paid << " withdrawal" << (paid == 1 ? "" : "s") << "\n";
    return 0;
}

// The days are counted on the backend's today, the server's local date moved as far as
// --advance-days moved it; granted days go before it, so that a day the player is active
// still adds one.
int RunDays(const CommandLine& line) {
    std::string error;
    std::unique_ptr<Storage> storage = Storage::Open(line.options.databaseFile, &error);
    if (!storage) {
        std::cerr << "zephyra-backend: " << error << "\n";
        return 1;
    }
    if (line.advanceDays) {
        std::optional<int> offset = storage->AdvanceDays(*line.advanceDays);
        std::optional<std::string> today = offset ? storage->Today(LocalDate(NowSeconds())) : std::nullopt;
        if (!today) {
            std::cerr << "zephyra-backend: the backend's day could not be moved (see the log above)\n";
            return 1;
        }
        std::cout << "the backend's today is " << *today << " (" << *offset << " day" << (*offset == 1 ? "" : "s")
                  << " ahead)\n";
    }
    if (!line.grantDays) return 0;
    std::optional<std::string> today = storage->Today(LocalDate(NowSeconds()));
    StoreStatus status = StoreStatus::Failed;
    std::optional<int> days =
        today ? storage->GrantActiveDays(*line.userId, *line.grantDays, *today, &status) : std::nullopt;
    if (!days) {
        if (status == StoreStatus::NoSuchUser) std::cerr << "zephyra-backend: no user " << *line.userId << "\n";
        else std::cerr << "zephyra-backend: the active days could not be stored (see the log above)\n";
        return 1;
    }
    std::cout << "user " << *line.userId << " has " << *days << " active day" << (*days == 1 ? "" : "s") << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<CommandLine> line = ParseCommandLine(args, &error);
    if (!line) {
        std::cerr << "zephyra-backend: " << error << "\n";
        return 2;
    }
    if (line->help) {
        std::cout << UsageText();
        return 0;
    }
    if (line->payId || line->payDue) return RunPayout(*line);
    if (line->grantDays || line->advanceDays) return RunDays(*line);

    std::optional<BackendOptions> options = ResolveOptions(
        *line,
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        },
        &error);
    if (!options) {
        std::cerr << "zephyra-backend: " << error << "\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so that every server thread inherits
    // the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer must not end the program.
    signal(SIGPIPE, SIG_IGN);

    BackendServer server(std::move(*options));
    if (!server.Start(&error)) {
        std::cerr << "zephyra-backend: " << error << "\n";
        return 1;
    }
    std::cout << "listening on " << server.BaseUrl() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    server.Stop();
    return 0;
}
