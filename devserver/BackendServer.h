// The local backend as an HTTP(S) server on its own threads: every "en/..." path of the
// game's client, the tools-service delete path, a public-IP echo and a WeChat OAuth
// stand-in, over SQLite storage and the remote configuration records. Requests are bounded
// as GuardedServer says (1 MiB bodies, 64 header fields in 16 KiB).
#pragma once

#include "devserver/BackendOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zp::devserver {

class BackendServer {
public:
    explicit BackendServer(BackendOptions options);
    ~BackendServer();  // stops and joins
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Checks the options, loads the records, opens the database, binds and serves on its
    // own threads. False and the reason on failure (never a key in it); starting a running
    // server does nothing and succeeds.
    bool Start(std::string* error);
    // Stops accepting, finishes the requests under way and joins. Idle keep-alive
    // connections are dropped at once (within 50 ms).
    void Stop();
    bool Running() const;

    int Port() const;
    // "http://127.0.0.1:<port>/" (https with TLS); ends with "/". A wildcard host gives the
    // loopback address, which a local client can reach.
    std::string BaseUrl() const;

    // Pays one requested withdrawal now ("pay now"); false when none is pending under the id
    // or the server has not started.
    bool PayWithdrawal(int withdrawalId);
    // Pays every withdrawal whose payout delay has passed (every pending one when the
    // delay is negative); how many.
    int PayAllDue();

    // A user's stored balance in cents, read as a request would see it; nothing when the
    // server never started or the app has no such user. Also after Stop.
    std::optional<std::int64_t> UserMoneyCents(std::int64_t userId, std::int32_t appId) const;
    // How many tier withdrawals (type 1) of the user's the database holds, and how many of
    // them are paid; nothing when the server never started. Read only.
    struct WithdrawalCount {
        int requested = 0;
        int paid = 0;
    };
    std::optional<WithdrawalCount> UserWithdrawals(std::int64_t userId, std::int32_t appId) const;

    std::uint64_t RequestsServed() const;
    const BackendOptions& Options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zp::devserver
