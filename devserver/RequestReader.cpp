/*
 * Reads one HTTP/1.x request at a time from a peer and writes it out again in a plain form, with a
 * known length and within set limits. Next takes the request line, then the header fields, decides
 * from them how the body is framed, and has ReadExactly or ReadChunked fetch it. Lines and bodies
 * draw on one buffer, m_buffer from m_start on, so bytes that arrived early wait there for the
 * next read or request. The work can stop with Ended, when the peer gives no more, or with
 * Refused, whose Refusal RefusalAnswer turns into a reply.
 */
#include "devserver/RequestReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zp::devserver {
namespace {

// Bytes asked of the peer at a time; what the buffer holds beyond the current line.
constexpr std::size_t kReadSize = 16 * 1024;
// Empty lines a client may send before its request line (some send one after a body).
constexpr int kMaxEmptyLines = 4;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// RFC 9110's token characters, which names and methods are made of.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty text is no token; Next relies on this to refuse a header line without a colon.
bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The elements of a comma-separated field value, trimmed; empty ones left out.
std::vector<std::string_view> ListOf(std::string_view value) {
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string_view::npos) return items;
        value.remove_prefix(comma + 1);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

RequestReader::Outcome Refuse(Refusal& refusal, int status, std::string reason) {
    refusal.status = status;
    refusal.reason = std::move(reason);
    return RequestReader::Outcome::Refused;
}

// Uses a bigger unit only when it divides evenly: 2048 reads "2 KiB", 1536 stays "1536 bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

// The connection has to close, because the reader stopped somewhere inside a request and cannot
// tell where a next one would start.
std::string RefusalAnswer(const Refusal& refusal) {
    const std::string body = refusal.reason + "\n";
    std::string answer = "HTTP/1.1 " + std::to_string(refusal.status) + " " + ReasonPhrase(refusal.status) + "\r\n";
    answer += "Content-Type: text/plain; charset=utf-8\r\n";
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += body;
    return answer;
}

RequestReader::RequestReader(RequestPeer& peer, RequestLimits limits) : m_peer(peer), m_limits(limits) {}

bool RequestReader::Fill() {
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start >= kReadSize) {
        // Consumed bytes are dropped only once 16 KiB of them have gathered, so a run of short
        // lines does not move the buffer's content each time.
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    const std::size_t old = m_buffer.size();
    m_buffer.resize(old + kReadSize);
    const long got = m_peer.Read(m_buffer.data() + old, kReadSize);
    m_buffer.resize(old + (got > 0 ? static_cast<std::size_t>(got) : 0));
    return got > 0;
}

// Takes a line ended by LF or CRLF and moves m_start past it. The limit counts the text without
// its ending. On TooLong and Ended, line still holds its former text, so callers must not use it.
RequestReader::Line RequestReader::ReadLine(std::size_t limit, std::string& line) {
    // Counted from m_start and not from the buffer's beginning, since Fill may move the content.
    std::size_t scanned = 0;  // bytes after m_start known to hold no line end
    while (true) {
        const std::size_t end = m_buffer.find('\n', m_start + scanned);
        if (end != std::string::npos) {
            std::size_t size = end - m_start;
            if (size > 0 && m_buffer[end - 1] == '\r') --size;
            if (size > limit) return Line::TooLong;
            line.assign(m_buffer, m_start, size);
            m_start = end + 1;
            return Line::Read;
        }
        // With a limit of 0, a lone CR may still wait for its LF, but two bytes without a line end
        // are too long.
        scanned = m_buffer.size() - m_start;
        // Room for the CR that may end it; anything longer cannot become a line we take.
        if (scanned > limit + 1) return Line::TooLong;
        if (!Fill()) return Line::Ended;
    }
}

// Appends to out and keeps what it already holds; after false, out may end in a partial body and
// must not be used.
bool RequestReader::ReadExactly(std::size_t size, std::string& out) {
    // Whatever ReadLine fetched beyond its line is used first. The loop below runs only when that
    // was too little, so the buffer is drained by then and the peer's bytes follow on in order.
    const std::size_t buffered = std::min(size, m_buffer.size() - m_start);
    out.append(m_buffer, m_start, buffered);
    m_start += buffered;
    size -= buffered;
    // The rest goes straight to `out`, never more than asked, so nothing is held twice.
    while (size > 0) {
        const std::size_t old = out.size();
        const std::size_t step = std::min(size, kReadSize);
        out.resize(old + step);
        const long got = m_peer.Read(out.data() + old, step);
        out.resize(old + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got <= 0) return false;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

RequestReader::Outcome RequestReader::ReadTrailers(Refusal& refusal) {
    std::string line;
    std::size_t fields = 0;
    std::size_t bytes = 0;
    while (true) {
        switch (ReadLine(m_limits.maxFieldLine, line)) {
        case Line::Ended:
            return Outcome::Ended;
        case Line::TooLong:
            return Refuse(refusal, 431, "a trailer field is longer than " + SizeText(m_limits.maxFieldLine));
        case Line::Read:
            break;
        }
        if (line.empty()) return Outcome::Request;
        bytes += line.size() + 2;
        if (++fields > m_limits.maxHeaderFields) {
            return Refuse(refusal, 431, "more than " + std::to_string(m_limits.maxHeaderFields) + " trailer fields");
        }
        if (bytes > m_limits.maxHeaderBytes) {
            return Refuse(refusal, 431, "the trailer fields are over " + SizeText(m_limits.maxHeaderBytes));
        }
        // Trailers are dropped: nothing the backend answers depends on them.
    }
}

RequestReader::Outcome RequestReader::ReadChunked(std::string& body, Refusal& refusal) {
    std::string line;
    while (true) {
        switch (ReadLine(m_limits.maxChunkLine, line)) {
        case Line::Ended:
            return Outcome::Ended;
        case Line::TooLong:
            return Refuse(refusal, 400, "a chunk size line is too long");
        case Line::Read:
            break;
        }
        // chunk-size [ chunk-ext ]; the size is counted no higher than just past the limit, so
        // no number of digits can overflow it.
        std::size_t size = 0;
        std::size_t i = 0;
        for (; i < line.size() && HexValue(line[i]) >= 0; ++i) {
            // With maxBody at 255, the digits "1000" give 1, 16 and 256; 256 is past the limit, so
            // the last digit is skipped and 256 is enough for the 413 below.
            if (size <= m_limits.maxBody) size = size * 16 + static_cast<std::size_t>(HexValue(line[i]));
        }
        if (i == 0) return Refuse(refusal, 400, "a chunk does not start with its size");
        const std::string_view rest = Trim(std::string_view(line).substr(i));
        if (!rest.empty() && rest.front() != ';') return Refuse(refusal, 400, "a chunk size is not a hex number");
        // A size of zero, also when written "000", marks the last chunk, so what follows is
        // trailers and not data.
        if (size == 0) return ReadTrailers(refusal);
        // The subtraction cannot wrap: body starts empty in Next and grows only by chunks that
        // passed this test. With a limit of 1000 and 900 bytes held, a chunk of 100 is taken and
        // one of 101 refused.
        if (size > m_limits.maxBody - body.size()) {
            return Refuse(refusal, 413, "the body is over " + SizeText(m_limits.maxBody));
        }
        if (!ReadExactly(size, body)) return Outcome::Ended;
        // A limit of 0 admits nothing but the line end that closes the chunk's data.
        switch (ReadLine(0, line)) {
        case Line::Ended:
            return Outcome::Ended;
        case Line::TooLong:
            return Refuse(refusal, 400, "a chunk is longer than its size");
        case Line::Read:
            break;
        }
    }
}

// On success the stream stands just behind this request. After Ended or Refused it may stand
// anywhere inside it, and request may hold only a part, so the caller must drop request and stop
// reading.
RequestReader::Outcome RequestReader::Next(std::string& request, Refusal& refusal) {
    request.clear();
    refusal = {};
    std::string line;
    for (int empty = 0;; ++empty) {
        switch (ReadLine(m_limits.maxRequestLine, line)) {
        case Line::Ended:
            return Outcome::Ended;
        case Line::TooLong:
            return Refuse(refusal, 414, "the request line is longer than " + std::to_string(m_limits.maxRequestLine) +
                                            " bytes");
        case Line::Read:
            break;
        }
        if (!line.empty()) break;
        // Four empty lines are skipped; the fifth arrives with empty at 4 and is refused.
        if (empty == kMaxEmptyLines) return Refuse(refusal, 400, "empty lines instead of a request");
    }

    // method SP request-target SP HTTP-version
    const std::string requestLine = line;
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = firstSpace == std::string::npos ? firstSpace : requestLine.find(' ', firstSpace + 1);
    if (secondSpace == std::string::npos || requestLine.find(' ', secondSpace + 1) != std::string::npos) {
        return Refuse(refusal, 400, "the request line is not method, target and version");
    }
    // These views look into requestLine, a copy, because line is overwritten by each header field
    // read below.
    const std::string_view method = std::string_view(requestLine).substr(0, firstSpace);
    const std::string_view target = std::string_view(requestLine).substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = std::string_view(requestLine).substr(secondSpace + 1);
    const bool printableTarget = std::all_of(target.begin(), target.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7f;
    });
    if (!IsToken(method) || target.empty() || !printableTarget) {
        return Refuse(refusal, 400, "the request line is not method, target and version");
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.substr(0, 5) == "HTTP/") return Refuse(refusal, 505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
        return Refuse(refusal, 400, "the request line is not method, target and version");
    }

    std::vector<std::string> kept;
    std::size_t fields = 0;
    std::size_t bytes = 0;
    // Kept apart from the text, because a Transfer-Encoding field with an empty value must still
    // count and be refused below.
    bool sawTransferEncoding = false;
    std::string transferEncoding;
    std::optional<std::string> contentLength;  // the digits, when given
    bool expectContinue = false;
    bool expectOther = false;
    bool encoded = false;
    while (true) {
        switch (ReadLine(m_limits.maxFieldLine, line)) {
        case Line::Ended:
            return Outcome::Ended;
        case Line::TooLong:
            return Refuse(refusal, 431, "a header field is longer than " + SizeText(m_limits.maxFieldLine));
        case Line::Read:
            break;
        }
        if (line.empty()) break;
        bytes += line.size() + 2;
        if (++fields > m_limits.maxHeaderFields) {
            return Refuse(refusal, 431, "more than " + std::to_string(m_limits.maxHeaderFields) + " header fields");
        }
        if (bytes > m_limits.maxHeaderBytes) {
            return Refuse(refusal, 431, "the header fields are over " + SizeText(m_limits.maxHeaderBytes));
        }
        if (line.front() == ' ' || line.front() == '\t') return Refuse(refusal, 400, "a header field is folded");
        const std::size_t colon = line.find(':');
        // Without a colon the name is empty and IsToken refuses it, so colon + 1 below never works
        // on npos. A blank before the colon fails too, as a blank is no token character.
        const std::string_view name = std::string_view(line).substr(0, colon == std::string::npos ? 0 : colon);
        if (!IsToken(name)) return Refuse(refusal, 400, "a header field has no proper name");
        const std::string_view value = Trim(std::string_view(line).substr(colon + 1));
        const bool plainValue = std::none_of(value.begin(), value.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t') || byte == 0x7f;
        });
        if (!plainValue) return Refuse(refusal, 400, "a header field holds control characters");

        if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
            sawTransferEncoding = true;
            if (!transferEncoding.empty()) transferEncoding += ',';
            transferEncoding.append(value);
            continue;
        }
        if (EqualsIgnoringCase(name, "Content-Length")) {
            // "5, 5" and repeated fields are the same length told twice; anything else is
            // two framings of one message.
            const std::vector<std::string_view> items = ListOf(value);
            if (items.empty()) return Refuse(refusal, 400, "the Content-Length is not a number");
            for (std::string_view item : items) {
                if (!std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    return Refuse(refusal, 400, "the Content-Length is not a number");
                }
                while (item.size() > 1 && item.front() == '0') item.remove_prefix(1);
                // With leading zeros gone, "005" and "5" agree; "000" becomes "0", never an empty
                // text.
                if (contentLength && *contentLength != item) {
                    return Refuse(refusal, 400, "the Content-Length fields disagree");
                }
                contentLength = std::string(item);
            }
            continue;
        }
        if (EqualsIgnoringCase(name, "Expect")) {
            if (EqualsIgnoringCase(value, "100-continue")) expectContinue = true;
            else expectOther = true;
            continue;
        }
        // A compressed body could inflate far past the limit after it is read.
        if (EqualsIgnoringCase(name, "Content-Encoding")) {
            for (std::string_view coding : ListOf(value)) encoded = encoded || !EqualsIgnoringCase(coding, "identity");
        }
        // Rebuilt from the name and the trimmed value. Transfer-Encoding, Content-Length and
        // Expect do not get here: Next settles them itself, and head writes the length anew.
        kept.emplace_back(line.substr(0, colon) + ": " + std::string(value));
    }

