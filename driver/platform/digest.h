// Digests of bytes: a record's own content, a row's machine code, the
// check cache's file. XXH3 of 128 bits (xxHash), written "xxh3-128:" and
// 32 hex digits. Not proof against a forger; proof against a hand edit, a
// damaged copy, another build's code.
#ifndef BSR_LATENCY_DRIVER_PLATFORM_DIGEST_H
#define BSR_LATENCY_DRIVER_PLATFORM_DIGEST_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// "xxh3-128:" and the digest of `bytes` in hex.
std::string digest_of(std::string_view bytes);

// A digest of several pieces, taken as they come.
class Digest {
public:
    Digest();
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    Digest& add(const void* bytes, std::size_t size);
    Digest& add(std::string_view text);  // its length too, so that pieces cannot run into each other
    std::string text() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

#endif
