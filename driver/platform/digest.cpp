#include "digest.h"

#include <cinttypes>
#include <cstdio>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

std::string hex(const XXH128_hash_t& hash) {
    char text[48];
    std::snprintf(text, sizeof text, "xxh3-128:%016" PRIx64 "%016" PRIx64, hash.high64, hash.low64);
    return text;
}

}  // namespace

struct Digest::State {
    XXH3_state_t xxh;
};

Digest::Digest() : state_(std::make_unique<State>()) { XXH3_128bits_reset(&state_->xxh); }

Digest::~Digest() = default;

Digest& Digest::add(const void* bytes, std::size_t size) {
    XXH3_128bits_update(&state_->xxh, bytes, size);
    return *this;
}

Digest& Digest::add(std::string_view text) {
    const std::uint64_t size = text.size();
    add(&size, sizeof size);
    return add(text.data(), text.size());
}

std::string Digest::text() const { return hex(XXH3_128bits_digest(&state_->xxh)); }

std::string digest_of(std::string_view bytes) { return hex(XXH3_128bits(bytes.data(), bytes.size())); }
