// The server side of one TLS connection over a socket its caller owns and waits on: every
// call makes what progress it can without blocking and says what it waits for, so that the
// caller keeps its own time-outs. OpenSSL stays inside; the context is the accepting
// server's (cpp-httplib's SSLServer keeps one, with the certificate and key loaded).
//
// One thread at a time; the socket must outlive the session.
#pragma once

#include <cstddef>
#include <string_view>

struct ssl_ctx_st;  // OpenSSL's SSL_CTX
struct ssl_st;      // OpenSSL's SSL

namespace zp::net {

class TlsServerSession {
public:
    enum class Step {
        Done,       // the call did what it was asked (`bytes` tells how much it moved)
        WantRead,   // call again once the socket is readable
        WantWrite,  // call again once the socket is writable
        Ended,      // the client closed the TLS session in order (reads only)
        Failed,     // anything else: the connection is of no further use
    };
    struct Result {
        Step step = Step::Failed;
        std::size_t bytes = 0;
    };

    // Not Valid() (and every call Failed) when OpenSSL cannot make the session.
    TlsServerSession(ssl_ctx_st* context, int socket);
    // Says close_notify first, unless Shutdown or Abandon ran.
    ~TlsServerSession();
    TlsServerSession(const TlsServerSession&) = delete;
    TlsServerSession& operator=(const TlsServerSession&) = delete;

    bool Valid() const { return m_ssl != nullptr; }

    // The handshake; Done once it is complete.
    Step Accept();
    // At most `size` bytes; Done with at least one.
    Result Read(char* buffer, std::size_t size);
    // Some of `bytes`; Done with at least one written.
    Result Write(std::string_view bytes);
    // Decrypted bytes are waiting that the socket will not signal as readable.
    bool HasPending() const;

    // Says close_notify now; the destructor will not again.
    void Shutdown();
    // Ends without close_notify: for a session whose handshake never finished.
    void Abandon() { m_closed = true; }

private:
    Step StepOf(int result) const;

    ssl_st* m_ssl = nullptr;
    bool m_closed = false;
};

} // namespace zp::net
