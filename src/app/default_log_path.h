// Where the processing log goes unless the user chooses another file.
#pragma once

#include <QString>

namespace inkveil::app {

// The per-user data folder of Inkveil.
QString DefaultDataFolder();

// "Inkveil.log" in dataFolder (empty: DefaultDataFolder()), which is created when missing.
QString DefaultLogPath(const QString& dataFolder = {});

}  // namespace inkveil::app
