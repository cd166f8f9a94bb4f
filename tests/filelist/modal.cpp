/*
 * Polls with single-shot timers until a modal widget is active and then runs the action on it
 * once. OnModal itself returns at once, so it must be called before the exec() whose event loop
 * fires the timers.
 */
#include "modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <stdexcept>
#include <string>

namespace inkveil::testing {

namespace {

void TryOnModal(std::function<void(QWidget&)> act, int triesLeft) {
    // A count of 100 marks the first try, made without delay; the 100 retries wait 10 ms each,
    // about a second in all.
    QTimer::singleShot(triesLeft == 100 ? 0 : 10, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            try {
                act(*modal);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                // Lets exec() return, so the test fails instead of hanging.
                modal->close();
            }
        } else if (triesLeft > 0) {
            TryOnModal(std::move(act), triesLeft - 1);
        } else {
            ADD_FAILURE() << "no modal dialog was shown";
        }
    });
}

}  // namespace

void OnModal(std::function<void(QWidget&)> act) {
    TryOnModal(std::move(act), 100);
}

}  // namespace inkveil::testing
