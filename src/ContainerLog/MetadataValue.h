// MetadataValue: one value of a log entry's metadata: a text, a convertible value whose text is made only when
// an entry is written, a nested map or a list. LogMetadata maps keys to values in key order, which is the order
// every handler prints them in. Plain values, safe to copy and share between threads (a convertible's function
// must be callable from any thread).
//   LogMetadata metadata{{"path", "/var/log/x"}, {"count", MetadataValue::convertible([n] { return std::to_string(n);
//   })}}; metadataMapText(metadata);   // "[\"count\": 3, \"path\": /var/log/x]"
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace ContainerLog {

class MetadataValue;
using LogMetadata = std::map<std::string, MetadataValue>;

class MetadataValue {
public:
    using List = std::vector<MetadataValue>;

    MetadataValue(std::string text);
    MetadataValue(const char* text);
    MetadataValue(LogMetadata map);
    MetadataValue(List list);
    static MetadataValue convertible(std::function<std::string()> description);

    // A text as it is, a convertible's text, a map as its map text, a list as "[a, b]".
    std::string description() const;
    // Nothing unless the value is a text.
    const std::string* text() const { return std::get_if<std::string>(&value_); }

    // Same kind and same content; convertibles compare by their texts.
    friend bool operator==(const MetadataValue& left, const MetadataValue& right);
    friend std::ostream& operator<<(std::ostream& stream, const MetadataValue& value) {
        return stream << value.description();
    }

private:
    struct Convertible {
        std::function<std::string()> description;
    };
    using Value =
        std::variant<std::string, Convertible, std::shared_ptr<const LogMetadata>, std::shared_ptr<const List>>;

    explicit MetadataValue(Value value)
        : value_(std::move(value)) {}

    Value value_;
};

// "[" + each entry as the key in double quotes, ": " and the value's description, joined with ", " + "]".
std::string metadataMapText(const LogMetadata& metadata);

// The first map with the second's pairs added; the second wins for a key both hold.
LogMetadata mergedMetadata(LogMetadata base, const LogMetadata& overriding);

} // namespace ContainerLog
