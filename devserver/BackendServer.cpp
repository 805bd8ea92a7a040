/*
 * Turns the options into a running HTTP or HTTPS server and hands its requests to a
 * BackendService. Start checks the options, loads the records, opens the storage, builds the
 * service and only then binds a port and starts the listening thread. Each request is copied into
 * an HttpCall, answered by the service, and the HttpReply is copied back into the library's
 * response. A non-null `server` marks the running state; Stop clears it but keeps the service and
 * the storage, so balances can still be read and payouts made afterwards.
 */
#include "devserver/BackendServer.h"

#include "devserver/BackendService.h"
#include "devserver/GuardedServer.h"
#include "devserver/RemoteRecords.h"
#include "devserver/Storage.h"
#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zp::devserver {
namespace {

constexpr std::size_t kMaxBody = 1024 * 1024;  // a 64 KiB value in Base64 is far below
constexpr std::chrono::seconds kKeepAlive{2};
constexpr std::size_t kRequestsPerConnection = 1000;
constexpr int kMaxThreads = 256;
// Ten years of 366 days come to 316,224,000 seconds. Negative delays have no lower bound, because
// they mean that nothing is paid by itself.
constexpr std::int64_t kMaxPayoutDelay = 10LL * 366 * 24 * 3600;

// httplib serves each connection on one worker for as long as it is kept alive, so a fixed
// pool stalls new connections behind idle ones (the game's client keeps several open).
// This pool keeps `ready` workers and adds more while every worker is busy.
class ElasticTaskQueue final : public httplib::TaskQueue {
public:
    // The ceiling is raised to `ready` when it is the smaller of the two. The lock holds the new
    // workers back at their first step until the constructor has started them all.
    ElasticTaskQueue(std::size_t ready, std::size_t most) : m_most(std::max(ready, most)) {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < ready; ++i) m_threads.emplace_back([this] { Work(); });
    }
    // A second shutdown finds an empty thread list and joins nothing, so it does no harm if the
    // library has already called it.
    ~ElasticTaskQueue() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            // Compares waiting workers with queued jobs, the new one included. With 4 idle workers
            // and 4 jobs queued nothing is added; a fifth job makes 4 < 5 and starts another
            // thread, up to m_most. At the ceiling the job stays queued until a worker comes free.
            // Added threads stay until shutdown.
            if (m_idle < m_jobs.size() && m_threads.size() < m_most) m_threads.emplace_back([this] { Work(); });
        }
        // Signalled after the lock is released, so the woken worker need not wait for it. A thread
        // that was just added checks the queue before it sleeps, so it cannot miss the job.
        m_wake.notify_one();
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            // The threads are taken out under the lock but joined without it, since every worker
            // needs the mutex once more to notice m_stop and leave.
            threads.swap(m_threads);
        }
        m_wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

private:
    // The loop of one worker. It holds the mutex while it waits and takes a job, never while it
    // runs one, so a long connection doesn't block the queue.
    void Work() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                // A worker counts as idle only from here until it wakes with something to do. A
                // thread that has been created but hasn't got this far is not counted, so jobs
                // arriving early can start extra threads.
                ++m_idle;
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                --m_idle;
                if (m_jobs.empty()) return;  // stopping, and nothing left to finish
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    const std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    // Workers waiting for a job. Like m_jobs, m_threads and m_stop, it is read and changed only
    // under m_mutex.
    std::size_t m_idle = 0;
    bool m_stop = false;
};

// Lets a failing path store its reason and return false in one statement; `error` may be null.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Everything wrong with the options that can be told before touching files or ports.
std::string OptionsProblem(const BackendOptions& options) {
    if (options.payloadKey.size() != 16) return "the payload key must be 16 characters";
    if (options.iv.size() != 16) return "the IV must be 16 characters";
    if (options.tierConfigKey.empty()) return "the tier-table key must not be empty";
    // The service compares a requested key with the tier-table key before these names, so a tier
    // key equal to one of them would hide that record.
    for (const char* fixed : {"config", "xiaoetixian", "tixiandang", "update", "daytask"}) {
        if (options.tierConfigKey == fixed) return "the tier-table key must differ from \"" + std::string(fixed) + "\"";
    }
    if (options.port < 0 || options.port > 65535) return "the port must be within 0 and 65535";
    if (options.threads < 1 || options.threads > kMaxThreads) {
        return "the thread count must be within 1 and " + std::to_string(kMaxThreads);
    }
    for (int id : options.appIds) {
        if (id <= 0) return "app ids must be positive";
    }
    if (options.payoutDelay.count() > kMaxPayoutDelay) return "the payout delay must be under ten years";
    // Unequal means that exactly one of the two is set. Both empty is plain HTTP.
    if (options.certFile.empty() != options.keyFile.empty()) {
        return "HTTPS needs both a certificate and a key file";
    }
    if (!options.certFile.empty()) {
        if (!FileExists(options.certFile)) return "the certificate file '" + options.certFile.string() + "' does not exist";
        if (!FileExists(options.keyFile)) return "the key file '" + options.keyFile.string() + "' does not exist";
    }
    if (options.host.empty()) return "the host must not be empty";
    return {};
}

