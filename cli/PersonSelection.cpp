/*
 * Puts PERSON [VALUE] and --position N on a command and holds the user to the right number of
 * words. The parser fills a shared Words; once the command is parsed, a callback notes which form
 * was used and refuses a wrong count. Choice and Value read the same Words unchecked, so they are
 * for use only after a successful parse.
 */
#include "PersonSelection.h"

#include "Translate.h"
#include "Validators.h"

namespace keldora::cli {

PersonSelection::PersonSelection(CLI::App& command, std::string valueName) {
    words_->valueName = std::move(valueName);
    const bool takesValue = !words_->valueName.empty();
    std::string shape = "PERSON";
    if (takesValue)
        shape += " " + words_->valueName;
    command
        .add_option("arguments", words_->words,
                    takesValue ? Fill(_("The listed name (the first equal to it without regard "
                                        "to case), then the %s"),
                                      {words_->valueName})
                               : std::string(_("The listed name (the first equal to it without "
                                               "regard to case)")))
        ->type_name(shape)
        ->expected(0, takesValue ? 2 : 1);
    CLI::Option* position =
        command
            .add_option(
                "--position", words_->position,
                _("The person at this position (from 0, as list shows it) instead of PERSON"))
            ->type_name("N")
            ->check(WholeNumber);
    // The callback's share of Words keeps alive the variables the options write to, even if this
    // object goes first.
    command.parse_complete_callback([words = words_, position, takesValue] {
        words->byPosition = position->count() > 0;
        // rename --position 3 NEW-NAME wants 0 + 1 = 1 word, rename PERSON NEW-NAME 1 + 1 = 2.
        const std::size_t wanted = (words->byPosition ? 0u : 1u) + (takesValue ? 1u : 0u);
        if (words->words.size() == wanted)
            return;
        const std::string expected = words->byPosition ? "--position N" : "PERSON";
        throw CLI::ValidationError(
            "arguments", takesValue ? Fill(_("%s and %s expected"), {expected, words->valueName})
                                    : Fill(_("%s expected"), {expected}));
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
    // The last word in both forms. Only a command that gave a valueName may call this: without one
    // it would be PERSON, or no word at all after --position.
    return words_->words.back();
}

void CheckOneLine(const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos)
        throw CLI::ValidationError("NEW-NAME", _("a name cannot hold a line break"));
}

} // namespace keldora::cli
