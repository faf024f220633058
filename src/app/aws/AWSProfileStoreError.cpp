/*
 * Composes the fixed sentence for a refusal once, at construction, so that what() only hands out a
 * stored string.
 */
#include "app/aws/AWSProfileStoreError.h"

namespace pallinor {
namespace {

std::string messageOf(AWSProfileStoreError::Case errorCase, const std::string& subject) {
    switch (errorCase) {
    case AWSProfileStoreError::Case::lineBreak:
        return "The " + subject + " must not contain a line break.";
    case AWSProfileStoreError::Case::bracket:
        return "The " + subject + " must not contain \"[\" or \"]\".";
    case AWSProfileStoreError::Case::unreadableFile:
        return subject + " is not UTF-8 text; nothing was appended to it.";
    }
    // Each listed case has returned above, so only a value outside the enumeration gets here.
    return subject;
}

} // namespace

AWSProfileStoreError::AWSProfileStoreError(Case errorCase, std::string subject)
    : case_(errorCase)
    , message_(messageOf(errorCase, subject)) {}

} // namespace pallinor
