// SharedText: a text that never changes once made, whose copies share one buffer. For the large texts that rows
// carry and that lists copy whole (a container's raw JSON, copied into every table that shows the row): a copy of
// the row costs a reference, not the text again. Compares, hashes and prints as its text; reads as a
// `const std::string&` or a `std::string_view`. Copies may be used from any threads at once.
//   SharedText raw = formatJsonText(object);   // the text moves in
//   SharedText same = raw;                     // no copy of the text
//   parseJson(raw);                            // read as a string_view
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace pallinor {

class SharedText {
public:
    // Implicit both ways, so that a field of this type is made and read as the text it replaced.
    SharedText() = default;
    SharedText(std::string text) {
        if (!text.empty()) {
            text.shrink_to_fit(); // kept for as long as its rows live: without the slack of its growth
            text_ = std::make_shared<const std::string>(std::move(text));
        }
    }
    SharedText(const char* text)
        : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : empty_; }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const SharedText& left, const SharedText& right) {
        return left.text_ == right.text_ || left.str() == right.str();
    }
    friend std::ostream& operator<<(std::ostream& stream, const SharedText& text) { return stream << text.str(); }

private:
    static inline const std::string empty_{};
    std::shared_ptr<const std::string> text_;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::SharedText> {
    std::size_t operator()(const pallinor::SharedText& text) const noexcept {
        return std::hash<std::string_view>{}(text.str());
    }
};