// Copies the request so that the service doesn't depend on the library's types. Both `path` and
// `target` are needed: routing uses the path, while the encrypted configuration query is cut from
// the target.
HttpCall ToCall(const httplib::Request& request) {
    HttpCall call;
    call.method = request.method;
    call.path = request.path;
    call.target = request.target;
    call.headers.reserve(request.headers.size());
    for (const auto& [name, value] : request.headers) call.headers.emplace_back(name, value);
    call.body = request.body;
    call.remoteAddr = request.remote_addr;
    return call;
}

void Apply(const HttpReply& reply, httplib::Response& response) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    response.set_content(reply.body, reply.contentType.c_str());
}

} // namespace

// Storage is declared before the service, and the service before the server, so destruction runs
// the other way round and the storage outlives the service that was given a reference to it.
struct BackendServer::Impl {
    BackendOptions options;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<BackendService> service;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::atomic<std::uint64_t> served{0};
    mutable std::mutex mutex;  // Start and Stop against each other

    void Handle(const httplib::Request& request, httplib::Response& response) {
        Apply(service->Handle(ToCall(request)), response);
    }
};

// Only stores the options. They are checked in Start, which can report a reason.
BackendServer::BackendServer(BackendOptions options) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
}

BackendServer::~BackendServer() { Stop(); }

