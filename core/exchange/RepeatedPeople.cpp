#include "RepeatedPeople.h"

#include "ListBuffer.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <stdexcept>
#include <utility>

namespace keldora {

using namespace std::chrono;

namespace {

constexpr std::size_t MinPiece = std::size_t{1} << 14;

// People that a thread takes at a time to put by part, as it is free.
constexpr std::size_t Stretch = std::size_t{1} << 14;

// Entries asked of the reader at a time: one call for each, through std::function, was a twentieth
// of a long calendar's time.
constexpr std::size_t Block = 256;

// Positions are spread over parts by their hash's top bits, each part small enough that its
// bitmaps stay in a core's first cache: a part holds about a thousand people, and a list of two
// million or fewer has 1,024 parts. With 1,024 parts at ten million people a part's bitmaps took
// 256 KB, and finding the runs took 149 ms on one core instead of 130 ms with 8,192 parts.
int PartBitsFor(std::size_t count) {
    constexpr int Fewest = 10;
    constexpr int Most = 16;
    return std::clamp(static_cast<int>(std::bit_width(count >> 10)) - 1, Fewest, Most);
}

// The entries of equal hashes compared without a map: a run longer than this is a person listed
// many times (or many people whose hashes are equal, which a map keeps from a quadratic count).
constexpr std::size_t SmallRun = 16;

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
// the repeats takes, and fresh memory is slow to touch on a virtual machine whose host takes freed
// pages back.
struct Key {
    std::uint32_t hash;
    std::uint32_t position;
};

std::size_t PartOf(std::uint32_t hash, int partBits) {
    return hash >> (32 - partBits);
}

// The keys of one part whose whole hash comes again in it, appended to runs: each hash's keys
// together, in order of position. The keys whose hash's low bits come again are told first by two
// bitmaps, with no branch for each key: an open table's probes, their branches mispredicted, were
// a third of this step's samples.
void FindEqualHashes(std::span<const Key> keys, std::vector<std::uint64_t>& bits,
                     std::vector<Key>& candidates, std::vector<Key>& runs) {
    // At least 64 bits for each key: few keys share their low bits by chance.
    std::size_t words = 1;
    while (words < keys.size())
        words *= 2;
    bits.assign(2 * words, 0);
    std::uint64_t* const once = bits.data();
    std::uint64_t* const again = once + words;
    const std::size_t mask = 64 * words - 1;
    for (const Key& key : keys) {
        const std::size_t bit = key.hash & mask;
        const std::uint64_t one = std::uint64_t{1} << (bit & 63);
        again[bit >> 6] |= once[bit >> 6] & one;
        once[bit >> 6] |= one;
    }
    candidates.clear();
    for (const Key& key : keys) {
        const std::size_t bit = key.hash & mask;
        if (((again[bit >> 6] >> (bit & 63)) & 1) != 0)
            candidates.push_back(key);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Key& a, const Key& b) {
        return std::pair(a.hash, a.position) < std::pair(b.hash, b.position);
    });
    for (auto run = candidates.begin(); run != candidates.end();) {
        auto end = run + 1;
        while (end != candidates.end() && end->hash == run->hash)
            ++end;
        if (end - run > 1)
            runs.insert(runs.end(), run, end);
        run = end;
    }
}

// The repeats of one run of equal hashes, people[i] at positions[i], appended to found: the
// people are compared by name and date, as equal hashes of different people are possible.
void CountRun(std::span<const std::size_t> positions, std::span<const ListedPerson> people,
              std::vector<RepeatedPerson>& found) {
    const auto repeat = [&](std::size_t i, std::size_t occurrence) {
        found.push_back(
            {static_cast<std::uint32_t>(positions[i]), static_cast<std::uint32_t>(occurrence)});
    };
    if (people.size() <= SmallRun) {
        // Nearly always one person listed again: counted with no allocation, which a map's
        // nodes took.
        std::array<std::pair<const ListedPerson*, std::size_t>, SmallRun> seen;
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < people.size(); ++i) {
            std::size_t same = 0;
            while (same < distinct && (seen[same].first->name != people[i].name ||
                                       seen[same].first->date != people[i].date))
                ++same;
            if (same == distinct)
                seen[distinct++] = {&people[i], 0};
            if (const std::size_t occurrence = ++seen[same].second; occurrence > 1)
                repeat(i, occurrence);
        }
        return;
    }
    std::map<std::pair<std::string_view, sys_days::rep>, std::size_t> seen;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const sys_days::rep day = sys_days(people[i].date).time_since_epoch().count();
        if (const std::size_t occurrence = ++seen[{people[i].name, day}]; occurrence > 1)
            repeat(i, occurrence);
    }
}

