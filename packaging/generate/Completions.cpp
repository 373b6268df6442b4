/*
 * Turns a CommandLine into the text of three shell scripts, returned as strings for the caller to
 * write. The bash and fish scripts share one design: generated lookup functions map a command and
 * option, or a command and argument index, to a kind word, and a fixed scanner walks the words
 * before the cursor to decide which lookup to ask. KindWord and ForEachValuedOption feed both, so
 * a changed kind word must also be changed in the shell text that matches it. The zsh script uses
 * neither: its _arguments specifications carry their actions themselves. The program name and
 * fish's option names go in unquoted, so they must be plain words.
 */
#include "Completions.h"

#include <string_view>

namespace keldora::docs {

namespace {

// The leading # makes this a comment in all three shells, and the final newline lets script text
// follow directly. It is a string_view, so each use converts it to std::string before joining it
// with +.
constexpr std::string_view GeneratedNote =
    "# Generated from keldora-cli's own command line when it is built; edit the program, not "
    "this file.\n";

// A word in single quotes for a POSIX shell or zsh.
std::string Quoted(const std::string& text) {
    // Nothing can be escaped inside POSIX single quotes, so a quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. All other characters, $ and
    // backslash included, stay literal.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A word in single quotes for fish, which escapes within them.
std::string FishQuoted(const std::string& text) {
    // Here a quote stays inside the string behind a backslash: it's becomes 'it\'s'. A backslash
    // must be doubled too, or it could join with the character after it. This is why Quoted cannot
    // serve for fish.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// The result is printed by the generated lookups and parsed again by the shell code. Choices a and
// b give "choice a b", which the shells split at spaces, so a choice must not contain one. "none"
// matches no branch in either shell, so nothing is offered for such a value.
std::string KindWord(const Argument& argument) {
    switch (argument.kind) {
    case ValueKind::Choice: {
        std::string word = "choice";
        for (const std::string& choice : argument.choices)
            word += " " + choice;
        return word;
    }
    case ValueKind::Person:
        return "person";
    case ValueKind::File:
        return "file";
    case ValueKind::None:
        break;
    }
    return "none";
}

// The shells split the result at spaces again, so this suits only words without spaces. An empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Flattens the spellings of all the options into one list, so a short and a long name are offered
// as separate words.
std::vector<std::string> OptionNames(const std::vector<Argument>& options) {
    std::vector<std::string> names;
    for (const Argument& option : options)
        names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// The shell functions that both bash and fish use the same way: what a command's option takes,
// and what its n-th argument is, as words "person", "file", "choice A B", "none".
// Emitted as case arms of the form `COMMAND/OPTION) echo KIND ;;`.
template <class Arm> void ForEachValuedOption(const CommandLine& line, Arm arm) {
    // Program-wide options come first, with an empty command name. That matches the scanners,
    // whose command variable is still empty until they meet the command word.
    for (const Argument& option : line.options)
        if (option.TakesValue())
            for (const std::string& name : option.names)
                arm(std::string(), name, option);
    for (const Command& command : line.commands)
        for (const Argument& option : command.options)
            if (option.TakesValue())
                for (const std::string& name : option.names)
                    arm(command.name, name, option);
}

} // namespace

std::string BashCompletion(const CommandLine& line) {
    std::string s = "# bash completion for " + line.program + "\n" + std::string(GeneratedNote);
    // Raw text: what stands between the parentheses reaches the script unchanged, backslashes
    // included. _keldora_cli_offer is the one place that turns a kind word into candidates, so a
    // new kind needs a branch there as well as in KindWord.
    s += R"BASH(
# The names in name.txt of the current folder that begin with $1 without regard to case, as a
# PERSON matches, one reply each. The file is read as data: compgen -W would expand a name such as
# $(...) and run it.
_keldora_cli_names() {
  local prefix=${1,,} name quoted
  [[ -r name.txt ]] || return 0
  while IFS= read -r name || [[ -n $name ]]; do
    name=${name%$'\r'}
    if [[ -n $name && ${name,,} == "$prefix"* ]]; then
      printf -v quoted '%q' "$name"
      COMPREPLY+=("$quoted")
    fi
  done <name.txt
}

_keldora_cli_words() {
  local prefix=$1 word
  shift
  for word in "$@"; do
    [[ $word == "$prefix"* ]] && COMPREPLY+=("$word")
  done
}

_keldora_cli_offer() { # KIND PREFIX
  local prefix=$2
  # What is typed so far, without the quote or the backslashes that began it.
  prefix=${prefix#[\"\']}
  prefix=${prefix//\\/}
  case $1 in
    person) _keldora_cli_names "$prefix" ;;
    file) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$2") ;;
    choice\ *) local -a choices=(${1#choice }); _keldora_cli_words "$prefix" "${choices[@]}" ;;
  esac
}

)BASH";
    s += "_keldora_cli_option_kind() { # COMMAND OPTION\n  case \"$1/$2\" in\n";
    // The key is the command, a slash and the option, as in 'rank/--by'; a program-wide option's
    // key starts with the slash. Options without a value get no arm and fall to the final return
    // 1, which tells the scanner not to skip the word after them.
    ForEachValuedOption(line, [&](const std::string& command, const std::string& name,
                                  const Argument& option) {
        s += "    " + Quoted(command + "/" + name) + ") echo " + Quoted(KindWord(option)) + " ;;\n";
    });
    s += "    *) return 1 ;;\n  esac\n}\n\n";

    s += "_keldora_cli_argument_kind() { # COMMAND INDEX\n  case $1 in\n";
    for (const Command& command : line.commands) {
        s += "    " + Quoted(command.name) + ")\n      case $2 in\n";
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            const Argument& positional = command.positionals[i];
            // A repeating last argument takes the pattern * and so covers its own index and all
            // later ones: with two arguments, the second repeating, the arms are 0 and *. Only the
            // last may do so, since an earlier * would catch the indexes of those after it.
            const bool last = i + 1 == command.positionals.size();
            const std::string pattern = positional.repeats && last ? "*" : std::to_string(i);
            s += "        " + pattern + ") echo " + Quoted(KindWord(positional)) + " ;;\n";
        }
        s += "      esac ;;\n";
    }
    s += "  esac\n}\n\n";

    s += "_keldora_cli_options() { # COMMAND\n  case $1 in\n";
    // The empty pattern answers while no command has been typed, so program-wide options are
    // offered before the command and its own options after it.
    s += "    '') echo " + Quoted(Joined(OptionNames(line.options))) + " ;;\n";
    for (const Command& command : line.commands)
        s += "    " + Quoted(command.name) + ") echo " +
             Quoted(Joined(OptionNames(command.options))) + " ;;\n";
    s += "  esac\n}\n\n";

    std::vector<std::string> commandNames;
    for (const Command& command : line.commands)
        commandNames.push_back(command.name);

    s += "_keldora_cli() {\n";
    s += "  local commands=" + Quoted(Joined(commandNames)) + "\n";
    // Continues the function opened above, after its commands variable. The index counts from 0,
    // like the arms of _keldora_cli_argument_kind: after a command and one finished argument it is
    // 1. An option's value is skipped, so it never counts as an argument, and after -- words with
    // a dash count too. The BASH delimiter is needed because the text contains )" itself, which
    // would end a plain raw string.
    s += R"BASH(  local cur=${COMP_WORDS[COMP_CWORD]} command= index=0 i word kind ended=
  COMPREPLY=()
  # The words before the cursor: options (and the values of those that take one), the command,
  # and the command's arguments, counted.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $ended && $word == -- ]]; then
      ended=1
    elif [[ -z $ended && $word == -?* ]]; then
      if _keldora_cli_option_kind "$command" "$word" >/dev/null; then
        if ((i + 1 == COMP_CWORD)); then
          _keldora_cli_offer "$(_keldora_cli_option_kind "$command" "$word")" "$cur"
          return 0
        fi
        ((i++))
      fi
    elif [[ -z $command ]]; then
      command=$word
    else
      ((index++))
    fi
  done
  if [[ -z $ended && $cur == -* ]]; then
    local -a options
    read -ra options <<<"$(_keldora_cli_options "$command")"
    _keldora_cli_words "$cur" "${options[@]}"
  elif [[ -z $command ]]; then
    local -a names
    read -ra names <<<"$commands"
    _keldora_cli_words "$cur" "${names[@]}"
  elif kind=$(_keldora_cli_argument_kind "$command" "$index"); then
    _keldora_cli_offer "$kind" "$cur"
  fi
  return 0
}
)BASH";
    s += "complete -F _keldora_cli " + line.program + "\n";
    return s;
}

std::string ZshCompletion(const CommandLine& line) {
    // An _arguments description: brackets and colons would end it early.
    const auto described = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            if (c == '[' || c == ']' || c == ':' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    // The action is the last field of an _arguments specification: a list in parentheses, or a
    // function to call. The single space for None means that a value is expected but no matches
    // can be offered for it.
    const auto action = [](const Argument& argument) -> std::string {
        switch (argument.kind) {
        case ValueKind::Choice: {
            std::string words;
            for (const std::string& choice : argument.choices)
                words += (words.empty() ? "" : " ") + choice;
            return "(" + words + ")";
        }
        case ValueKind::Person:
            return "_keldora_cli_names";
        case ValueKind::File:
            return "_files";
        case ValueKind::None:
            break;
        }
        return " ";
    };
    const auto optionArguments = [&](const std::vector<Argument>& options,
                                     const std::string& indent) {
        std::string arguments;
        for (const Argument& option : options) {
            // Help and version end the command line: nothing else is offered after them.
            const bool ends = option.names.size() > 0 && (option.names.back() == "--help" ||
                                                          option.names.back() == "--version");
            for (const std::string& name : option.names) {
                // Each spelling becomes its own specification. The prefix (- *) rules out all
                // other options and arguments once this one is typed. After the name, = lets the
                // value of a long option follow an equals sign or be the next word, while + lets
                // the value of a two-character option follow it directly or be the next word.
                std::string argument = ends ? "(- *)" : "";
                argument += name;
                if (option.TakesValue())
                    argument += name.size() > 2 ? "=" : "+";
                argument += "[" + described(option.description) + "]";
                if (option.TakesValue())
                    argument += ":" + described(option.typeName) + ":" + action(option);
                arguments += " \\\n" + indent + Quoted(argument);
            }
        }
        return arguments;
    };

    // The #compdef tag has to stay on the very first line, because that is where compinit looks
    // for the command a completion file serves.
    std::string s = "#compdef " + line.program + "\n# zsh completion for " + line.program + "\n" +
                    std::string(GeneratedNote);
    // Unlike the bash function, this one does not compare the typed prefix: compadd matches the
    // candidates itself. Carriage returns are cut before empty names are removed, so a line
    // holding only a carriage return is dropped as well.
    s += R"ZSH(
# The names in name.txt of the current folder, read as data; compadd quotes them.
_keldora_cli_names() {
  local -a names
  [[ -r name.txt ]] || return 1
  names=("${(@f)$(<name.txt)}")
  names=("${(@)names%$'\r'}")
  names=("${(@)names:#}")
  compadd -a names
}

)ZSH";
    // _arguments sets these variables, so they are local to keep them out of the user's shell. ret
    // stays 1 unless some step adds matches, which tells zsh that nothing was found.
    s += "_keldora-cli() {\n  local curcontext=$curcontext state state_descr line ret=1\n";
    s += "  typeset -A opt_args\n  local -a commands=(";
    for (const Command& command : line.commands)
        s += "\n    " + Quoted(command.name + ":" + described(command.description));
    s += "\n  )\n";
    // The -> actions only set state, which the case below then acts on. The double colon in *::
    // cuts words down to the command and what follows it, and so $words[1] is the command name
    // there.
    s += "  _arguments -C" + optionArguments(line.options, "    ") +
         " \\\n    '1:command:->command' \\\n    '*::argument:->argument' && ret=0\n";
    s += "  case $state in\n    command) _describe -t commands 'keldora-cli command' commands "
         "&& ret=0 ;;\n    argument)\n      curcontext=${curcontext%:*:*}:keldora-cli-$words[1]:\n"
         "      case $words[1] in\n";
    for (const Command& command : line.commands) {
        s += "        " + Quoted(command.name) + ")\n          _arguments" +
             optionArguments(command.options, "            ");
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            const Argument& positional = command.positionals[i];
            // Positions count from 1 here, not from 0 as in the other two scripts. An optional
            // argument gets a double colon, as in 1::TYPE:action. A repeating one always gets a
            // single colon, because *:: would cut down words instead of marking it optional.
            std::string argument = positional.repeats ? "*" : std::to_string(i + 1);
            argument += positional.required || positional.repeats ? ":" : "::";
            argument += described(positional.typeName) + ":" + action(positional);
            s += " \\\n            " + Quoted(argument);
        }
        s += " && ret=0 ;;\n";
    }
    // zsh loads this file as the body of the function on its first use, so the last line must call
    // the function just defined; without it the first Tab would only define it.
    s += "      esac ;;\n  esac\n  return ret\n}\n\n_keldora-cli \"$@\"\n";
    return s;
}

