/*
 * Runs TlsServerSession against a real OpenSSL client over a Unix socket pair, so the TLS is
 * genuine but no network or port is involved. The fixture makes a certificate, both contexts and a
 * connected pair of sockets for each test, and Handshake brings the two ends together. Settle
 * drives the non-blocking server end by repeating a call until it stops asking to wait. The client
 * end blocks, so the handshake needs a second thread; after it, the small exchanges take turns on
 * one thread, each side writing before the other reads.
 */
#include "LoopbackServers.h"

#include "platform/net/TlsServerSession.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using zp::net::TlsServerSession;
using Step = TlsServerSession::Step;

namespace {

// Repeats `call` while it asks to wait, polling the socket for what it wants (at most a few
// seconds, so that a session that never settles fails the test instead of hanging it).
Step Settle(int fd, const std::function<Step()>& call) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        // The call comes before the poll, since the session may already hold what it needs and the
        // socket would then have nothing to report.
        const Step step = call();
        if (step != Step::WantRead && step != Step::WantWrite) return step;
        // Past the deadline the waiting step itself is returned, which no caller here expects, so
        // its check fails.
        if (std::chrono::steady_clock::now() >= until) return step;
        // Waiting at most 100 ms at a time gets the deadline checked even when the socket stays
        // quiet. The result of poll is not needed, as the next call finds out for itself.
        pollfd entry{fd, static_cast<short>(step == Step::WantRead ? POLLIN : POLLOUT), 0};
        ::poll(&entry, 1, 100);
    }
}