// The repeats among runs (as FindEqualHashes leaves them; the hashes of different parts differ),
// appended to found. The people are read a block of whole runs at a time, so that the reader can
// fetch each ahead and the names are still in the cache when they are compared: read all at once,
// a million of them at ten million made-up people, the names were fetched again to be compared,
// and the positions and people took 32 MB of fresh memory.
void CountRepeats(std::span<const Key> runs, const ReadListedPeople& read,
                  std::vector<RepeatedPerson>& found) {
    std::array<std::size_t, Block> blockPositions;
    std::array<ListedPerson, Block> blockPeople;
    std::vector<std::size_t> longPositions;
    std::vector<ListedPerson> longPeople;
    for (std::size_t first = 0; first < runs.size();) {
        // Whole runs from first while they fit in a block; a longer run alone.
        std::size_t end = first;
        while (end < runs.size()) {
            std::size_t runEnd = end + 1;
            while (runEnd < runs.size() && runs[runEnd].hash == runs[end].hash)
                ++runEnd;
            if (runEnd - first > Block && end > first)
                break;
            end = runEnd;
            if (end - first >= Block)
                break;
        }
        std::span<std::size_t> positions(blockPositions.data(), std::min(end - first, Block));
        std::span<ListedPerson> people(blockPeople.data(), positions.size());
        if (end - first > Block) {
            longPositions.resize(end - first);
            longPeople.resize(end - first);
            positions = longPositions;
            people = longPeople;
        }
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = runs[first + i].position;
        read(positions, people);
        for (std::size_t run = 0; run < positions.size();) {
            std::size_t runEnd = run + 1;
            while (runEnd < positions.size() && runs[first + runEnd].hash == runs[first + run].hash)
                ++runEnd;
            CountRun(std::span(positions).subspan(run, runEnd - run),
                     std::span<const ListedPerson>(people).subspan(run, runEnd - run), found);
            run = runEnd;
        }
        first = end;
    }
}

// One thread's people with a birthday as keys, put by part: part p's keys are the first filled[p]
// of its room at keys[p * room], then more[p] when they did not fit there, in no particular order.
// The room is what a part takes by chance of a uniform hash from the thread's share of the people,
// and some over: counting each part's keys first needed their hashes kept apart, in fresh memory
// of their own, and moving each key into its part in place after waited for the memory each move
// read (half of this step).
struct PartedKeys {
    // Each thread's own, in huge pages: ten million people's keys in 4 KiB pages were twenty
    // thousand page faults, and as many pages to give back at the end.
    ListBuffer<Key> keys;
    std::size_t room = 0;
    std::vector<std::uint32_t> filled;  // a count for each part
    std::vector<std::vector<Key>> more; // one for each part, once a part's room is full
};

void MakeRoom(std::size_t share, std::size_t parts, PartedKeys& parted) {
    // A standard deviation over the mean: one part in six needs more, and its few more keys cost
    // less than fresh memory for all of them.
    const double mean = static_cast<double>(share) / static_cast<double>(parts);
    parted.room = static_cast<std::size_t>(mean + std::sqrt(mean)) + 2;
    parted.keys.resize(parts * parted.room);
    parted.filled.assign(parts, 0);
}

// The people at [begin, end) put by part into parted.
void PartPeople(std::size_t begin, std::size_t end, int partBits, const ReadListedPeople& read,
                PartedKeys& parted) {
    const std::size_t parts = std::size_t{1} << partBits;
    Key* const keys = parted.keys.data();
    const std::size_t room = parted.room;
    std::uint32_t* const filled = parted.filled.data();
    std::array<std::size_t, Block> positions;
    std::array<ListedPerson, Block> people;
    for (std::size_t at = begin; at < end; at += Block) {
        const std::size_t size = std::min(Block, end - at);
        for (std::size_t i = 0; i < size; ++i)
            positions[i] = at + i;
        const std::span block(people.data(), size);
        read(std::span(positions.data(), size), block);
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (!block[i].date.ok())
                continue;
            const auto hash =
                static_cast<std::uint32_t>(PersonHash(block[i].name, block[i].date) >> 32);
            const Key key{hash, static_cast<std::uint32_t>(at + i)};
            const std::size_t part = PartOf(hash, partBits);
            if (filled[part] < room) {
                keys[part * room + filled[part]++] = key;
                continue;
            }
            if (parted.more.empty())
                parted.more.resize(parts);
            parted.more[part].push_back(key);
        }
    }
}

} // namespace

