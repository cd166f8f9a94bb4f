// The pass-through floor of a batch run: every document's package is read and written back
// unchanged with the same zip library, as a save does it: each entry copied as it is stored
// (no recompression), into a temporary file beside the original that is flushed to the disk and
// renamed over it. With --raw, the raw floor: the file's bytes read and written back the same
// way, with no zip library at all.
//   cli_bench_passthrough [--raw] [-j N] FILE...
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

bool CopyEntries(zip_t* source, zip_t* target) {
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_source_t* entry = zip_source_zip(target, source, index, ZIP_FL_COMPRESSED, 0, -1);
        if (entry == nullptr) {
            return false;
        }
        const char* name = zip_get_name(source, index, ZIP_FL_ENC_RAW);
        if (zip_file_add(target, name, entry, ZIP_FL_ENC_GUESS) < 0) {
            zip_source_free(entry);
            return false;
        }
    }
    return true;
}

bool Flush(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY);
    const bool flushed = file >= 0 && fsync(file) == 0;
    if (file >= 0) {
        close(file);
    }
    return flushed;
}

bool Rewrite(const std::string& path) {
    int error = 0;
    zip_t* source = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (source == nullptr) {
        return false;
    }
    const std::string temporary = path + ".passthrough";
    zip_t* target = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    bool ok = target != nullptr && CopyEntries(source, target);
    if (target != nullptr) {
        ok = zip_close(target) == 0 && ok;
    }
    zip_close(source);
    ok = ok && Flush(temporary);
    std::error_code fileError;
    if (ok) {
        std::filesystem::rename(temporary, path, fileError);
    } else {
        std::filesystem::remove(temporary, fileError);
    }
    return ok && !fileError;
}

// The file read whole and written unchanged to a temporary file, flushed and renamed over it.
bool RewriteRaw(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    std::string bytes;
    char buffer[1 << 16];
    for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    close(in);
    const std::string temporary = path + ".passthrough";
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok =
        out >= 0 && write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = out >= 0 && fsync(out) == 0 && ok;
    if (out >= 0)
        close(out);
    std::error_code fileError;
    if (ok) {
        std::filesystem::rename(temporary, path, fileError);
    } else {
        std::filesystem::remove(temporary, fileError);
    }
    return ok && !fileError;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned jobs = 1;
    int first = 1;
    bool raw = false;
    if (argc > first && std::strcmp(argv[first], "--raw") == 0) {
        raw = true;
        ++first;
    }
    if (argc > first + 1 && std::strcmp(argv[first], "-j") == 0) {
        jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[first + 1])));
        first += 2;
    }
    std::vector<std::string> files(argv + first, argv + argc);
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < jobs; ++t) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    if (!(raw ? RewriteRaw(files[i]) : Rewrite(files[i]))) {
                        ++failures;
                        std::fprintf(stderr, "failed: %s\n", files[i].c_str());
                    }
                }
            });
        }
    }
    return failures == 0 ? 0 : 1;
}
