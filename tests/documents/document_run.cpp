/*
 * Runs a job on a document through the built-in engine, and has a saved document checked by a
 * Python script in a child process. The first path reports trouble by exceptions, the second in
 * the CheckResult it returns. The interpreter, tools, schemas and fixtures are found through
 * macros that the build has to define.
 */
#include "document_run.h"

#include <unistd.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>

#include "engine/builtin_engine.h"
#include "watermark/document_pass.h"
#include "watermark/word.h"

namespace inkveil::testing {
namespace {

// Single quotes keep the shell from expanding the text but cannot contain one themselves, so each
// is written as close, escaped quote, reopen: a'b becomes 'a'\''b'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::filesystem::path FixturesDir() {
    return INKVEIL_TEST_FIXTURES_DIR;
}

void ApplyAndSave(const std::filesystem::path& document, const JobSettings& settings) {
    const auto factory = engine::MakeBuiltinEngineFactory();
    const auto application = factory->Create(word::kWordProgId);
    const auto opened = application->Documents()->Open(document.string(), "");
    ApplyOperation(*application, *opened, settings);
    opened->SetPassword("");
    opened->Close(true);
    application->Quit();
}

CheckResult CheckSavedDocument(const std::filesystem::path& saved,
                               const std::filesystem::path& original) {
    const std::string command =
        ShellQuoted(INKVEIL_TEST_PYTHON) + " -B " +
        ShellQuoted(std::string(INKVEIL_TEST_TOOLS_DIR) + "/check_docx.py") +
        " --libreoffice --schemas " + ShellQuoted(INKVEIL_TEST_SCHEMAS_DIR) + " --original " +
        ShellQuoted(original.string()) + " " + ShellQuoted(saved.string()) + " 2>&1";
    CheckResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        result.report = "cannot start the checker";
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    // The output is read to its end before pclose, so the checker cannot block on a full pipe. Its
    // error output is in the report too, through 2>&1.
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.report.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    // A checker killed by a signal has no exit status and counts as failed.
    result.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

}  // namespace inkveil::testing
