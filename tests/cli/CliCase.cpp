/*
 * Puts a row's files in a new folder, runs its command there once, and compares the result and the
 * files left behind with what the row expects.
 */
#include "CliCase.h"

#include <gtest/gtest.h>

namespace keldora::test {

void CheckCliCase(const CliCase& c) {
    CliFolder folder;
    folder.Put("name.txt", c.before.names);
    folder.Put("date.txt", c.before.dates);
    for (const auto& [file, bytes] : c.inputs)
        folder.Put(file, bytes);

    const CliResult result = RunCli(folder.Path(), c.arguments);

    // None of these checks is fatal, so one run reports every mismatch.
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    const Files expected = c.after.value_or(c.before);
    EXPECT_EQ(folder.Get("name.txt"), expected.names) << "name.txt";
    EXPECT_EQ(folder.Get("date.txt"), expected.dates) << "date.txt";
    for (const auto& [file, bytes] : c.outputs)
        EXPECT_EQ(folder.Get(file), bytes) << file;
}

} // namespace keldora::test
