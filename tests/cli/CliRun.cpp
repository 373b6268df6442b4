/*
 * Turns a test's options into one run of the built program and hands back its exit status and what
 * it wrote.
 */
#include "CliRun.h"

namespace keldora::test {

CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const CliRunOptions& options) {
    ProgramOptions program;
    program.folder = folder;
    // LC_ALL outranks LANG and the other LC_ variables.
    program.environment = {"LC_ALL=" + options.locale, TestLocalePath()};
    program.stdoutPath = options.stdoutPath;
    program.maxFileBytes = options.maxFileBytes;
    ProgramRun run = RunProgram(KELDORA_CLI_PATH, arguments, program);
    return {run.end.exitStatus, std::move(run.out), std::move(run.err)};
}

} // namespace keldora::test
