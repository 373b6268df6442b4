/*
 * Composes the message texts of the program's exceptions. Constructors and the named makers build
 * the whole text at the throw, copying file names, sizes and offsets into it, so that a handler
 * needs nothing but the message. Sizes go through one formatter, and a separate helper ends a
 * finished message as a sentence.
 */
#include "Errors.h"

#include <cstdio>
#include <iterator>

namespace keldora {

namespace {
// Copies both parts, so the views need to live only as long as the call.
std::string Joined(std::string_view head, std::string_view tail) {
    std::string message(head);
    message += tail;
    return message;
}
} // namespace

EFOpenError::EFOpenError(std::string_view fileName)
    : EKeldoraError(Joined("Cannot open file ", fileName)) {}

EFCreateError::EFCreateError(std::string_view fileName)
    : EKeldoraError(Joined("Cannot create file ", fileName)) {}

EWriteError::EWriteError() : EKeldoraError("Stream write error") {}

EReadError::EReadError() : EKeldoraError("Stream read error") {}

EOutOfResources::EOutOfResources() : EKeldoraError("Unable to insert a line") {}

namespace {
// "1,234 bytes", or "30.0 GiB (32,212,254,720 bytes)" where the bytes alone would not tell.
std::string SizeText(std::size_t size) {
    std::string digits = std::to_string(size);
    // Commas go in from the right, and at counts the digits still left of the last one: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at 3 keeps a comma from the front.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    if (size < 1024 * 1024)
        return digits + " bytes";
    const char* units[] = {"MiB", "GiB", "TiB", "PiB", "EiB"};
    double scaled = static_cast<double>(size) / (1024.0 * 1024.0);
    std::size_t unit = 0;
    // The second test keeps unit inside the array. 32,212,254,720 bytes are 30720 MiB, and one
    // division makes them 30.0 GiB.
    while (scaled >= 1024.0 && unit + 1 < std::size(units)) {
        scaled /= 1024.0;
        ++unit;
    }
    char shown[32];
    // The decimal sign follows the C locale's numeric setting, unlike the commas above, which are
    // fixed.
    std::snprintf(shown, sizeof shown, "%.1f %s", scaled, units[unit]);
    return std::string(shown) + " (" + digits + " bytes)";
}
} // namespace

// Being an EOutOfResources, it is also caught by handlers of that type, but it carries its own
// message instead of the one about inserting a line.
EFileTooBigError::EFileTooBigError(std::string_view fileName, std::size_t size)
    : EOutOfResources(Joined(fileName, " is too big to hold in memory: " + SizeText(size))) {}

// The text goes in byte for byte, control characters included; CheckPeopleLists escapes a caught
// message before showing it.
EConvertError EConvertError::InvalidDate(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' is not a valid date";
    return EConvertError(message);
}

ELockError ELockError::Busy(long waitedSeconds, bool reading) {
    return ELockError("Another program kept name.txt and date.txt locked for " +
                      std::to_string(waitedSeconds) + " seconds; nothing was " +
                      (reading ? "read" : "saved"));
}

ELockError ELockError::CannotLock() {
    return ELockError("Cannot lock the folder of name.txt and date.txt; nothing was saved");
}

EPartialFileError::EPartialFileError(std::string_view fileName, std::size_t nulOffset)
    : EKeldoraError(Joined(Joined("Cannot save over ", fileName),
                           ": a NUL byte at offset " + std::to_string(nulOffset) +
                               " kept the rest of it from loading")) {}

ECommitConflictError::ECommitConflictError(std::string_view fileName, std::string_view recordName)
    : EKeldoraError(
          Joined(Joined(Joined("A save of name.txt and date.txt was cut off, and ", fileName),
                        " has been changed since; nothing was changed. Compare the files "
                        "that "),
                 Joined(recordName, " names with the lists, then remove it"))) {}

EDateTimeError::EDateTimeError() : EKeldoraError("Failed to set calendar date or time") {}

std::string WithFullStop(std::string message) {
    // Letters, digits and the bytes of non-ASCII characters lie above '.', and get a full stop;
    // '.', '!' and ')' do not. Without the cast, a byte from 0x80 up would be negative where char
    // is signed, and a message ending in such a character would get none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace keldora
