#include "app/window_font.h"

#include <QStringList>

namespace inkveil::app {

void RegisterWindowFontSubstitutes() {
    // Simplified Chinese Song faces first, so that Han characters take their Simplified
    // Chinese forms whatever the locale.
    static const QStringList substitutes = {
        QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("Source Han Serif SC"),
        QStringLiteral("Source Han Serif CN"),
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei"),
    };
    if (QFont::substitutes(kWindowFontFamily) != substitutes) {
        QFont::removeSubstitutions(kWindowFontFamily);
        QFont::insertSubstitutions(kWindowFontFamily, substitutes);
    }
}

QFont WindowFont() {
    RegisterWindowFontSubstitutes();
    return QFont(kWindowFontFamily, 9);
}

}  // namespace inkveil::app
