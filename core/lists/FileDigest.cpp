#include "FileDigest.h"

#include "Parallel.h"

#include <xxhash.h>

#include <algorithm>
#include <string>

namespace keldora {

namespace {
// Chunks that a thread takes at least (a megabyte): starting one costs tens of microseconds, up
// to a hundred on a busy machine, about what digesting a dozen chunks takes.
constexpr std::size_t MinChunksPerThread = 16;
} // namespace

std::uint64_t FileChunks::ChunkDigest(std::string_view chunk) {
    return XXH3_64bits(chunk.data(), chunk.size());
}

FileDigest FileChunks::Joined(const std::vector<std::uint64_t>& chunkDigests, std::size_t size) {
    return FileDigest{true, size,
                      XXH3_64bits_withSeed(chunkDigests.data(),
                                           chunkDigests.size() * sizeof(std::uint64_t), size)};
}

FileDigest DigestOf(std::string_view bytes) {
    return DigestOfPieces({bytes});
}

FileDigest DigestOfPieces(const std::vector<std::string_view>& pieces) {
    using FileChunks::ChunkSize;
    std::vector<std::size_t> starts; // of each piece, in the joined bytes
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        starts.push_back(size);
        size += piece.size();
    }
    std::vector<std::uint64_t> digests((size + ChunkSize - 1) / ChunkSize);
    ForEachPiece(
        digests.size(), MinChunksPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
            std::string gathered; // a chunk that spans pieces
            for (std::size_t chunk = begin; chunk < end; ++chunk) {
                const std::size_t from = chunk * ChunkSize;
                const std::size_t to = std::min(size, from + ChunkSize);
                auto piece = static_cast<std::size_t>(
                    std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
                const std::size_t at = from - starts[piece];
                if (at + (to - from) <= pieces[piece].size()) {
                    digests[chunk] = FileChunks::ChunkDigest(pieces[piece].substr(at, to - from));
                    continue;
                }
                gathered.assign(pieces[piece].substr(at));
                while (gathered.size() < to - from) {
                    const std::string_view next = pieces[++piece];
                    gathered.append(next.substr(0, to - from - gathered.size()));
                }
                digests[chunk] = FileChunks::ChunkDigest(gathered);
            }
        });
    return FileChunks::Joined(digests, size);
}

} // namespace keldora
