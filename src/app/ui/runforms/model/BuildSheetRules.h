// BuildSheetRules: the container build sheet's own rules for its repeatable rows. Pure.
//   tagErrors({" app:1 ", "my app"});        // {nothing, "Tags cannot contain whitespace."}
//   buildArgumentErrors({"KEY", "A=B=C"});   // {"Use key=value.", nothing}
#pragma once

#include "app/model/FormValidation.h"

namespace pallinor {

// Blank entries pass; white space at either end never counts.
ValidationMessages tagErrors(const std::vector<std::string>& tags);
// Blank entries pass; otherwise the trimmed entry needs an "=" with a non-empty key before the first one.
ValidationMessages buildArgumentErrors(const std::vector<std::string>& arguments);

} // namespace pallinor