    bool chunked = false;
    std::size_t length = 0;
    if (sawTransferEncoding) {
        if (contentLength) return Refuse(refusal, 400, "both Transfer-Encoding and Content-Length frame the body");
        const std::vector<std::string_view> codings = ListOf(transferEncoding);
        // "gzip" alone ends here with 400, as nothing marks the end of such a body; "gzip,
        // chunked" passes on to the 501.
        if (codings.empty() || !EqualsIgnoringCase(codings.back(), "chunked")) {
            return Refuse(refusal, 400, "the body is not chunked last");
        }
        if (codings.size() > 1) return Refuse(refusal, 501, "no transfer coding but chunked is taken");
        chunked = true;
    } else if (contentLength) {
        // Digits only, leading zeros gone: more digits than the limit has is over it.
        const std::string limitDigits = std::to_string(m_limits.maxBody);
        // Compared as text, so no number can overflow: with a limit of 1000, "999" is shorter and
        // passes, "1001" has as many digits and sorts higher, "10000" is longer. What gets to
        // stoull is at most maxBody.
        if (contentLength->size() > limitDigits.size() ||
            (contentLength->size() == limitDigits.size() && *contentLength > limitDigits)) {
            return Refuse(refusal, 413, "the body is over " + SizeText(m_limits.maxBody));
        }
        length = static_cast<std::size_t>(std::stoull(*contentLength));
    }
    if (expectOther) return Refuse(refusal, 417, "no expectation but 100-continue is met");
    if (encoded) return Refuse(refusal, 415, "the body must not be content-encoded");
    // Comes after the checks on the head, so that a client waiting for leave to send its body is
    // not told to go on and then refused over its header fields. Once bytes are buffered, the
    // client has not waited and needs no leave.
    if (expectContinue && (chunked || length > 0) && version == "HTTP/1.1" && !HasBuffered()) {
        if (!m_peer.Write("HTTP/1.1 100 Continue\r\n\r\n")) return Outcome::Ended;
    }

