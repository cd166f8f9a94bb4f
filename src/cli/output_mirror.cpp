/*
 * Plans a destination for each document, then copies originals there and can take a copy away
 * again. Planning creates nothing: it marks targets that repeat within the run, and CopyToTarget
 * turns that mark into a failure. DiscardCopy deletes whatever file stands at the target, so it
 * belongs only after a copy that began on a free target; after a refusal it would delete another
 * document's file.
 */
#include "cli/output_mirror.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "cli/utf8_path.h"

namespace inkveil::cli {

namespace fs = std::filesystem;

std::vector<OutputTarget> MirrorTargets(const std::vector<std::string>& entries,
                                        const std::vector<std::string>& roots,
                                        const std::string& outputDir) {
    std::vector<OutputTarget> targets;
    std::set<std::string> claimed;
    std::error_code error;
    fs::path base = fs::absolute(PathFromUtf8(outputDir), error);
    if (error) {
        base = PathFromUtf8(outputDir);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const std::string& root = roots[i];
        // A root has to end in its separator: "/in/" taken off "/in/a/b.docx" leaves "a/b.docx",
        // while a remainder with a leading slash would make base / relative drop base.
        const fs::path relative = !root.empty() && entry.starts_with(root)
                                      ? PathFromUtf8(entry.substr(root.size()))
                                      : PathFromUtf8(entry).filename();
        OutputTarget target{Utf8FromPath((base / relative).lexically_normal())};
        target.Clash = !claimed.insert(target.Path).second;
        targets.push_back(std::move(target));
    }
    return targets;
}

std::optional<std::string> CopyToTarget(const std::string& original, const OutputTarget& target) {
    if (target.Clash) {
        return "输出文件与本次处理的另一文档重名：" + target.Path;
    }
    const fs::path to = PathFromUtf8(target.Path);
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error) {
        return "无法创建输出文件夹 " + Utf8FromPath(to.parent_path()) + "：" + error.message();
    }
    // symlink_status does not follow links, so a dangling link counts as existing too.
    if (fs::exists(fs::symlink_status(to, error))) {
        return "输出文件已存在：" + target.Path;
    }
    fs::copy_file(PathFromUtf8(original), to, fs::copy_options::none, error);
    if (error) {
        return "无法复制到 " + target.Path + "：" + error.message();
    }
    return std::nullopt;
}

void DiscardCopy(const OutputTarget& target) {
    std::error_code error;
    fs::remove(PathFromUtf8(target.Path), error);
}

}  // namespace inkveil::cli
