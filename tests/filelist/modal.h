// Answering modal dialogs in tests: the action runs on the modal widget once the exec() that
// follows the call has shown it.
#pragma once

#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

namespace inkveil::testing {

void OnModal(std::function<void(QWidget&)> act);

// The named child of widget, failing the test when there is none.
template <typename Child>
Child& ChildNamed(QWidget& widget, const char* name) {
    auto* child = widget.findChild<Child*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::logic_error(std::string("no control named ") + name);
    }
    return *child;
}

}  // namespace inkveil::testing