    auto head = [&](std::size_t bodySize, bool withLength) {
        // The 4 covers the CRLF after the request line and the one that ends the head; 40 has room
        // for "Content-Length: " (16), up to 20 digits and a CRLF. Counting the body in lets it be
        // appended without moving the text.
        std::size_t size = requestLine.size() + 4 + 40;
        for (const std::string& field : kept) size += field.size() + 2;
        request.reserve(size + bodySize);
        request += requestLine;
        request += "\r\n";
        for (const std::string& field : kept) {
            request += field;
            request += "\r\n";
        }
        if (withLength) request += "Content-Length: " + std::to_string(bodySize) + "\r\n";
        request += "\r\n";
    };
    if (chunked) {
        // The body is read before the head is written, as its length goes into the head; the
        // request is passed on with a Content-Length in place of chunks and trailers.
        std::string body;
        if (const Outcome outcome = ReadChunked(body, refusal); outcome != Outcome::Request) return outcome;
        head(body.size(), true);
        request += body;
        return Outcome::Request;
    }
    // A request that gave no length gets no Content-Length field, while a given 0 is kept; either
    // way ReadExactly then asks for nothing.
    head(length, contentLength.has_value());
    if (!ReadExactly(length, request)) return Outcome::Ended;
    return Outcome::Request;
}

} // namespace zp::devserver
