#include "RepeatedPeople.h"

#include "Parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

namespace keldora {

using namespace std::chrono;

namespace {

constexpr std::size_t MinPiece = std::size_t{1} << 14;

// Entries asked of the reader at a time: one call for each, through std::function, was a twentieth
// of a long calendar's time.
constexpr std::size_t Block = 256;

// Positions are spread over parts by their hash's top bits, each part small enough that its
// table stays in a core's first cache: a part of a million people holds about a thousand.
constexpr int PartBits = 10;
constexpr std::size_t Parts = std::size_t{1} << PartBits;

// A name's last bytes (fewer than eight, at least one) as one word, read without a call to
// memcpy for a length that is not known.
std::uint64_t TailWord(const char* at, std::size_t size) {
    if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, at, sizeof first);
        std::memcpy(&last, at + size - 4, sizeof last);
        return (std::uint64_t{first} << 32) | last;
    }
    return (std::uint64_t{static_cast<unsigned char>(at[0])} << 16) |
           (std::uint64_t{static_cast<unsigned char>(at[size / 2])} << 8) |
           static_cast<unsigned char>(at[size - 1]);
}

// The hash of a name and date. The name is taken eight bytes at a time, each word mixed in by a
// multiplication (the last one overlapping the one before): the library's string hash, a call for
// each name, was a quarter of finding the repeats.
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
    if (name.size() >= 8) {
        std::size_t at = 0;
        for (; at + 8 <= name.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + at, sizeof word);
            hash = mix(hash, word);
        }
        if (at < name.size()) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + name.size() - 8, sizeof word);
            hash = mix(hash, word);
        }
    } else if (!name.empty()) {
        hash = mix(hash, TailWord(name.data(), name.size()));
    }
    // splitmix64's finish, so that the top bits that choose a part depend on every byte.
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EB;
    return hash ^ (hash >> 31);
}

// A person with a birthday: the top half of their hash, whose top bits are their part, and their
// position. Eight bytes rather than sixteen: the keys are most of the fresh memory that finding
// the repeats takes, and on this kind of machine fresh memory is slow.
struct Key {
    std::uint32_t hash;
    std::uint32_t position;
};

std::size_t PartOf(std::uint32_t hash) {
    return hash >> (32 - PartBits);
}

// The repeats among one part's keys, appended to found. Equal hashes are found by a small open
// table; only the people whose hash comes again are compared by name and date, in order of
// position, as equal hashes of different people are possible.
void FindInPart(std::span<const Key> keys, const ReadListedPeople& read,
                std::vector<std::array<std::uint32_t, 2>>& table, std::vector<Key>& candidates,
                std::vector<RepeatedPerson>& found) {
    std::size_t slots = 16;
    while (slots < 2 * keys.size())
        slots *= 2;
    // A slot holds a hash and 1 + the index of its first key (0 when free), with the top bit set
    // once that key is a candidate.
    constexpr std::uint32_t Taken = std::uint32_t{1} << 31;
    table.assign(slots, {0, 0});
    candidates.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t hash = keys[i].hash;
        std::size_t slot = hash & (slots - 1);
        while (table[slot][1] != 0 && table[slot][0] != hash)
            slot = (slot + 1) & (slots - 1);
        std::array<std::uint32_t, 2>& entry = table[slot];
        if (entry[1] == 0) {
            entry = {hash, static_cast<std::uint32_t>(i + 1)};
            continue;
        }
        if ((entry[1] & Taken) == 0) {
            candidates.push_back(keys[entry[1] - 1]);
            entry[1] |= Taken;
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
        std::map<std::pair<std::string_view, sys_days::rep>, std::size_t> seen;
        for (auto i = run; i != end; ++i) {
            ListedPerson person;
            read(i->position, std::span(&person, 1));
            const sys_days::rep day = sys_days(person.date).time_since_epoch().count();
            if (const std::size_t occurrence = ++seen[{person.name, day}]; occurrence > 1)
                found.push_back({i->position, occurrence});
        }
        run = end;
    }
}

// One piece's people with a birthday as keys, put by part: part p's keys are the first filled[p]
// of its room at keys[p * room], then more[p] when they did not fit there, in no particular order.
// The room is what a part takes by chance of a uniform hash, and some over: counting the keys of
// each part first and moving each in place after took half of finding the repeats, in waiting
// for the memory each move read.
struct PartedPiece {
    std::unique_ptr<Key[]> keys;
    std::size_t room = 0;
    std::array<std::size_t, Parts> filled{};
    std::vector<std::vector<Key>> more; // Parts of them, once a part's room is full
};

