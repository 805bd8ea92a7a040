/*
 * Drives one OpenSSL server connection step by step: Accept, Read and Write each make a single SSL
 * call, and StepOf turns a result that is not success into the Step the caller acts on. They share
 * m_ssl, which stays null when construction fails, so it is tested before OpenSSL is called.
 * m_closed decides whether the destructor still sends close_notify.
 */
#include "platform/net/TlsServerSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>

namespace zp::net {

TlsServerSession::TlsServerSession(ssl_ctx_st* context, int socket) {
    if (context == nullptr) return;
    m_ssl = SSL_new(context);
    if (m_ssl != nullptr && SSL_set_fd(m_ssl, socket) != 1) {
        // Freeing the half-made session leaves a null m_ssl as the single sign of failure.
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
}

TlsServerSession::~TlsServerSession() {
    if (m_ssl == nullptr) return;
    if (!m_closed) SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
}

TlsServerSession::Step TlsServerSession::StepOf(int result) const {
    // SSL_get_error also looks at this thread's error queue, so it must directly follow the call
    // that gave `result`.
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return Step::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Step::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Step::Ended;
    default:
        return Step::Failed;
    }
}

TlsServerSession::Step TlsServerSession::Accept() {
    if (m_ssl == nullptr) return Step::Failed;
    // OpenSSL's error queue is per thread; what an earlier call left there must not be
    // taken for this call's reason.
    ERR_clear_error();
    const int result = SSL_accept(m_ssl);
    if (result == 1) return Step::Done;
    const Step step = StepOf(result);
    // A client that closes during the handshake leaves no session to read from, so this counts as
    // Failed.
    return step == Step::Ended ? Step::Failed : step;
}

TlsServerSession::Result TlsServerSession::Read(char* buffer, std::size_t size) {
    if (m_ssl == nullptr) return {};
    ERR_clear_error();
    const int got = SSL_read(m_ssl, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    if (got > 0) return {Step::Done, static_cast<std::size_t>(got)};
    return {StepOf(got), 0};
}

TlsServerSession::Result TlsServerSession::Write(std::string_view bytes) {
    if (m_ssl == nullptr) return {};
    ERR_clear_error();
    // SSL_write takes an int length, so a longer view is cut and the caller goes on from the
    // returned count.
    const int sent = SSL_write(m_ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    if (sent > 0) return {Step::Done, static_cast<std::size_t>(sent)};
    const Step step = StepOf(sent);
    return {step == Step::Ended ? Step::Failed : step, 0};
}

bool TlsServerSession::HasPending() const { return m_ssl != nullptr && SSL_pending(m_ssl) > 0; }

void TlsServerSession::Shutdown() {
    if (m_ssl != nullptr && !m_closed) SSL_shutdown(m_ssl);
    m_closed = true;
}

} // namespace zp::net