// The server end of a socket pair is non-blocking, as the backend's connections are; the
// client end is a blocking OpenSSL client that trusts anything (what is tested is the server).
class TlsServerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The client does not verify, so the name matters little; the server context just needs a
        // certificate and its matching key.
        const auto cert = zp::test::MakeSelfSignedCertificate(m_folder.Path(), "session", "DNS:localhost");
        m_serverContext = SSL_CTX_new(TLS_server_method());
        ASSERT_NE(m_serverContext, nullptr);
        ASSERT_EQ(SSL_CTX_use_certificate_chain_file(m_serverContext, cert.certFile.c_str()), 1);
        ASSERT_EQ(SSL_CTX_use_PrivateKey_file(m_serverContext, cert.keyFile.c_str(), SSL_FILETYPE_PEM), 1);
        m_clientContext = SSL_CTX_new(TLS_client_method());
        ASSERT_NE(m_clientContext, nullptr);
        SSL_CTX_set_verify(m_clientContext, SSL_VERIFY_NONE, nullptr);

        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        m_serverFd = fds[0];
        m_clientFd = fds[1];
        // Keeps the flags already set and adds O_NONBLOCK; without it a read on an empty socket
        // would block instead of leading to WantRead.
        ASSERT_EQ(::fcntl(m_serverFd, F_SETFL, ::fcntl(m_serverFd, F_GETFL, 0) | O_NONBLOCK), 0);
        m_client = SSL_new(m_clientContext);
        ASSERT_NE(m_client, nullptr);
        // SSL_set_fd does not hand over the descriptor: SSL_free leaves it open and CloseClient
        // closes it.
        ASSERT_EQ(SSL_set_fd(m_client, m_clientFd), 1);
    }

    // Each handle is reset after its release, because some tests call TearDown and SetUp again in
    // their own loop and GoogleTest calls TearDown once more at the end. Sessions are local to the
    // tests, so they are gone before m_serverFd is closed.
    void TearDown() override {
        if (m_client != nullptr) SSL_free(m_client);
        m_client = nullptr;
        CloseClient();
        if (m_serverFd >= 0) ::close(m_serverFd);
        m_serverFd = -1;
        SSL_CTX_free(m_clientContext);
        m_clientContext = nullptr;
        SSL_CTX_free(m_serverContext);
        m_serverContext = nullptr;
    }

    // Both ends of the handshake: the client's in a thread, the server's here.
    void Handshake(TlsServerSession& session) {
        int connected = 0;
        // SSL_connect blocks until the server answers, so on this thread it would wait forever for
        // an Accept that never gets its turn.
        std::thread client([&] { connected = SSL_connect(m_client); });
        const Step accepted = Settle(m_serverFd, [&] { return session.Accept(); });
        // Joined before the asserts: a failing ASSERT returns at once, and destroying a thread
        // that is still joinable terminates the program. The join also makes `connected` ready to
        // read.
        client.join();
        ASSERT_EQ(accepted, Step::Done) << "the server side of the handshake did not complete";
        ASSERT_EQ(connected, 1) << "the client side of the handshake did not complete";
    }

    // Makes one settled read of up to `size` bytes and returns only those that came, which may be
    // fewer. `last` receives the final step, which tells an ended session from a failed one when
    // the text is empty.
    std::string ServerRead(TlsServerSession& session, std::size_t size, Step* last = nullptr) {
        std::string buffer(size, '\0');
        TlsServerSession::Result result;
        const Step step = Settle(m_serverFd, [&] {
            result = session.Read(buffer.data(), buffer.size());
            return result.step;
        });
        if (last) *last = step;
        return buffer.substr(0, result.bytes);
    }

    // What the client's next read sees: "close_notify" after an orderly end, "cut" when the
    // connection ended without one, or the bytes it read.
    std::string ClientReads() {
        char buffer[64];
        // SSL_get_error also looks at the thread's error queue, so an error left by an earlier
        // call could change its verdict.
        ERR_clear_error();
        const int got = SSL_read(m_client, buffer, sizeof buffer);
        if (got > 0) return std::string(buffer, static_cast<std::size_t>(got));
        // OpenSSL reports ZERO_RETURN only when the peer's close_notify has arrived; a bare end of
        // the connection gives another code.
        return SSL_get_error(m_client, got) == SSL_ERROR_ZERO_RETURN ? "close_notify" : "cut";
    }

    void CloseClient() {
        if (m_clientFd >= 0) ::close(m_clientFd);
        // Reset so that TearDown does not close the same number again, which by then could belong
        // to another descriptor.
        m_clientFd = -1;
    }

    zp::test::TempFolder m_folder;
    SSL_CTX* m_serverContext = nullptr;
    SSL_CTX* m_clientContext = nullptr;
    SSL* m_client = nullptr;
    int m_serverFd = -1;
    int m_clientFd = -1;
};

TEST_F(TlsServerSessionTest, CarriesBytesBothWaysAndEndsWithCloseNotify) {
    TlsServerSession session(m_serverContext, m_serverFd);
    ASSERT_TRUE(session.Valid());
    Handshake(session);

    ASSERT_EQ(SSL_write(m_client, "ping", 4), 4);
    // Asking for 16 bytes when 4 were sent shows that a read returns what is there and does not
    // wait to fill the buffer.
    EXPECT_EQ(ServerRead(session, 16), "ping") << "what the client sent arrives decrypted";
    // Called without Settle: four bytes fit easily in the empty socket buffer, so the first try is
    // expected to finish.
    const TlsServerSession::Result sent = session.Write("pong");
    EXPECT_EQ(sent.step, Step::Done);
    EXPECT_EQ(sent.bytes, 4u);
    EXPECT_EQ(ClientReads(), "pong") << "what the server writes reaches the client";

    session.Shutdown();
    EXPECT_EQ(ClientReads(), "close_notify") << "Shutdown tells the client the session ended in order";
}

TEST_F(TlsServerSessionTest, AcceptWaitsForTheClientInsteadOfBlocking) {
    TlsServerSession session(m_serverContext, m_serverFd);
    // No client has started, so the socket is empty. Settle would hide this first answer by
    // retrying.
    EXPECT_EQ(session.Accept(), Step::WantRead) << "nothing has come yet: the caller must wait for input";
    session.Abandon();
}

