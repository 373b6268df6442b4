// The files a command writes besides the lists (a chart, an export): never the lists themselves,
// whatever name, link or hard link leads there.
#pragma once

#include <optional>
#include <string>

namespace keldora::cli {

// The list file of the current folder (name.txt or date.txt) that a write to fileName would
// replace: the same file now (device and inode, through links and hard links), or the same name
// in the same folder once its links are followed as far as they lead, for a list file that does
// not exist yet. Nothing when the write reaches neither.
std::optional<std::string> ListFileReachedBy(const std::string& fileName);

// Throws "Refusing to VERB over the list file name.txt" when a write to fileName would reach a
// list file; verb says what the command does ("export", "write the chart").
void RefuseListFileTarget(const std::string& fileName, const std::string& verb);

// The list file that this open descriptor (standard output, standard error) writes to, if any: a
// shell's "> date.txt" has emptied the file already, but nothing more may be written there.
std::optional<std::string> ListFileOpenAs(int descriptor);

// Bytes written beside fileName and renamed over it, never over a list file (RefuseListFileTarget).
void WriteOutputFile(const std::string& fileName, const std::string& bytes,
                     const std::string& verb);

} // namespace keldora::cli