bool BackendServer::Start(std::string* error) {
    Impl& impl = *m_impl;
    std::lock_guard lock(impl.mutex);
    if (impl.server) return true;
    const BackendOptions& options = impl.options;
    if (std::string problem = OptionsProblem(options); !problem.empty()) return Fail(error, problem);

    std::string why;
    // Loaded again on every start, so edits to the records file take effect after a Stop and a
    // Start.
    std::optional<RemoteRecords> records =
        options.recordsFile.empty() ? RemoteRecords::Defaults() : RemoteRecords::LoadOrCreate(options.recordsFile, &why);
    if (!records) return Fail(error, why);
    // A server started again keeps the storage it had, in-memory data included.
    if (!impl.storage) {
        impl.storage = Storage::Open(options.databaseFile, &why);
        if (!impl.storage) return Fail(error, why);
    }
    // Replacing the service is possible here because no server is running, hence no request can be
    // using the old one.
    impl.service = std::make_unique<BackendService>(options, std::move(*records), *impl.storage);

    // Requests are read within these limits before the library sees them: it bounds neither
    // a chunked body nor the number of header fields.
    ConnectionSettings connections;
    connections.limits.maxBody = kMaxBody;
    connections.keepAlive = kKeepAlive;
    connections.requestsPerConnection = kRequestsPerConnection;
    impl.tls = !options.certFile.empty();
    // Kept in a local until listening has begun: each early return below destroys it and leaves
    // impl.server null, so Start can be tried again.
    std::unique_ptr<httplib::Server> server =
        MakeGuardedServer(connections, options.certFile.string(), options.keyFile.string());
    if (!server->is_valid()) return Fail(error, "cannot load the certificate or its key for HTTPS");
    const auto ready = static_cast<std::size_t>(options.threads);
    // The library calls this when it begins to listen and deletes the queue itself, hence the
    // plain `new`.
    server->new_task_queue = [ready] { return new ElasticTaskQueue(ready, kMaxThreads); };
    // Answers are small; without this each would wait for a delayed ACK.
    server->set_tcp_nodelay(true);
    server->set_payload_max_length(kMaxBody);
    // Only for the Keep-Alive header of the answers; the connections keep to `connections`.
    server->set_keep_alive_timeout(kKeepAlive.count());
    server->set_keep_alive_max_count(kRequestsPerConnection);
    auto handler = [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Handle(request, response);
    };
    // These patterns match every path, which leaves routing and the 404 and 405 answers to
    // BackendService::Handle.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Delete(".*", handler);
    // Logs the method and path only, never the query, and gives the client a fixed text instead of
    // the exception's.
    server->set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        Log::Error("backend: " + request.method + " " + request.path + " failed inside the server");
        response.status = 500;
        response.set_content("internal error", "text/plain; charset=utf-8");
    });
    server->set_pre_routing_handler([&impl](const httplib::Request&, httplib::Response&) {
        // Counted before the answer is written, so a client that has its answer sees it. (The
        // "{}" the game's client sends with its GETs was read with the request, so such a
        // connection stays usable.)
        ++impl.served;
        // Unhandled lets the request go on to the handlers above.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    int port = options.port;
    if (port == 0) {
        port = server->bind_to_any_port(options.host);
        if (port <= 0) return Fail(error, "cannot listen on " + options.host + " (no free port)");
    } else if (!server->bind_to_port(options.host, port)) {
        return Fail(error, "cannot listen on " + options.host + ":" + std::to_string(port));
    }
    // Must come before BaseUrl, which reads the port and the TLS flag. BaseUrl takes no lock, so
    // it can be called while Start holds the mutex.
    impl.port = port;
    // Before the first request: the threads that serve start below.
    impl.service->SetBaseUrl(BaseUrl());
    httplib::Server* raw = server.get();
    impl.thread = std::thread([raw] { raw->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl.server = std::move(server);
    if (!raw->is_running()) {
        impl.server->stop();
        impl.thread.join();
        impl.server.reset();
        return Fail(error, "the server did not start listening");
    }
    Log::Info("backend: listening on " + BaseUrl());
    return true;
}

void BackendServer::Stop() {
    Impl& impl = *m_impl;
    std::lock_guard lock(impl.mutex);
    if (!impl.server) return;
    impl.server->stop();
    // The listening thread returns after the library has shut down the task queue, so this join
    // also waits for the workers. Only then may the server they use be destroyed.
    if (impl.thread.joinable()) impl.thread.join();
    impl.server.reset();
}

bool BackendServer::Running() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->server && m_impl->server->is_running();
}

int BackendServer::Port() const { return m_impl->port; }

std::string BackendServer::BaseUrl() const {
    std::string host = m_impl->options.host;
    if (host == "0.0.0.0") host = "127.0.0.1";
    else if (host == "::") host = "[::1]";
    else if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return std::string(m_impl->tls ? "https" : "http") + "://" + host + ":" + std::to_string(m_impl->port) + "/";
}

bool BackendServer::PayWithdrawal(int withdrawalId) {
    return m_impl->service && m_impl->service->PayWithdrawal(withdrawalId);
}

// A storage failure and an unknown user both give nothing here, as FindUser is not asked for its
// status.
std::optional<std::int64_t> BackendServer::UserMoneyCents(std::int64_t userId, std::int32_t appId) const {
    if (!m_impl->storage) return std::nullopt;
    std::optional<UserRecord> user = m_impl->storage->FindUser(userId, appId);
    if (!user) return std::nullopt;
    return user->moneyCents;
}

std::optional<BackendServer::WithdrawalCount> BackendServer::UserWithdrawals(std::int64_t userId,
                                                                           std::int32_t appId) const {
    if (!m_impl->storage) return std::nullopt;
    // The query covers the user's type 1 withdrawals in all apps, so the loop drops those of other
    // apps. Statuses 1, 2 and 2 in this app give requested 3 and paid 2.
    const std::optional<std::vector<WithdrawalRecord>> records = m_impl->storage->Withdrawals(userId, 1);
    if (!records) return std::nullopt;
    WithdrawalCount count;
    for (const WithdrawalRecord& record : *records) {
        if (record.appId != appId) continue;
        ++count.requested;
        count.paid += record.status == 2 ? 1 : 0;
    }
    return count;
}

int BackendServer::PayAllDue() { return m_impl->service ? m_impl->service->PayAllDue() : 0; }

std::uint64_t BackendServer::RequestsServed() const { return m_impl->served.load(); }

const BackendOptions& BackendServer::Options() const { return m_impl->options; }

} // namespace zp::devserver