std::string FishCompletion(const CommandLine& line) {
    std::string s = "# fish completion for " + line.program + "\n" + std::string(GeneratedNote);
    s += R"FISH(
# The names in name.txt of the current folder, one a line; fish offers them as they are.
function __keldora_cli_names
    test -r name.txt; or return
    string replace -r '\r$' '' <name.txt | string match -v ''
end

)FISH";
    s += "function __keldora_cli_option_kind --argument-names command option\n"
         "    switch \"$command/$option\"\n";
    // The keys and the failing default are those of the bash lookup, so __keldora_cli_state can
    // skip option values in the same way.
    ForEachValuedOption(
        line, [&](const std::string& command, const std::string& name, const Argument& option) {
            s += "        case " + FishQuoted(command + "/" + name) + "\n            echo " +
                 FishQuoted(KindWord(option)) + "\n";
        });
    s += "        case '*'\n            return 1\n    end\nend\n\n";

    s += "function __keldora_cli_argument_kind --argument-names command index\n"
         "    switch $command\n";
    for (const Command& command : line.commands) {
        s += "        case " + FishQuoted(command.name) + "\n            switch $index\n";
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            const Argument& positional = command.positionals[i];
            const bool last = i + 1 == command.positionals.size();
            // The * is quoted because fish would otherwise expand it to file names before the
            // switch compares it. As in bash, only a repeating last argument gets it.
            s += "                case " +
                 std::string(positional.repeats && last ? "'*'" : std::to_string(i)) +
                 "\n                    echo " + FishQuoted(KindWord(positional)) + "\n";
        }
        s += "            end\n";
    }
    s += "    end\nend\n\n";

    // The scan works like the bash one, but fish lists count from 1 and commandline -opc leaves
    // out the word under the cursor. The rules below test only for "command" and "argument ..."
    // states; "option KIND" matches none of them, which keeps commands and arguments from being
    // offered where an option's value belongs.
    s += R"FISH(# What the word under the cursor is: the command, an option's value or the command's
