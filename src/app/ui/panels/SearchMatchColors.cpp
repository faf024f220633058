/*
 * Picks match colours, the scheme choosing the shade of yellow normally and which of black and
 * white lies behind under increased contrast.
 */
#include "app/ui/panels/SearchMatchColors.h"

#include "app/model/StandardColor.h"
#include "app/ui/kit/ThemeColors.h"

namespace pallinor {

SearchMatchColors searchMatchColors(bool increaseContrast, ColorScheme scheme) {
    if (!increaseContrast) {
        return {toQColor(standardColor(StandardColor::yellow, scheme)), Qt::black};
    }
    if (scheme == ColorScheme::dark) {
        return {Qt::white, Qt::black};
    }
    return {Qt::black, Qt::white};
}

} // namespace pallinor
