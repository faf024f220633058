// AWSProfileStoreError: what the profile store refuses before it writes anything: a name or value that would
// add lines of its own to an AWS file, and a target file whose bytes are not UTF-8 text (appending to it could
// not keep what it holds). what() is the fixed text of the case with the field named.
//   throw AWSProfileStoreError(AWSProfileStoreError::Case::lineBreak, "role ARN");
//   error.what();   // "The role ARN must not contain a line break."
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class AWSProfileStoreError : public std::exception {
public:
    enum class Case {
        lineBreak,     // CR, LF, U+0085, U+2028 or U+2029 in a name or value
        bracket,       // "[" or "]" in a profile name
        unreadableFile // the file to append to is not UTF-8 text
    };

    // `subject`: the field ("profile name", "role ARN", ...), or the file's path for unreadableFile.
    AWSProfileStoreError(Case errorCase, std::string subject);

    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Case case_;
    std::string message_;
};

} // namespace pallinor
