/*
 * Gives each alert a random identity and takes over its two texts.
 */
#include "app/model/ErrorPresentation.h"

#include <utility>

namespace pallinor {

ErrorPresentation::ErrorPresentation(std::string alertTitle, std::string alertMessage)
    : id(UUID::random())
    , title(std::move(alertTitle))
    , message(std::move(alertMessage)) {}

} // namespace pallinor
