#pragma once
// FNV-1a, 64 bits: a quick name for some bytes (a path, a file's content), not a safeguard
// against anyone who wants two things to share a name. Hashing `b` with the hash of `a` as its
// start gives the hash of `a` followed by `b`.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

inline constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;

inline std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnvStart) {
    for (const char c : bytes) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The hash as 16 lower-case hexadecimal digits.
inline std::string hex16(std::uint64_t hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i)
        out[std::size_t(15 - i)] = kHex[(hash >> (4 * i)) & 0xF];
    return out;
}

} // namespace common
