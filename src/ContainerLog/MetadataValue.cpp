/*
 * Builds metadata values, renders them as text and compares them. description() picks the
 * rendering by the stored kind and comes back to itself for list items and, through
 * metadataMapText(), for map values, so nested values unfold in one call. Maps and lists sit
 * behind shared pointers to const, so copying such a value copies a pointer.
 */
#include "ContainerLog/MetadataValue.h"

namespace ContainerLog {
namespace {

// Joins several lambdas into one visitor, from which std::visit picks by the type held. A kind
// added to the variant without a matching lambda fails to compile.
template<class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template<class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The separator goes in front of each item but the first, so an empty container gives "[]".
template<class Items, class Describe>
std::string bracketed(const Items& items, Describe describe) {
    std::string text = "[";
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (item != items.begin()) {
            text += ", ";
        }
        text += describe(*item);
    }
    return text + "]";
}

} // namespace

MetadataValue::MetadataValue(std::string text)
    : value_(std::move(text)) {}

MetadataValue::MetadataValue(const char* text)
    : value_(std::string(text)) {}

MetadataValue::MetadataValue(LogMetadata map)
    : value_(std::make_shared<const LogMetadata>(std::move(map))) {}

MetadataValue::MetadataValue(List list)
    : value_(std::make_shared<const List>(std::move(list))) {}

// Only stores the function. It runs anew at each description() call, comparisons included, and an
// empty one yields an empty text.
MetadataValue MetadataValue::convertible(std::function<std::string()> description) {
    return MetadataValue(Value(Convertible{std::move(description)}));
}

std::string MetadataValue::description() const {
    return std::visit(Overloaded{
                          [](const std::string& text) { return text; },
                          [](const Convertible& value) { return value.description ? value.description() : ""; },
                          [](const std::shared_ptr<const LogMetadata>& map) { return metadataMapText(*map); },
                          [](const std::shared_ptr<const List>& list) {
                              return bracketed(*list, [](const MetadataValue& item) { return item.description(); });
                          },
                      },
                      value_);
}

bool operator==(const MetadataValue& left, const MetadataValue& right) {
    // Values of different kinds are unequal even if they print alike, such as the text "3" and a
    // convertible that yields "3". Past this test the std::get calls below cannot throw.
    if (left.value_.index() != right.value_.index()) {
        return false;
    }
    return std::visit(Overloaded{
                          [&](const std::string& text) { return text == std::get<std::string>(right.value_); },
                          [&](const MetadataValue::Convertible&) { return left.description() == right.description(); },
                          [&](const std::shared_ptr<const LogMetadata>& map) {
                              // Compares the maps and not the pointers, since equal maps built
                              // separately have different addresses.
                              return *map == *std::get<std::shared_ptr<const LogMetadata>>(right.value_);
                          },
                          [&](const std::shared_ptr<const MetadataValue::List>& list) {
                              return *list == *std::get<std::shared_ptr<const MetadataValue::List>>(right.value_);
                          },
                      },
                      left.value_);
}

// A map nested in a map keeps its own brackets: "a" holding a map with "b" as "1" prints as ["a":
// ["b": 1]].
std::string metadataMapText(const LogMetadata& metadata) {
    return bracketed(metadata, [](const LogMetadata::value_type& entry) {
        return "\"" + entry.first + "\": " + entry.second.description();
    });
}

// The base is taken by value, so the caller's map stays unchanged. insert_or_assign is needed
// because a plain insert would keep the base's value for a shared key.
LogMetadata mergedMetadata(LogMetadata base, const LogMetadata& overriding) {
    for (const auto& [key, value] : overriding) {
        base.insert_or_assign(key, value);
    }
    return base;
}

} // namespace ContainerLog
