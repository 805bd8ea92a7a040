// Reads HTTP/1.1 requests off a connection within fixed limits, before the HTTP library
// sees them: the request line, the number and size of the header fields, and the body,
// chunked or not, are bounded, so that no client can make the backend hold more than the
// limits whatever it sends. What passes is handed on as one plain request with a
// Content-Length (a chunked body arrives decoded).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zp::devserver {

struct RequestLimits {
    std::size_t maxRequestLine = 8000;       // 414 beyond
    std::size_t maxFieldLine = 4 * 1024;     // one header field line; 431 beyond
    std::size_t maxHeaderBytes = 16 * 1024;  // all header field lines (and all trailer lines); 431 beyond
    std::size_t maxHeaderFields = 64;        // header fields (and trailer fields); 431 beyond
    std::size_t maxBody = 1024 * 1024;       // the body as the handler sees it; 413 beyond
    std::size_t maxChunkLine = 1024;         // a chunk's size line with its extensions; 400 beyond
};

// Both ends of a connection as the reader uses them.
class RequestPeer {
public:
    virtual ~RequestPeer() = default;
    // Up to `size` bytes; 0 when the peer has ended, negative on an error or a time-out.
    virtual long Read(char* buffer, std::size_t size) = 0;
    // All of it, or false.
    virtual bool Write(std::string_view bytes) = 0;
};

// Why a request is refused: the status of the answer and a short reason, both told to the
// client. The connection ends after the answer.
struct Refusal {
    int status = 0;
    std::string reason;
};

// The whole answer to a refused request, "Connection: close" included.
std::string RefusalAnswer(const Refusal& refusal);

class RequestReader {
public:
    enum class Outcome {
        Request,  // `request` holds the next request
        Ended,    // the peer ended, failed or went quiet, before or within a request: nothing to answer
        Refused,  // `refusal` says why; answer it and end the connection
    };

    RequestReader(RequestPeer& peer, RequestLimits limits);

    // Reads the next request. A request holds: its request line, its header fields as they
    // came except Transfer-Encoding, Content-Length and Expect, a Content-Length of the body
    // when there is one, the blank line and the body. "Expect: 100-continue" is answered
    // here, once the head is within the limits.
    Outcome Next(std::string& request, Refusal& refusal);

    // Bytes of a further request read already (pipelined behind the last one).
    bool HasBuffered() const { return m_start < m_buffer.size(); }

private:
    enum class Line { Read, Ended, TooLong };
    // The next line without its ending (CRLF or LF) into `line`, at most `limit` bytes.
    Line ReadLine(std::size_t limit, std::string& line);
    // Appends exactly `size` bytes of the stream to `out`; false when it ends first.
    bool ReadExactly(std::size_t size, std::string& out);
    bool Fill();
    Outcome ReadChunked(std::string& body, Refusal& refusal);
    Outcome ReadTrailers(Refusal& refusal);

    RequestPeer& m_peer;
    RequestLimits m_limits;
    std::string m_buffer;  // read, from m_start on not yet used
    std::size_t m_start = 0;
};

} // namespace zp::devserver
