// One copy of the window at a time.
#pragma once

#include <QLockFile>
#include <QString>

namespace inkveil::app {

// The per-user lock file of the window.
QString DefaultInstanceLockPath();

// Holds the lock for as long as it lives. A lock left by a copy that has ended, crashed or not,
// does not count.
class SingleInstance {
  public:
    explicit SingleInstance(const QString& lockPath);
    // True when no other copy holds the lock; this object holds it from now on.
    bool IsOnlyCopy();

  private:
    QLockFile lock_;
};

}  // namespace inkveil::app