void PartPiece(std::size_t begin, std::size_t end, const ReadListedPeople& read,
               PartedPiece& parted) {
    // Three standard deviations over the mean: a part rarely needs more.
    const double mean = static_cast<double>(end - begin) / Parts;
    parted.room = static_cast<std::size_t>(mean + 3 * std::sqrt(mean)) + 2;
    parted.keys = std::make_unique_for_overwrite<Key[]>(Parts * parted.room);
    Key* const keys = parted.keys.get();
    const std::size_t room = parted.room;
    std::array<std::size_t, Parts>& filled = parted.filled;
    std::array<ListedPerson, Block> people;
    for (std::size_t at = begin; at < end; at += Block) {
        const std::span block(people.data(), std::min(Block, end - at));
        read(at, block);
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (!block[i].date.ok())
                continue;
            const auto hash =
                static_cast<std::uint32_t>(PersonHash(block[i].name, block[i].date) >> 32);
            const Key key{hash, static_cast<std::uint32_t>(at + i)};
            const std::size_t part = PartOf(hash);
            if (filled[part] < room) {
                keys[part * room + filled[part]++] = key;
                continue;
            }
            if (parted.more.empty())
                parted.more.resize(Parts);
            parted.more[part].push_back(key);
        }
    }
}

} // namespace

std::vector<RepeatedPerson> FindRepeatedPeople(std::size_t count, const ReadListedPeople& read) {
    if (count >= std::size_t{1} << 31)
        throw std::length_error("too many people to find the repeats of");
    // Both steps on the same threads, each taking the next piece and then the next part as it is
    // free: a second start of the threads, and the wait for the slowest of them, took a third of
    // the time on a loaded machine. A part is taken once every piece has been put by part.
    const std::size_t pieces = ThreadsFor(count, MinPiece);
    const std::size_t size = (count + pieces - 1) / pieces;
    std::vector<PartedPiece> parted(pieces);
    std::vector<std::exception_ptr> failures(pieces);
    std::vector<std::vector<RepeatedPerson>> found(pieces);
    std::atomic<std::size_t> nextPiece = 0;
    std::atomic<std::size_t> piecesDone = 0;
    std::atomic<std::size_t> nextPart = 0;
    RunAtOnce(pieces, [&](std::size_t thread) {
        // A piece is counted done even when it failed, so that no thread waits for it forever.
        for (std::size_t piece; (piece = nextPiece.fetch_add(1)) < pieces;) {
            try {
                const std::size_t begin = std::min(count, piece * size);
                PartPiece(begin, std::min(count, begin + size), read, parted[piece]);
            } catch (...) {
                failures[piece] = std::current_exception();
            }
            if (piecesDone.fetch_add(1) + 1 == pieces)
                piecesDone.notify_all();
        }
        for (std::size_t done; (done = piecesDone.load()) < pieces;)
            piecesDone.wait(done);
        if (std::any_of(failures.begin(), failures.end(),
                        [](const std::exception_ptr& failure) { return failure != nullptr; }))
            return;
        std::vector<Key> keys;
        std::vector<std::array<std::uint32_t, 2>> table;
        std::vector<Key> candidates;
        for (std::size_t part; (part = nextPart.fetch_add(1)) < Parts;) {
            keys.clear();
            for (const PartedPiece& piece : parted) {
                const Key* const region = piece.keys.get() + part * piece.room;
                keys.insert(keys.end(), region, region + piece.filled[part]);
                if (!piece.more.empty())
                    keys.insert(keys.end(), piece.more[part].begin(), piece.more[part].end());
            }
            if (keys.size() > 1)
                FindInPart(keys, read, table, candidates, found[thread]);
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    std::vector<RepeatedPerson> repeats;
    for (const std::vector<RepeatedPerson>& part : found)
        repeats.insert(repeats.end(), part.begin(), part.end());
    std::sort(repeats.begin(), repeats.end(), [](const RepeatedPerson& a, const RepeatedPerson& b) {
        return a.position < b.position;
    });
    return repeats;
}

} // namespace keldora
