/*
 * Gives each action sheet case its own name as text through a switch with no default, and an empty
 * view for a value that is none of the cases.
 */
#include "app/ui/images/ImageActionSheet.h"

namespace pallinor {

std::string_view imageActionSheetName(ImageActionSheet sheet) {
    switch (sheet) {
    case ImageActionSheet::containerBuild:
        return "containerBuild";
    case ImageActionSheet::containerPull:
        return "containerPull";
    case ImageActionSheet::dockerBuild:
        return "dockerBuild";
    case ImageActionSheet::dockerPull:
        return "dockerPull";
    case ImageActionSheet::dockerSearch:
        return "dockerSearch";
    case ImageActionSheet::imageTag:
        return "imageTag";
    }
    return {};
}

} // namespace pallinor
