#pragma once
// What every test process shares: private folders in place of the user's own.
#include <filesystem>
#include <string>

namespace testing_support {

// Points the settings store, the data folder and the lock folder at a fresh temporary
// folder for this process (removed at exit), unless the caller already chose them.
void IsolateTestProcess();

// The temporary folder of this process.
const std::filesystem::path& TestRoot();

// A new empty folder under TestRoot().
std::filesystem::path MakeTempDir(const std::string& name);

// The source tree and the build tree (tests/data fixtures, built tools).
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace testing_support
