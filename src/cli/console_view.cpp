/*
 * Puts the program's name before each notice and ends its line.
 */
#include "cli/console_view.h"

namespace inkveil::cli {

void ConsoleView::ShowMessage(const std::string& text) {
    errors_ << "inkveil: " << text << '\n';
}

}  // namespace inkveil::cli