TEST_F(TlsServerSessionTest, AClientSpeakingPlainHttpFailsTheHandshake) {
    TlsServerSession session(m_serverContext, m_serverFd);
    const std::string plain = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // Written straight to the socket, past m_client. A TLS handshake record starts with byte 22,
    // not with 'G'.
    ASSERT_EQ(::write(m_clientFd, plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
    EXPECT_EQ(Settle(m_serverFd, [&] { return session.Accept(); }), Step::Failed)
        << "bytes that are no TLS end the handshake rather than keep it waiting";
    session.Abandon();
}

TEST_F(TlsServerSessionTest, AnOrderlyEndReadsAsEndedAndACutOneAsFailed) {
    struct Case {
        const char* name;
        bool closeNotify;
        Step expected;
    };
    for (const Case& c : {Case{"close_notify, then the socket closes", true, Step::Ended},
                          Case{"the socket closes without close_notify", false, Step::Failed}}) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once, so each case first drops that connection and
        // starts on a fresh one.
        TearDown();
        SetUp();
        TlsServerSession session(m_serverContext, m_serverFd);
        Handshake(session);
        // The first SSL_shutdown call sends close_notify and does not wait for the server's reply,
        // so the socket can be closed right after it.
        if (c.closeNotify) SSL_shutdown(m_client);
        CloseClient();
        // Starts as a step that neither case expects, so the check passes only if the read really
        // set it.
        Step last = Step::Done;
        EXPECT_EQ(ServerRead(session, 16, &last), "");
        EXPECT_EQ(last, c.expected) << "the caller must tell a finished client from a broken connection";
        session.Abandon();  // the client is gone: nothing to say close_notify to
    }
}

TEST_F(TlsServerSessionTest, BytesDecryptedButNotYetReadArePending) {
    TlsServerSession session(m_serverContext, m_serverFd);
    Handshake(session);
    EXPECT_FALSE(session.HasPending());
    ASSERT_EQ(SSL_write(m_client, "hello", 5), 5);
    // The five bytes travel as one record, which has to be decrypted whole to yield the first; the
    // other four, "ello", stay in the session.
    EXPECT_EQ(ServerRead(session, 1), "h");
    EXPECT_TRUE(session.HasPending()) << "the rest of the record is inside TLS, where poll() cannot see it";
    EXPECT_EQ(ServerRead(session, 16), "ello");
    EXPECT_FALSE(session.HasPending());
}

TEST_F(TlsServerSessionTest, TheEndSaysCloseNotifyUnlessAbandoned) {
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "destroyed");
        TearDown();
        SetUp();
        {
            // The inner block ends the session before the client reads, so what the client sees
            // comes from the destructor or from its silence after Abandon.
            TlsServerSession session(m_serverContext, m_serverFd);
            Handshake(session);
            if (abandon) session.Abandon();
        }
        // The server's side stops sending only: the client answers close_notify with its own.
        ::shutdown(m_serverFd, SHUT_WR);
        // The client's read blocks, so in the abandoned case it returns only because the shutdown
        // above gives it an end of stream.
        EXPECT_EQ(ClientReads(), abandon ? "cut" : "close_notify");
    }
}

TEST_F(TlsServerSessionTest, WithoutAContextThereIsNoSessionAndEveryCallFails) {
    // A null context still gives an object that can be called: each operation reports failure in
    // its normal result, so callers need no separate path.
    TlsServerSession session(nullptr, m_serverFd);
    EXPECT_FALSE(session.Valid());
    EXPECT_EQ(session.Accept(), Step::Failed);
    char buffer[4];
    EXPECT_EQ(session.Read(buffer, sizeof buffer).step, Step::Failed);
    EXPECT_EQ(session.Write("x").step, Step::Failed);
    EXPECT_FALSE(session.HasPending());
}

} // namespace
