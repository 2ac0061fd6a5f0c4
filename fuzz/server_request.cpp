// The stand-in server's request handling (fuzz::StartServer's server). The
// first byte picks the route, the second whose headers the request carries
// (either player, an unknown one, none), the third the number in the path;
// the rest is the body. A request must always get an answer, never end the
// server.
#include <cstdio>

#include "fuzz/LoopbackServer.h"

using fuzz::session;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string body(reinterpret_cast<const char*>(data + 3), size - 3);
    const auto r = fuzz::Send(data[0], data[1] % 4, static_cast<int>(data[2]) - 8, body);
    // No answer at all (the connection closed without one, or a time-out), or
    // a handler that failed on what it was sent.
    if (!r) {
        std::fprintf(stderr, "no answer: %s\n", httplib::to_string(r.error()).c_str());
        std::abort();
    }
    if (r->status >= 500 && r->status != 503) {
        std::fprintf(stderr, "answered %d: %s\n", r->status, r->body.c_str());
        std::abort();
    }
    return 0;
}
