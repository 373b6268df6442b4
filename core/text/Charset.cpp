#include "Charset.h"
#include "Translate.h"
#include "Utf8.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace keldora {

namespace {

iconv_t Handle(void* state) {
    return static_cast<iconv_t>(state);
}

// What iconv_open returns when it cannot convert.
bool Failed(iconv_t handle) {
    return handle == reinterpret_cast<iconv_t>(-1);
}

// U+FFFD written in the set, or a question mark where the set has no such character.
std::string ReplacementIn(const std::string& charset) {
    const iconv_t handle = ::iconv_open(charset.c_str(), "UTF-8");
    if (Failed(handle))
        return "?";
    char replacement[] = "\xef\xbf\xbd";
    char* in = replacement;
    std::size_t inLeft = 3;
    char out[16];
    char* put = out;
    std::size_t putLeft = sizeof out;
    const bool converted = ::iconv(handle, &in, &inLeft, &put, &putLeft) == 0 &&
                           ::iconv(handle, nullptr, nullptr, &put, &putLeft) == 0;
    ::iconv_close(handle);
    return converted ? std::string(out, static_cast<std::size_t>(put - out)) : "?";
}

// Each byte 0x00 to 0x7F converted alone from one set to the other gives that byte and nothing
// else.
bool KeepsEveryAsciiByte(const std::string& to, const std::string& from) {
    const iconv_t handle = ::iconv_open(to.c_str(), from.c_str());
    if (Failed(handle))
        return false;
    bool keeps = true;
    for (int byte = 0; byte < 0x80 && keeps; ++byte) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char* read = in;
        std::size_t fromLeft = 1;
        char out[16];
        char* put = out;
        std::size_t putLeft = sizeof out;
        keeps = ::iconv(handle, &read, &fromLeft, &put, &putLeft) == 0 &&
                ::iconv(handle, nullptr, nullptr, &put, &putLeft) == 0 && put == out + 1 &&
                out[0] == in[0];
    }
    ::iconv_close(handle);
    return keeps;
}

bool IsUtf8OrAscii(const std::string& charset) {
    return charset == "UTF-8" || charset == "ANSI_X3.4-1968";
}

} // namespace

bool IsAsciiCompatible(const std::string& charset) {
    static std::mutex guard;
    static std::map<std::string, bool> known;
    const std::lock_guard lock(guard);
    if (const auto it = known.find(charset); it != known.end())
        return it->second;
    const bool compatible =
        KeepsEveryAsciiByte("UTF-8", charset) && KeepsEveryAsciiByte(charset, "UTF-8");
    known.emplace(charset, compatible);
    return compatible;
}

std::string LocaleCharset() {
    return ::nl_langinfo(CODESET);
}

CharsetConverter::CharsetConverter(const std::string& from, const std::string& to)
    : from_(from), to_(to), state_(::iconv_open(to.c_str(), from.c_str())) {
    if (Failed(Handle(state_))) {
        // Name the set that iconv does not know, or both when each is known alone.
        const iconv_t probe = ::iconv_open(from.c_str(), from.c_str());
        const std::string unknown = Failed(probe) ? from : to;
        if (!Failed(probe))
            ::iconv_close(probe);
        throw ECharsetError(Fill(_("Unknown character set %s"), {unknown}), 0);
    }
    for (const std::string* charset : {&from, &to})
        if (!IsAsciiCompatible(*charset)) {
            ::iconv_close(Handle(state_));
            throw ECharsetError(Fill(_("The character set %s is not ASCII-compatible: line ends, "
                                       "digits and ASCII letters would not stay as they are"),
                                     {*charset}),
                                0);
        }
    replacement_ = ReplacementIn(to);
}

CharsetConverter::~CharsetConverter() {
    ::iconv_close(Handle(state_));
}

std::string CharsetConverter::Convert(std::string_view bytes, Unconvertible rule, bool* replaced) {
    const iconv_t handle = Handle(state_);
    ::iconv(handle, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
    std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(bytes.data()); // iconv's signature; it does not write there
    std::size_t inLeft = bytes.size();
    // One call of iconv into the free part of out; false when it stopped on an error.
    const auto step = [&](char** from, std::size_t* fromLeft) {
        char* put = out.data() + used;
        std::size_t putLeft = out.size() - used;
        const std::size_t done = ::iconv(handle, from, fromLeft, &put, &putLeft);
        used = static_cast<std::size_t>(put - out.data());
        return done != static_cast<std::size_t>(-1);
    };
    while (inLeft > 0) {
        if (step(&in, &inLeft))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: a byte that does not decode or a character the target cannot hold; EINVAL:
        // the text ends inside a character.
        const std::size_t offset = bytes.size() - inLeft;
        if (rule == Unconvertible::Fail)
            throw ECharsetError(Fill(_("The text cannot be converted from %s to %s at byte %s"),
                                     {from_, to_, std::to_string(offset + 1)}),
                                offset);
        if (replaced != nullptr)
            *replaced = true;
        out.replace(used, std::min(replacement_.size(), out.size() - used), replacement_);
        used += replacement_.size();
        out.resize(std::max(out.size(), used + inLeft * 2 + 16));
        ++in;
        --inLeft;
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    // The shift sequence that returns a stateful target set to its initial state.
    while (!step(nullptr, nullptr) && errno == E2BIG)
        out.resize(out.size() * 2);
    out.resize(used);
    return out;
}

std::string_view LocaleTextAsUtf8(std::string_view text, std::string& scratch, bool& replaced) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    // The usual locales are told by their charset's name as the C library keeps it, with no string
    // or converter to look at: a long list's JSON asks this for nearly every name, and that took
    // a fifth of rank --json's time.
    if (const char* codeset = ::nl_langinfo(CODESET);
        std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
        replaced = replaced || !IsValidUtf8(text);
        return text;
    }
    // One conversion per thread for the set it was made for; made again when the locale moves.
    struct Decoder {
        std::string charset;
        std::unique_ptr<CharsetConverter> converter;
    };
    thread_local Decoder decoder;
    const std::string charset = LocaleCharset();
    if (IsUtf8OrAscii(charset) || !IsAsciiCompatible(charset)) {
        // The bytes as they stand; the JSON writer puts U+FFFD for what is not UTF-8.
        replaced = replaced || !IsValidUtf8(text);
        return text;
    }
    if (decoder.charset != charset || !decoder.converter) {
        decoder.converter = std::make_unique<CharsetConverter>(charset, "UTF-8");
        decoder.charset = charset;
    }
    scratch = decoder.converter->Convert(text, Unconvertible::Replace, &replaced);
    return scratch;
}

std::string ConvertCharset(std::string_view bytes, const std::string& from, const std::string& to,
                           Unconvertible rule) {
    CharsetConverter converter(from, to);
    return converter.Convert(bytes, rule);
}

} // namespace keldora
