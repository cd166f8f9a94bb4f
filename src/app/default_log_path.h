// Where the processing log goes unless the user chooses another file.
#pragma once

#include <QString>

namespace inkveil::app {

// applicationFolder + separator + "Inkveil.log"; where that folder cannot be written to (a
// system-wide installation), the same name in the per-user data folder, which is created.
QString DefaultLogPath(const QString& applicationFolder);

}  // namespace inkveil::app
