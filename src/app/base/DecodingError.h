// DecodingError: the one error of reading JSON into records. It names the kind of fault, the coding path of
// the value at fault ("config.mounts[2].type", empty for the whole document) and a description.
// what() reads "type mismatch at config.mounts[2].type: expected a string, found a number".
//   try { auto config = decodeJson<ContainerConfiguration>(text); }
//   catch (const DecodingError& error) { if (error.kind() == DecodingError::Kind::keyNotFound) ... }
#pragma once

#include <exception>
#include <string>

namespace pallinor {

class DecodingError : public std::exception {
public:
    enum class Kind {
        keyNotFound,   // a required key is missing
        valueNotFound, // a value is null where one is required
        typeMismatch,  // a value of another JSON type, or an enumeration object without exactly one case
        dataCorrupted, // text that is not JSON, a number that does not fit, a value a record refuses
    };

    DecodingError(Kind kind, std::string path, std::string description);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Kind kind_;
    std::string path_;
    std::string description_;
    std::string message_;
};

} // namespace pallinor
