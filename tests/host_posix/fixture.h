// A fresh temporary directory for each test, made the working directory and
// so the current directory of drive C:.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "posix/base/escapes.h"
#include "posix/files/names.h"
#include "sys/host.h"

namespace fs = std::filesystem;

// A found name as Linux spells it: the find-data area's name, its escaped
// bytes (every letter among them) turned back.
inline std::string found_name(const FindData& area) {
    return posix::unescaped(area.name);
}

class PosixHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array, since mkdtemp writes the final name over the Xs.
        char templ[] = "/tmp/posix-host-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir_ = fs::canonical(templ);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        ::unsetenv("VELTRIX_DRIVES");
        ::unsetenv("VELTRIX_PRN");
        ::unsetenv("VELTRIX_AUX");
        ::unsetenv("VELTRIX_SWITCHAR");
        // Follows the unsetenv calls, so that no drive setting inherited from the shell is still
        // there to be read.
        posix::reload_drives();
        host::set_verify(0);
    }

    void TearDown() override {
        // Handles the test left open would hold locks on the next one's files.
        for (uint16_t h = 5; h < 25; ++h) (void)host::close(h);
        fs::current_path(old_cwd_);
        std::error_code ignored;
        // A test may have taken permissions away from the directory, which would stop the removal.
        // Errors go to `ignored`, so a failed cleanup does not throw.
        fs::permissions(dir_, fs::perms::all, ignored);
        fs::remove_all(dir_, ignored);
        ::unsetenv("VELTRIX_DRIVES");
        posix::reload_drives();
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Waits for the clock that stamps files to tick on, so that the stamps of
    // everything made so far lie in a tick before any listing read from now:
    // such a listing is trusted by its directory's stamp.
    static void pass_stamp_tick() {
        struct timespec start {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
        for (;;) {
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec != start.tv_sec || now.tv_nsec != start.tv_nsec) return;
            ::sched_yield();
        }
    }

    void write_file(const std::string& name, const std::string& bytes) const {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool exists(const std::string& name) const {
        // symlink_status does not follow a final link, so a dangling one still exists here.
        return fs::exists(fs::symlink_status(path(name)));
    }

    // Whether this filesystem keeps user extended attributes.
    bool has_user_xattrs() const {
        const std::string probe = path(".xattr-probe");
        write_file(".xattr-probe", "");
        // Support depends on the filesystem, so a real attribute is tried on a file in the test's
        // directory.
        const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        ::unlink(probe.c_str());
        return ok;
    }

    // Opens, and fails the test when the open is refused.
    uint16_t open_ok(const char* name, uint8_t mode) {
        const host::Answer a = host::open(name, mode);
        // EXPECT, because ASSERT cannot return from a function with a value; the test runs on
        // after a refusal.
        EXPECT_EQ(a.error, 0) << name;
        return a.value;
    }

    std::string read_all(uint16_t handle) {
        std::string out;
        char buffer[512];
        for (;;) {
            const host::Answer a = host::read(handle, buffer, sizeof buffer);
            // An error ends the loop as the end of file does, returning what was read so far.
            if (a.error != 0 || a.value == 0) return out;
            out.append(buffer, a.value);
        }
    }

    fs::path dir_;
    fs::path old_cwd_;
};
