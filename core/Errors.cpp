#include "Errors.h"
#include "Translate.h"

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
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace keldora