RepeatedPeople FindRepeatedPeople(std::size_t count, const ReadListedPeople& read,
                                  const ReadListedPeople& readAgain) {
    if (count >= std::size_t{1} << 31)
        throw std::length_error("too many people to find the repeats of");
    // Both steps in one hand-out to the threads, each taking the next stretch of people and then
    // the next part as it is free: with a hand-out for each step, the threads' start and the wait
    // for the slowest of them came twice. A part is taken once every stretch has been put by part.
    // The stretches are many, each thread's keys in a room of its own: with a piece of the list
    // a thread, the slowest thread (one the machine held back) ended 3 to 9 ms after the mean of
    // 60 ms at ten million people.
    const std::size_t pieces = ThreadsFor(count, MinPiece);
    const std::size_t stretches = (count + Stretch - 1) / Stretch;
    const int partBits = PartBitsFor(count);
    const std::size_t parts = std::size_t{1} << partBits;
    std::vector<PartedKeys> parted(pieces);
    std::vector<std::exception_ptr> failures(pieces);
    std::vector<std::vector<RepeatedPerson>> found(pieces);
    // The repeats are put in order by ranges of positions, several a thread: the later positions
    // hold more of them (a repeat comes after its first), and with one range a thread the last
    // range took about ten times as long as the first.
    const std::size_t ranges = 8 * pieces;
    const auto rangeSize =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, (count + ranges - 1) / ranges));
    std::vector<std::vector<std::size_t>> rangeStarts(pieces);
    std::atomic<std::size_t> nextStretch = 0;
    std::atomic<std::size_t> stretchesDone = 0;
    std::atomic<bool> failed = false;
    std::atomic<std::size_t> nextPart = 0;
    RunAtOnce(pieces, [&](std::size_t thread) {
        // A stretch is counted done even when it failed or was skipped for another's failure, so
        // that no thread waits for it forever.
        for (std::size_t stretch; (stretch = nextStretch.fetch_add(1)) < stretches;) {
            if (!failed.load()) {
                try {
                    if (parted[thread].keys.empty())
                        MakeRoom((count + pieces - 1) / pieces, parts, parted[thread]);
                    const std::size_t begin = stretch * Stretch;
                    PartPeople(begin, std::min(count, begin + Stretch), partBits, read,
                               parted[thread]);
                } catch (...) {
                    if (!failures[thread])
                        failures[thread] = std::current_exception();
                    failed.store(true);
                }
            }
            if (stretchesDone.fetch_add(1) + 1 == stretches)
                stretchesDone.notify_all();
        }
        for (std::size_t done; (done = stretchesDone.load()) < stretches;)
            stretchesDone.wait(done);
        if (failed.load())
            return;
        std::vector<Key> keys;
        std::vector<std::uint64_t> bits;
        std::vector<Key> candidates;
        std::vector<Key> runs;
        for (std::size_t part; (part = nextPart.fetch_add(1)) < parts;) {
            keys.clear();
            for (const PartedKeys& piece : parted) {
                if (piece.keys.empty())
                    continue;
                const Key* const region = piece.keys.data() + part * piece.room;
                keys.insert(keys.end(), region, region + piece.filled[part]);
                if (!piece.more.empty())
                    keys.insert(keys.end(), piece.more[part].begin(), piece.more[part].end());
            }
            if (keys.size() > 1)
                FindEqualHashes(keys, bits, candidates, runs);
            // Counted as soon as they fill a block, so that a thread that the machine holds back
            // leaves its parts, and their counting, to the others.
            if (runs.size() >= Block) {
                CountRepeats(runs, readAgain, found[thread]);
                runs.clear();
            }
        }
        CountRepeats(runs, readAgain, found[thread]);
        // Put by range of positions, for the ranges to be put in order below.
        std::vector<RepeatedPerson>& mine = found[thread];
        std::vector<std::size_t>& starts = rangeStarts[thread];
        starts.assign(ranges + 1, 0);
        for (const RepeatedPerson& repeated : mine)
            ++starts[repeated.position / rangeSize + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        std::vector<std::size_t> at(starts.begin(), starts.end() - 1);
        std::vector<RepeatedPerson> byRange(mine.size());
        for (const RepeatedPerson& repeated : mine)
            byRange[at[repeated.position / rangeSize]++] = repeated;
        mine = std::move(byRange);
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    // Each range's repeats gathered from every thread's and sorted by one thread, in fresh memory
    // that it touches first: sorted whole on one core, and merged, the repeats of ten million
    // made-up people (half a million) took longer than finding them.
    std::vector<std::size_t> rangeStart(ranges + 1);
    for (std::size_t range = 0; range < ranges; ++range) {
        rangeStart[range + 1] = rangeStart[range];
        for (std::size_t thread = 0; thread < pieces; ++thread)
            rangeStart[range + 1] += rangeStarts[thread][range + 1] - rangeStarts[thread][range];
    }
    RepeatedPeople repeats;
    repeats.size = rangeStart[ranges];
    repeats.people = std::make_unique_for_overwrite<RepeatedPerson[]>(repeats.size);
    std::atomic<std::size_t> nextRange = 0;
    RunAtOnce(pieces, [&](std::size_t) {
        for (std::size_t range; (range = nextRange.fetch_add(1)) < ranges;) {
            RepeatedPerson* const first = repeats.people.get() + rangeStart[range];
            RepeatedPerson* to = first;
            for (std::size_t thread = 0; thread < pieces; ++thread)
                to = std::copy(found[thread].begin() +
                                   static_cast<std::ptrdiff_t>(rangeStarts[thread][range]),
                               found[thread].begin() +
                                   static_cast<std::ptrdiff_t>(rangeStarts[thread][range + 1]),
                               to);
            std::sort(first, to, [](const RepeatedPerson& a, const RepeatedPerson& b) {
                return a.position < b.position;
            });
        }
    });
    return repeats;
}

} // namespace keldora
