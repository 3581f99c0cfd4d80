/*
 * Works out the programs' folders from environment variables, with fallbacks, and creates folders.
 * Each lookup tries its own KTR_ variable first and reads the environment anew on every call. Only
 * EnsurePrivateDirectory creates anything; the others return a path that may not exist yet.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// An unset and an empty variable both give an empty path.
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

// With HOME=/home/u and no XDG_DATA_HOME, ".local/share" gives /home/u/.local/share; without HOME
// it lies under /tmp.
fs::path HomeSubfolder(const char* xdgName, const char* fallback) {
    fs::path base = FromEnvironment(xdgName);
    if (base.empty()) {
        fs::path home = FromEnvironment("HOME");
        base = (home.empty() ? fs::path("/tmp") : home) / fallback;
    }
    return base;
}

}  // namespace

fs::path ProgramDirectory() {
    if (fs::path overridden = FromEnvironment("KTR_PROGRAM_DIR"); !overridden.empty())
        return overridden;
    std::error_code ec;
    // The link names the running executable whatever the working directory is.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path DataDirectory() {
    if (fs::path overridden = FromEnvironment("KTR_DATA_DIR"); !overridden.empty())
        return overridden;
    fs::path program = ProgramDirectory();
    // Also fails when the folder does not exist.
    if (::access(program.c_str(), W_OK) == 0)
        return program;
    return HomeSubfolder("XDG_DATA_HOME", ".local/share") / "KTR-204";
}

fs::path ConfigDirectory() {
    if (fs::path overridden = FromEnvironment("KTR_CONFIG_DIR"); !overridden.empty())
        return overridden;
    return HomeSubfolder("XDG_CONFIG_HOME", ".config") / "KTR-204";
}

fs::path RuntimeDirectory() {
    if (fs::path overridden = FromEnvironment("KTR_RUNTIME_DIR"); !overridden.empty())
        return overridden;
    if (fs::path xdg = FromEnvironment("XDG_RUNTIME_DIR"); !xdg.empty())
        return xdg;
    // The user id keeps users apart: id 1000 gives /tmp/KTR-204-1000.
    return fs::path("/tmp") / ("KTR-204-" + std::to_string(::getuid()));
}

bool EnsurePrivateDirectory(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    // The recursion ends at an existing folder, the root or a relative path's first part. Its
    // result is not needed: without the parent, mkdir fails below.
    if (!dir.parent_path().empty() && dir.parent_path() != dir)
        EnsurePrivateDirectory(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) == 0)
        return true;
    // mkdir also fails when another process has just created the folder, which counts as success.
    return fs::is_directory(dir, ec);
}

}  // namespace platform
