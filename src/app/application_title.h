// The application title: the caption of the main window and of every message box.
#pragma once

#include <QString>

namespace inkveil::app {

inline const QString kApplicationTitle = QStringLiteral("Inkveil");

}  // namespace inkveil::app
