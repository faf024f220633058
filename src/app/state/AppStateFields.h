// AppStateFields: the storage of AppState's published properties, generated from AppStateFields.def: one
// member, one getter and one setter per stored row, and AppStateField naming every row (AppState forwards the
// republished AWS rows to AWSOperations). A setter stores the value and calls fieldChanged only when the value
// really changed (publishedValuesEqual). AppState derives from it and turns fieldChanged into its
// changed(AppStateField) signal; a method of AppState with a setter's name (one that also saves the setting)
// hides that setter. A setter exchanges the new value in, so the old one's storage goes with it (a cleared log
// gives its megabytes back). An appendable text row (a followed log) also has append...(chunk) and
// append...(chunks), which grow the text in place and call textAppended once with the bytes added, never
// fieldChanged: a log of many megabytes is neither compared nor copied per chunk, and a follower's delivery of
// many chunks is one announcement. Its setter (a replacement or a clear) compares and copies as any other.
// Main thread only.
//   state.setIsLoading(true);   // changed(AppStateField::isLoading), once
//   state.appendLogsOutput("line\n");   // textAppended(AppStateField::logsOutput, "line\n")
#pragma once

#include "app/state/AppStateFieldTypes.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallinor {

enum class AppStateField {
#define PALLINOR_APP_STATE_FIELD(Type, name, Name, initial) name,
#define PALLINOR_APP_STATE_REPUBLISHED_FIELD(name) name,
#define PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD(name, Name) name,
#include "app/state/AppStateFields.def"
#undef PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD
#undef PALLINOR_APP_STATE_REPUBLISHED_FIELD
#undef PALLINOR_APP_STATE_FIELD
};

inline constexpr std::array appStateFieldNames{
#define PALLINOR_APP_STATE_FIELD(Type, name, Name, initial) std::string_view(#name),
#define PALLINOR_APP_STATE_REPUBLISHED_FIELD(name) std::string_view(#name),
#define PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD(name, Name) std::string_view(#name),
#include "app/state/AppStateFields.def"
#undef PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD
#undef PALLINOR_APP_STATE_REPUBLISHED_FIELD
#undef PALLINOR_APP_STATE_FIELD
};

inline std::string_view fieldName(AppStateField field) {
    return appStateFieldNames.at(static_cast<std::size_t>(field));
}

class AppStateFields {
public:
    AppStateFields(const AppStateFields&) = delete;
    AppStateFields& operator=(const AppStateFields&) = delete;

#define PALLINOR_APP_STATE_FIELD(Type, name, Name, initial)                                                            \
    const Type& name() const {                                                                                         \
        return name##_;                                                                                                \
    }                                                                                                                  \
    void set##Name(Type value) {                                                                                       \
        if (!publishedValuesEqual(name##_, value)) {                                                                   \
            /* Exchanged, not moved in: a short string moved into a long one keeps the long one's storage (a */        \
            /* cleared log would hold on to its megabytes). The old value, handed back, goes at once. */               \
            std::exchange(name##_, std::move(value));                                                                  \
            fieldChanged(AppStateField::name);                                                                         \
        }                                                                                                              \
    }
#define PALLINOR_APP_STATE_REPUBLISHED_FIELD(name)
#define PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD(name, Name)                                                           \
    PALLINOR_APP_STATE_FIELD(std::string, name, Name, {})                                                              \
    void append##Name(std::string_view chunk) {                                                                        \
        appendText(name##_, AppStateField::name, std::array{chunk});                                                   \
    }                                                                                                                  \
    void append##Name(const std::vector<std::string>& chunks) {                                                        \
        appendText(name##_, AppStateField::name, chunks);                                                              \
    }
#include "app/state/AppStateFields.def"
#undef PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD
#undef PALLINOR_APP_STATE_REPUBLISHED_FIELD
#undef PALLINOR_APP_STATE_FIELD

protected:
    AppStateFields() = default;
    virtual ~AppStateFields() = default;

    virtual void fieldChanged(AppStateField field) = 0;
    // An appendable text row grew by `chunk` (never empty), already stored.
    virtual void textAppended(AppStateField field, std::string_view chunk) = 0;

private:
    // The pieces grow `text` in place and are announced once, as the bytes they added (now the end of `text`).
    template<typename Pieces>
    void appendText(std::string& text, AppStateField field, const Pieces& pieces) {
        const std::size_t start = text.size();
        for (const auto& piece : pieces) {
            text.append(piece);
        }
        if (text.size() > start) {
            textAppended(field, std::string_view(text).substr(start));
        }
    }

#define PALLINOR_APP_STATE_FIELD(Type, name, Name, initial) Type name##_ = initial;
#define PALLINOR_APP_STATE_REPUBLISHED_FIELD(name)
#define PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD(name, Name) std::string name##_;
#include "app/state/AppStateFields.def"
#undef PALLINOR_APP_STATE_APPENDABLE_TEXT_FIELD
#undef PALLINOR_APP_STATE_REPUBLISHED_FIELD
#undef PALLINOR_APP_STATE_FIELD
};

} // namespace pallinor
