// Checks of option values that CLI11's own do not make plainly: its NonNegativeNumber names a
// range up to the largest double (309 digits) in its message, and its conversion to an unsigned
// type reads "-1" as the largest value.
#pragma once

#include "Translate.h"

#include <CLI/CLI.hpp>

#include <string>

namespace keldora::cli {

// A count or a position: digits only, so 0 or more.
inline const CLI::Validator WholeNumber(
    [](std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                   ? std::string()
                   : std::string(_("N must be a whole number, 0 or more"));
    },
    "", "whole number");

} // namespace keldora::cli
