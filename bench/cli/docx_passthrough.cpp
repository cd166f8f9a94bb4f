// The pass-through floor of a batch run: every document's package is read entry by entry and
// written back as a new package over the original, with no XML touched.
//   cli_bench_passthrough [-j N] FILE...
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Rewrite(const std::string& path) {
    int error = 0;
    zip_t* source = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (source == nullptr) {
        return false;
    }
    const std::string temporary = path + ".passthrough";
    zip_t* target = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (target == nullptr) {
        zip_close(source);
        return false;
    }
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(source, index, 0, &stat);
        void* bytes = std::malloc(stat.size > 0 ? stat.size : 1);
        zip_file_t* file = zip_fopen_index(source, index, 0);
        ok = file != nullptr &&
             zip_fread(file, bytes, stat.size) == static_cast<zip_int64_t>(stat.size);
        if (file != nullptr) {
            zip_fclose(file);
        }
        zip_source_t* buffer = ok ? zip_source_buffer(target, bytes, stat.size, 1) : nullptr;
        if (buffer == nullptr) {
            std::free(bytes);
            ok = false;
            break;
        }
        const zip_int64_t added = zip_file_add(target, stat.name, buffer, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            zip_source_free(buffer);
            ok = false;
            break;
        }
        zip_set_file_compression(target, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6);
    }
    ok = zip_close(target) == 0 && ok;
    zip_close(source);
    std::error_code renameError;
    if (ok) {
        std::filesystem::rename(temporary, path, renameError);
    } else {
        std::filesystem::remove(temporary, renameError);
    }
    return ok && !renameError;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned jobs = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
        first = 3;
    }
    std::vector<std::string> files(argv + first, argv + argc);
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < jobs; ++t) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    if (!Rewrite(files[i])) {
                        ++failures;
                        std::fprintf(stderr, "failed: %s\n", files[i].c_str());
                    }
                }
            });
        }
    }
    return failures == 0 ? 0 : 1;
}
