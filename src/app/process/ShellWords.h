// ShellWords: the command-line text rules shared by the `container` and `docker` runners: quoting a word
// for a command shown to the user, and splitting a typed command into words as a POSIX shell would (quotes
// and backslashes; no expansion). Pure functions; they never fail.
//   quoteShellWordForDisplay("it's");                 // 'it'\''s'
//   splitShellCommand("sh -c 'echo hi'");             // {"sh", "-c", "echo hi"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

// An empty word is ''; a word of only [A-Za-z0-9_@%+=:,./-] stays bare; any other is single-quoted with
// each single quote written as '\''.
std::string quoteShellWordForDisplay(std::string_view word);

// Every word quoted for display, joined by single blanks.
std::string joinShellWordsForDisplay(const std::vector<std::string>& words);

// Words by three quote states (none, single, double) and backslash escapes; white space is Unicode's,
// line breaks included. An unclosed quote ends the last word; a trailing backslash stays in the word;
// "" and '' give an empty word.
std::vector<std::string> splitShellCommand(std::string_view text);

} // namespace pallinor
