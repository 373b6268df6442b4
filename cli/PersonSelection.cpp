#include "PersonSelection.h"

namespace keldora::cli {

PersonSelection::PersonSelection(CLI::App& command, std::string valueName) {
    words_->valueName = std::move(valueName);
    const bool takesValue = !words_->valueName.empty();
    std::string shape = "PERSON";
    if (takesValue)
        shape += " " + words_->valueName;
    command
        .add_option("arguments", words_->words,
                    takesValue ? "The listed name (the first equal to it without regard to "
                                 "case), then the " + words_->valueName
                               : std::string("The listed name (the first equal to it without "
                                             "regard to case)"))
        ->type_name(shape)
        ->expected(0, takesValue ? 2 : 1);
    CLI::Option* position =
        command
            .add_option("--position", words_->position,
                        "The person at this position (from 0, as list shows it) instead of PERSON")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber);
    command.parse_complete_callback([words = words_, position, takesValue] {
        words->byPosition = position->count() > 0;
        const std::size_t wanted = (words->byPosition ? 0 : 1) + (takesValue ? 1 : 0);
        if (words->words.size() == wanted)
            return;
        std::string expected = words->byPosition ? "--position N" : "PERSON";
        if (takesValue)
            expected += " and " + words->valueName;
        throw CLI::ValidationError("arguments", expected + " expected");
    });
}

PersonChoice PersonSelection::Choice() const {
    PersonChoice choice;
    if (words_->byPosition)
        choice.position = words_->position;
    else
        choice.name = words_->words.front();
    return choice;
}

const std::string& PersonSelection::Value() const {
    return words_->words.back();
}

void CheckOneLine(const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos)
        throw CLI::ValidationError("NEW-NAME", "a name cannot hold a line break");
}

} // namespace keldora::cli
