#include "RepeatedPeople.h"

#include "Parallel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <utility>

namespace keldora {

using namespace std::chrono;

namespace {

constexpr std::size_t MinPiece = std::size_t{1} << 14;

// Positions are spread over parts by their hash's top bits, each part small enough that its
// table stays in a core's first cache: a part of a million people holds about a thousand.
constexpr int PartBits = 10;
constexpr std::size_t Parts = std::size_t{1} << PartBits;

// The hash of a name and date, never 0: 0 marks a position with no birthday. The name is taken
// eight bytes at a time, each word mixed in by a multiplication: the library's string hash, a
// call for each name, was a quarter of finding the repeats.
std::uint64_t PersonHash(std::string_view name, year_month_day date) {
    constexpr std::uint64_t Odd = 0x9E3779B97F4A7C15;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * Odd;
        return hash ^ (hash >> 29);
    };
    const auto dateBits = (static_cast<std::uint64_t>(static_cast<int>(date.year())) << 9) |
                          (static_cast<unsigned>(date.month()) << 5) |
                          static_cast<unsigned>(date.day());
    std::uint64_t hash = mix(dateBits, name.size());
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        hash = mix(hash, word);
    }
    if (at < name.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, name.size() - at);
        hash = mix(hash, word);
    }
    // splitmix64's finish, so that the top bits that choose a part depend on every byte.
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EB;
    hash ^= hash >> 31;
    return hash == 0 ? 1 : hash;
}

std::size_t PartOf(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - PartBits));
}

struct Key {
    std::uint64_t hash;
    std::size_t position;
};

// The repeats among one part's keys (in order of position), appended to found. Equal hashes are
// found by a small open table; only the people whose hash comes again are compared by name and
// date, as equal hashes of different people are possible.
void FindInPart(std::span<const Key> keys,
                const std::function<std::string_view(std::size_t)>& nameAt,
                const std::function<year_month_day(std::size_t)>& dateAt, std::vector<Key>& table,
                std::vector<Key>& candidates, std::vector<RepeatedPerson>& found) {
    std::size_t slots = 16;
    while (slots < 2 * keys.size())
        slots *= 2;
    // A slot holds a hash and the index of its first key, with the top bit set once that key is
    // a candidate.
    constexpr std::size_t Taken = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
    table.assign(slots, Key{0, 0});
    candidates.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::size_t slot = static_cast<std::size_t>(keys[i].hash) & (slots - 1);
        while (table[slot].hash != 0 && table[slot].hash != keys[i].hash)
            slot = (slot + 1) & (slots - 1);
        Key& entry = table[slot];
        if (entry.hash == 0) {
            entry = {keys[i].hash, i};
            continue;
        }
        if ((entry.position & Taken) == 0) {
            candidates.push_back(keys[entry.position]);
            entry.position |= Taken;
        }
        candidates.push_back(keys[i]);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Key& a, const Key& b) {
        return std::pair(a.hash, a.position) < std::pair(b.hash, b.position);
    });
    for (auto run = candidates.begin(); run != candidates.end();) {
        auto end = run + 1;
        while (end != candidates.end() && end->hash == run->hash)
            ++end;
        // In order of position within a run of equal hashes.
        std::map<std::pair<std::string_view, sys_days::rep>, std::size_t> seen;
        for (auto i = run; i != end; ++i) {
            const sys_days::rep day = sys_days(dateAt(i->position)).time_since_epoch().count();
            if (const std::size_t occurrence = ++seen[{nameAt(i->position), day}]; occurrence > 1)
                found.push_back({i->position, occurrence});
        }
        run = end;
    }
}

// One piece's people with a birthday as keys, sorted by part: the keys of part p stand at
// [starts[p], starts[p + 1]), in order of position.
struct PartedPiece {
    std::unique_ptr<Key[]> keys;
    std::array<std::size_t, Parts + 1> starts{};
};

void PartPiece(std::size_t begin, std::size_t end,
               const std::function<std::string_view(std::size_t)>& nameAt,
               const std::function<year_month_day(std::size_t)>& dateAt, PartedPiece& parted) {
    // Two arrays of the piece's length, each taken in one piece of memory: a vector for each
    // part, grown as keys came, took more time in the allocator (and the kernel's lock on the
    // memory map that its growing takes) than all the hashing.
    const auto hashes = std::make_unique_for_overwrite<std::uint64_t[]>(end - begin);
    std::array<std::size_t, Parts + 1>& starts = parted.starts;
    for (std::size_t position = begin; position < end; ++position) {
        const year_month_day date = dateAt(position);
        const std::uint64_t hash = date.ok() ? PersonHash(nameAt(position), date) : 0;
        hashes[position - begin] = hash;
        if (hash != 0)
            ++starts[PartOf(hash) + 1];
    }
    for (std::size_t part = 0; part < Parts; ++part)
        starts[part + 1] += starts[part];
    parted.keys = std::make_unique_for_overwrite<Key[]>(starts[Parts]);
    std::array<std::size_t, Parts> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (std::size_t position = begin; position < end; ++position)
        if (const std::uint64_t hash = hashes[position - begin]; hash != 0)
            parted.keys[next[PartOf(hash)]++] = {hash, position};
}

} // namespace

std::vector<RepeatedPerson>
FindRepeatedPeople(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt,
                   const std::function<year_month_day(std::size_t)>& dateAt) {
    const std::size_t pieces = ThreadsFor(count, MinPiece);
    std::vector<PartedPiece> parted(pieces);
    ForEachPiece(count, MinPiece, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        PartPiece(begin, end, nameAt, dateAt, parted[piece]);
    });
    std::vector<std::vector<RepeatedPerson>> found(pieces);
    RunAtOnce(pieces, [&](std::size_t thread) {
        std::vector<Key> keys;
        std::vector<Key> table;
        std::vector<Key> candidates;
        for (std::size_t part = thread; part < Parts; part += pieces) {
            // The part's keys of every piece, the pieces in order: in order of position.
            keys.clear();
            for (const PartedPiece& piece : parted)
                keys.insert(keys.end(), piece.keys.get() + piece.starts[part],
                            piece.keys.get() + piece.starts[part + 1]);
            FindInPart(keys, nameAt, dateAt, table, candidates, found[thread]);
        }
    });
    std::vector<RepeatedPerson> repeats;
    for (const std::vector<RepeatedPerson>& part : found)
        repeats.insert(repeats.end(), part.begin(), part.end());
    std::sort(repeats.begin(), repeats.end(), [](const RepeatedPerson& a, const RepeatedPerson& b) {
        return a.position < b.position;
    });
    return repeats;
}

} // namespace keldora
