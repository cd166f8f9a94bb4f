// The window's font, "宋体" 9 pt, and the Song-style faces that stand in for it where it is
// missing.
#pragma once

#include <QFont>

namespace inkveil::app {

inline const QString kWindowFontFamily = QStringLiteral("宋体");

// Registers the stand-ins once per process; where none of them is installed either, the
// system's own fallback draws the text.
void RegisterWindowFontSubstitutes();

// "宋体" 9 pt.
QFont WindowFont();

}  // namespace inkveil::app
