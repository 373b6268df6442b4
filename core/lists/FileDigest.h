// What a file held, in brief: its size and a 64-bit digest of its bytes (XXH3), enough to tell
// whether another program changed it since, taken in chunks so that the cores share long files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace keldora {

struct FileDigest {
    bool present = false;
    std::size_t size = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const FileDigest&, const FileDigest&) = default;
};
inline constexpr FileDigest MissingFile{};

// The digest of bytes given whole, or in pieces as they are joined (the same digest), the
// processor's cores sharing the work.
FileDigest DigestOf(std::string_view bytes);
FileDigest DigestOfPieces(const std::vector<std::string_view>& pieces);

// A file's digest is that of its chunks' digests in order, seeded with its size: each chunk of
// ChunkSize bytes (fewer for the last) digested on its own, where a thread reads it. Not for
// adversaries (whoever may write the files can change them anyway), only so that two different
// contents practically never agree.
namespace FileChunks {
inline constexpr std::size_t ChunkSize = 64 * 1024;
std::uint64_t ChunkDigest(std::string_view chunk);
FileDigest Joined(const std::vector<std::uint64_t>& chunkDigests, std::size_t size);
} // namespace FileChunks

} // namespace keldora
