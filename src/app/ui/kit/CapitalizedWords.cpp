/*
 * Changes case in one pass, where only whitespace starts a new word: "not-running" becomes
 * "Not-running", and "2ND run" becomes "2nd Run". Spacing is kept as it is.
 */
#include "app/ui/kit/CapitalizedWords.h"

#include <QString>

namespace pallinor {

std::string capitalizedWords(const std::string& text) {
    QString words = QString::fromStdString(text);
    bool wordStart = true;
    for (QChar& character : words) {
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        character = wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
    }
    return words.toStdString();
}

} // namespace pallinor
