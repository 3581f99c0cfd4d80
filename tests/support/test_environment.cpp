/*
 * Gives a test process its own folder tree and points the program's environment variables into it,
 * keeping values the caller has already set. IsolateTestProcess has to run before TestRoot or
 * MakeTempDir is of use, since both rest on the root it stores.
 */
#include "tests/support/test_environment.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

namespace {

fs::path g_root;

void RemoveRoot() {
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // exit handler.
    std::error_code ec;
    if (!g_root.empty())
        fs::remove_all(g_root, ec);
}

fs::path FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return fs::path(value && *value ? value : fallback);
}

}  // namespace

void IsolateTestProcess() {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string; afterwards
    // it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "ktr-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    g_root = pattern;
    std::atexit(RemoveRoot);
    ::setenv("KTR_PROGRAM_DIR", KTR_TEST_PROGRAM_DIR, 0);  // the built programs and language libraries
    ::setenv("KTR_SOURCE_DIR", KTR_TEST_SOURCE_DIR, 0);
    ::setenv("KTR_BUILD_DIR", KTR_TEST_BUILD_DIR, 0);
    for (const char* name : {"KTR_CONFIG_DIR", "KTR_DATA_DIR", "KTR_RUNTIME_DIR"}) {
        const fs::path dir = g_root / name;
        fs::create_directories(dir);
        ::setenv(name, dir.c_str(), 0);
    }
}

const fs::path& TestRoot() { return g_root; }

fs::path MakeTempDir(const std::string& name) {
    fs::path dir = g_root / name;
    // Using a name again discards what the earlier folder held.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path SourceDir() { return FromEnvironment("KTR_SOURCE_DIR", "."); }
fs::path BuildDir() { return FromEnvironment("KTR_BUILD_DIR", "."); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        hadOld_ = true;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

}  // namespace testing_support
