// Failure kinds of the core, each carrying the message the user sees.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace keldora {

// Base of every failure the tool reports to the user; what() is the message as shown.
class EKeldoraError : public std::runtime_error {
public:
    explicit EKeldoraError(const std::string& message) : std::runtime_error(message) {}
};

// A list file could not be opened for reading: "Cannot open file name.txt".
class EFOpenError : public EKeldoraError {
public:
    explicit EFOpenError(std::string_view fileName);
};

// A list file could not be created or replaced: "Cannot create file name.txt".
class EFCreateError : public EKeldoraError {
public:
    explicit EFCreateError(std::string_view fileName);
};

// Fewer bytes reached the disk than were written, or flushing them failed.
class EWriteError : public EKeldoraError {
public:
    EWriteError();
};

// A file opened for reading could not be read to its end.
class EReadError : public EKeldoraError {
public:
    EReadError();
};

// A list could not take another entry.
class EOutOfResources : public EKeldoraError {
public:
    EOutOfResources();

protected:
    explicit EOutOfResources(const std::string& message) : EKeldoraError(message) {}
};

// A list file larger than this machine can hold in memory: "name.txt is too big to hold in
// memory (SIZE)".
class EFileTooBigError : public EOutOfResources {
public:
    EFileTooBigError(std::string_view fileName, std::size_t size);
};

// A text is not a date, or a date value cannot be written as one.
class EConvertError : public EKeldoraError {
public:
    explicit EConvertError(const std::string& message) : EKeldoraError(message) {}
    // "'<text>' is not a valid date"; the text is inserted as it is, never used as a format.
    static EConvertError InvalidDate(std::string_view text);
};

// The lists' lock could not be had: another program held it past the wait, or the folder that
// the lock is taken on could not be opened. Nothing was written.
class ELockError : public EKeldoraError {
public:
    explicit ELockError(const std::string& message) : EKeldoraError(message) {}
    // reading: the lock was wanted to read the lists, not to save them.
    static ELockError Busy(long waitedSeconds, bool reading = false);
    static ELockError CannotLock();
};

// A list file held a NUL byte, so the bytes after it never loaded: saving over it would lose them.
class EPartialFileError : public EKeldoraError {
public:
    EPartialFileError(std::string_view fileName, std::size_t nulOffset);
};

// A save of several files was cut off, and one of them has since been changed by another program:
// neither finishing nor undoing the save would keep that change, so nothing is done.
class ECommitConflictError : public EKeldoraError {
public:
    ECommitConflictError(std::string_view fileName, std::string_view recordName);
};

// A date picker refused a date outside its range.
class EDateTimeError : public EKeldoraError {
public:
    EDateTimeError();
};

// The message as an error box or a command line shows it: a full stop is appended when the
// message is not empty and its last byte's code is above that of the full stop.
std::string WithFullStop(std::string message);

} // namespace keldora
