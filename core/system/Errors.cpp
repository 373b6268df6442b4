/*
 * Puts together the message a failure carries while the exception is being constructed, so what()
 * later only hands back finished text. Short messages are fixed or joined from a head and a file
 * name. The longer ones pass through _() or TranslatePlural first and have their %s places filled
 * afterwards, so the text looked up stays the same whatever the name or number. The constructors
 * add no closing full stop; WithFullStop does that when a message is shown.
 */
#include "Errors.h"
#include "Translate.h"

#include <cstdio>
#include <iterator>

namespace keldora {

namespace {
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
    // Works from the right, so a comma put in never shifts the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    if (size < 1024 * 1024)
        return Fill(TranslatePlural("%s byte", "%s bytes", size), {digits});
    const char* units[] = {"MiB", "GiB", "TiB", "PiB", "EiB"};
    double scaled = static_cast<double>(size) / (1024.0 * 1024.0);
    std::size_t unit = 0;
    // 32,212,254,720 bytes are 30720 MiB, and one more division gives 30.0 GiB. The unit is chosen
    // before rounding, so a size just under 1 GiB shows as 1024.0 MiB.
    while (scaled >= 1024.0 && unit + 1 < std::size(units)) {
        scaled /= 1024.0;
        ++unit;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f %s", scaled, units[unit]);
    return std::string(shown) + " (" +
           Fill(TranslatePlural("%s byte", "%s bytes", size), {digits}) + ")";
}
} // namespace

EFileTooBigError::EFileTooBigError(std::string_view fileName, std::size_t size)
    : EOutOfResources(Fill(_("%s is too big to hold in memory: %s"), {fileName, SizeText(size)})) {}

EConvertError EConvertError::InvalidDate(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' is not a valid date";
    return EConvertError(message);
}

ELockError ELockError::Busy(long waitedSeconds, bool reading) {
    return ELockError(Fill(reading ? _("Another program kept name.txt and date.txt locked for %s "
                                       "seconds; nothing was read")
                                   : _("Another program kept name.txt and date.txt locked for %s "
                                       "seconds; nothing was saved"),
                           {std::to_string(waitedSeconds)}));
}

ELockError ELockError::CannotLock() {
    return ELockError(_("Cannot lock the folder of name.txt and date.txt; nothing was saved"));
}

EPartialFileError::EPartialFileError(std::string_view fileName, std::size_t nulOffset)
    : EKeldoraError(Fill(_("Cannot save over %s: a NUL byte at offset %s kept the rest of it from "
                           "loading"),
                         {fileName, std::to_string(nulOffset)})) {}

ECommitConflictError::ECommitConflictError(std::string_view fileName, std::string_view recordName)
    : EKeldoraError(Fill(_("A save of name.txt and date.txt was cut off, and %s has been changed "
                           "since; nothing was changed. Compare the files that %s names with the "
                           "lists, then remove it"),
                         {fileName, recordName})) {}

EDateTimeError::EDateTimeError() : EKeldoraError("Failed to set calendar date or time") {}

std::string WithFullStop(std::string message) {
    // Letters, digits and '?' lie above '.', so they get a stop; a closing ')', '!' or '.' does
    // not. Without the cast, the last byte of a UTF-8 letter would be negative where char is
    // signed, and would get none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace keldora
