// The one JSON parser and the printer for people. Any bytes either fail as DecodingError or give a value (never
// from a text with a NUL byte in it); whatever the options, the printed text reads back to a value that prints the
// same, and with the keys in their own order it reads back equal. The element-by-element reader of lists fails
// exactly where the parser fails, with its text, and otherwise hands over the list's elements, or nothing.
#include "FuzzInput.h"

#include "app/base/DecodingError.h"
#include "app/base/JsonText.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    std::string failure;
    Json value;
    try {
        value = parseJson(input.rest());
    } catch (const DecodingError& error) {
        failure = error.what();
    }
    std::vector<Json> elements;
    bool isList = false;
    try {
        isList = parseJsonArrayElements(input.rest(), [&](Json&& element) { elements.push_back(std::move(element)); });
        fuzz::check(failure.empty(), "the element reader read a text the parser refuses");
    } catch (const DecodingError& error) {
        fuzz::check(error.what() == failure, "the element reader failed otherwise than the parser");
    }
    if (!failure.empty()) {
        return 0;
    }
    fuzz::check(isList == value.is_array(), "the element reader took a list for another value or the reverse");
    fuzz::check(isList ? Json(elements) == value : elements.empty(), "the element reader handed over other values");
    fuzz::check(input.rest().find('\0') == std::string_view::npos, "a text with a NUL byte was read");
    const std::size_t bits = input.choice(16);
    const JsonTextOptions options{.sortedKeys = (bits & 1) != 0,
                                  .indent = (bits & 2) != 0 ? -1 : 2,
                                  .spaceBeforeColon = (bits & 4) != 0,
                                  .escapeSlashes = (bits & 8) != 0};
    const std::string text = formatJsonText(value, options);
    Json reread;
    try {
        reread = parseJson(text);
    } catch (const DecodingError&) {
        fuzz::fail("the printed text does not read back");
    }
    fuzz::check(formatJsonText(reread, options) == text, "the printed text prints otherwise once read back");
    fuzz::check(options.sortedKeys || reread == value, "the printed text reads back to another value");
    return 0;
}