# n-th argument, as "command", "option KIND" or "argument KIND".
function __keldora_cli_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l command
    set -l index 0
    set -l ended
    set -l i 1
    while test $i -le (count $words)
        set -l word $words[$i]
        if test -z "$ended"; and test "$word" = --
            set ended 1
        else if test -z "$ended"; and string match -qr -- '^-.' $word
            if __keldora_cli_option_kind "$command" $word >/dev/null
                if test $i -eq (count $words)
                    echo option (__keldora_cli_option_kind "$command" $word)
                    return
                end
                set i (math $i + 1)
            end
        else if test -z "$command"
            set command $word
        else
            set index (math $index + 1)
        end
        set i (math $i + 1)
    end
    if test -z "$command"
        echo command
    else
        echo argument (__keldora_cli_argument_kind $command $index)
    end
end

function __keldora_cli_offers --argument-names what
    string match -q -- "$what" (__keldora_cli_state)
end

function __keldora_cli_in --argument-names command
    set -l words (commandline -opc)
    contains -- $command $words[2..-1]
end

)FISH";
    const std::string c = "complete -c " + line.program;
    // Switches file names off for the whole command; the rules for files turn them on again with
    // -F.
    s += c + " -f\n";
    const auto options = [&](const std::vector<Argument>& list, const std::string& condition) {
        for (const Argument& option : list) {
            std::string completion = c + " -n " + FishQuoted(condition);
            // A two-character name such as -h becomes -s h, and --top becomes -l top. Names must
            // therefore be a dash and one character, or two dashes and a word; substr throws for a
            // name shorter than two characters.
            for (const std::string& name : option.names)
                completion += name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2);
            if (option.TakesValue()) {
                // Both forms require a value: -r -F offers files for it, while -x offers only what
                // -a lists. The call in the -a string is in single quotes, so it runs at each
                // completion and not when the script is loaded.
                completion += option.kind == ValueKind::File ? " -r -F" : " -x";
                if (option.kind == ValueKind::Choice)
                    completion += " -a " + FishQuoted(Joined(option.choices));
                else if (option.kind == ValueKind::Person)
                    completion += " -a '(__keldora_cli_names)'";
            }
            s += completion + " -d " + FishQuoted(option.description) + "\n";
        }
    };
    options(line.options, "__keldora_cli_offers command");
    for (const Command& command : line.commands)
        s += c + " -n '__keldora_cli_offers command' -a " + FishQuoted(command.name) + " -d " +
             FishQuoted(command.description) + "\n";
    // These use __keldora_cli_in and not the state, so a command's options are offered anywhere
    // after its name, between arguments too.
    for (const Command& command : line.commands)
        options(command.options, "__keldora_cli_in " + command.name);
    // One rule for each kind serves all commands, since the state already gives the kind of the
    // current argument. For choices, "argument choice a b" loses its first two words and is split
    // into the candidates a and b.
    s += c + " -n '__keldora_cli_offers \"argument person\"' -a '(__keldora_cli_names)'\n";
    s += c + " -n '__keldora_cli_offers \"argument file\"' -F\n";
    s += c + " -n '__keldora_cli_offers \"argument choice *\"' -a " +
         FishQuoted(
             "(__keldora_cli_state | string replace 'argument choice ' '' | string split ' ')") +
         "\n";
    return s;
}

} // namespace keldora::docs
