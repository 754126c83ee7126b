// Attributes: the mode bits, dot names, user.DOSATTRIB in both forms, and
// the refusals of a read-only file.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iterator>

#include "fixture.h"
#include "posix/files/attribute_store.h"

namespace {

// A record as file servers write it: the text (maybe empty) and its NUL,
// then the version twice, then 32-bit fields aligned to 4.
std::string record(const std::string& text, uint16_t version, std::vector<uint32_t> fields) {
    std::string v = text;
    v.push_back('\0');
    if (v.size() % 2 != 0) v.push_back('\0');
    for (int i = 0; i < 2; ++i) {
        v.push_back(static_cast<char>(version & 0xFF));
        v.push_back(static_cast<char>(version >> 8));
    }
    while (v.size() % 4 != 0) v.push_back('\0');
    for (uint32_t f : fields) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(f >> (8 * i)));
    }
    v.append(16, '\0');  // the sizes and times that follow
    return v;
}

TEST(DosAttrib, BothFormsParse) {
    struct Case {
        std::string value;
        bool parsed;
        uint8_t attributes;
    } cases[] = {
        {"0x20", true, 0x20},
        {std::string("0x22\0", 5), true, 0x22},
        {"0X6", true, 0x06},
        {record("", 3, {1, 0x22}), true, 0x22},
        {record("", 4, {0x11, 0x24}), true, 0x24},
        {record("0x20", 4, {0x11, 0x26}), true, 0x26},  // the record wins over the text
        {record("0x22", 4, {0x10, 0x20}), true, 0x22},  // no valid attribute: the text
        {record("", 1, {0x02}), true, 0x02},
        {record("", 4, {0x10, 0x22}), false, 0},  // the record says its word is not valid
        {record("", 9, {1, 0x22}), false, 0},
        {std::string("\0\0\4\0", 4), false, 0},  // cut short
        {"0xzz", false, 0},
        {"junk", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        uint8_t attributes = 0;
        const bool parsed = posix::parse_dos_attributes(
            reinterpret_cast<const uint8_t*>(c.value.data()), c.value.size(), &attributes);
        EXPECT_EQ(parsed, c.parsed) << ::testing::PrintToString(c.value);
        if (parsed) {
            EXPECT_EQ(attributes, c.attributes) << ::testing::PrintToString(c.value);
        }
    }
}

TEST_F(PosixHost, AttributesFromModeNameAndDevice) {
    write_file("plain", "");
    write_file("locked", "");
    write_file(".profile", "");
    fs::create_directories(path("dir"));
    ::chmod(path("locked").c_str(), 0444);
    struct Case {
        const char* name;
        uint8_t error;
        uint16_t attributes;
    } cases[] = {
        {"plain", 0, 0x20},
        {"locked", 0, 0x21},
        {".profile", 0, 0x22},
        {"dir", 0, 0x10},
        {"con", 0, 0},
        {"lpt1:", 0, 0},
        {"missing", kFileNotFound, 0},
        {"nodir/x", kPathNotFound, 0},
    };
    for (const Case& c : cases) {
        const host::Answer a = host::attributes(c.name, 0, 0);
        EXPECT_EQ(a.error, c.error) << c.name;
        EXPECT_EQ(a.value, c.attributes) << c.name;
    }
}

TEST_F(PosixHost, RootTakesAFileOfAnotherUserThatSomeoneMayWriteAsWritable) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    write_file("theirs", "");
    write_file("nobodys", "");
    ASSERT_EQ(::chown(path("theirs").c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chown(path("nobodys").c_str(), 1234, 1234), 0);
    ::chmod(path("theirs").c_str(), 0644);
    ::chmod(path("nobodys").c_str(), 0444);
    EXPECT_EQ(host::attributes("theirs", 0, 0).value, 0x20);
    EXPECT_EQ(host::attributes("nobodys", 0, 0).value, 0x21);
    EXPECT_EQ(host::open("nobodys", kOpenReadWriteDenyAll).error, kAccessDenied);
}

TEST_F(PosixHost, SettingAttributesRoundTripsThroughTheExtendedAttribute) {
    write_file("f", "");
    // Read-only lives in the mode bits and works without extended attributes.
    ASSERT_EQ(host::attributes("f", 0x21, 1).error, 0);
    EXPECT_EQ(fs::status(path("f")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x21);
    ASSERT_EQ(host::attributes("f", 0x20, 1).error, 0);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x20);
    EXPECT_EQ(host::attributes("f", 0x30, 1).error, kAccessDenied);
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    for (uint16_t attributes : {0x27, 0x02, 0x24, 0x00, 0x20}) {
        ASSERT_EQ(host::attributes("f", attributes, 1).error, 0);
        EXPECT_EQ(host::attributes("f", 0, 0).value, attributes);
    }
    // What the host writes is the text.
    ASSERT_EQ(host::attributes("f", 0x22, 1).error, 0);
    char value[32] = {};
    const ssize_t n = ::getxattr(path("f").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    EXPECT_EQ(std::string(value, n > 0 ? n : 0), "0x22");
    // And what a file server wrote is read.
    const std::string server = record("", 4, {0x11, 0x26});
    ASSERT_EQ(::setxattr(path("f").c_str(), "user.DOSATTRIB", server.data(), server.size(), 0), 0);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x26);
    const char garbage[] = "\x07\x07";
    ASSERT_EQ(::setxattr(path("f").c_str(), "user.DOSATTRIB", garbage, 2, 0), 0);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x20);
}

// A file held open answers its record as it stands now, and a name that has
// come to stand for another file since answers that file's.
TEST_F(PosixHost, AnOpenFileAnswersItsRecordAsItStandsNow) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    write_file("f", "old");
    write_file("g", "new");
    const uint16_t h = open_ok("f", kOpenReadDenyWrite);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x20);
    ASSERT_EQ(::setxattr(path("f").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x22);
    ASSERT_EQ(::setxattr(path("g").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
    fs::rename(path("g"), path("f"));
    EXPECT_EQ(host::attributes("f", 0, 0).value, 0x24);
    EXPECT_EQ(read_all(h), "old");
    (void)host::close(h);
}

// Waits, a second at most, for the clock the file times come from to move
// past the file's ctime, so that a search vouches for the record it reads.
void wait_past_ctime(const std::string& file) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    for (int i = 0; i < 1000; ++i) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec ||
            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        ::usleep(1000);
    }
}

// Every later call of these two system calls fails, or with `action`
// SECCOMP_RET_KILL_PROCESS ends the child; for a child only.
bool refuse_calls(long first, long second = -1, uint32_t action = SECCOMP_RET_ERRNO | EPERM) {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(first), 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(second), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether this machine lets a child refuse itself calls (a sandbox may not):
// the checks that a call is not made are left out where it does not.
bool calls_can_be_refused() {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(refuse_calls(__NR_getppid) ? 0 : 2);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The source a search has just reached answers the record the search read
// while its open finds it unchanged, and a record changed in between as it
// stands now.
TEST_F(PosixHost, ASourceAnswersTheRecordOfItsSearchUnlessChangedSince) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    for (const char* name : {"a.txt", "b.txt"}) {
        write_file(name, "x");
        ASSERT_EQ(::setxattr(path(name).c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
        wait_past_ctime(path(name));
    }
    const auto source_attributes = [&](const char* name) {
        const uint16_t h = open_ok(name, kOpenReadDenyWrite);
        const uint16_t value = host::attributes(name, 0, 0).value;
        (void)host::close(h);
        return value;
    };
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", kAttrHidden, &area).error, 0);
    EXPECT_EQ(found_name(area), "a.txt");
    ASSERT_EQ(::setxattr(path("a.txt").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
    EXPECT_EQ(source_attributes("a.txt"), 0x24);
    // Unchanged, the file's record needs no further read: one that fails
    // would answer a file without one.
    if (calls_can_be_refused()) {
        EXPECT_EXIT(
            {
                if (!refuse_calls(__NR_fgetxattr)) std::_Exit(2);
                if (host::find_next(&area).error != 0 || found_name(area) != "b.txt") std::_Exit(3);
                std::_Exit(source_attributes("b.txt") == 0x22 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // The search ends, so that it lends no spelling to the tests after.
    while (host::find_next(&area).error == 0) {
    }
}

TEST_F(PosixHost, ASetOfASourcesAttributesIsSeenWhileItIsOpen) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    write_file("a.txt", "x");
    ASSERT_EQ(::setxattr(path("a.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    wait_past_ctime(path("a.txt"));
    FindData area{};
    ASSERT_EQ(host::find_first("*.txt", kAttrHidden, &area).error, 0);
    const uint16_t h = open_ok("a.txt", kOpenReadDenyWrite);
    EXPECT_EQ(host::attributes("a.txt", 0, 0).value, 0x22);
    // The program's own set: the open handle still shows the file as the
    // search saw it, but the record the search read holds no longer.
    ASSERT_EQ(host::attributes("a.txt", kAttrArchive, 1).error, 0);
    EXPECT_EQ(host::attributes("a.txt", 0, 0).value, kAttrArchive);
    (void)host::close(h);
    while (host::find_next(&area).error == 0) {
    }
}

// The set of attributes that follows a writer's close lands on the file as
// the close left it: read-only as it was made, or with the permissions of
// the source whose date it carries.
TEST_F(PosixHost, ASetAfterACloseTakesTheFileAsTheCloseLeftIt) {
    write_file("source", "s");
    ::chmod(path("source").c_str(), 0444);
    const bool xattrs = has_user_xattrs();
    struct Case {
        const char* name;
        uint16_t made;  // the attributes create is given
        bool carries;   // the source's date, and so its permissions
        uint16_t set;
    } cases[] = {
        {"plain", 0, false, 0x20},       {"locked", 0, false, 0x21},
        {"unlocked", 0x01, false, 0x20}, {"relocked", 0x01, false, 0x21},
        {"carried", 0, true, 0x20},      {"hidden", 0, false, 0x22},
        {"system", 0x04, false, 0x20},
    };
    for (const Case& c : cases) {
        if (!xattrs && (c.set & 0x06) != 0) continue;
        SCOPED_TRACE(c.name);
        uint16_t time = 0;
        uint16_t date = 0;
        if (c.carries) {
            const uint16_t source = open_ok("source", kOpenReadDenyWrite);
            host::copies_from(source, Making::kWholeCopy);
            ASSERT_EQ(host::file_time(0, source, &time, &date).error, 0);
            (void)host::close(source);
        }
        const host::Answer a = host::create(c.name, c.made);
        ASSERT_EQ(a.error, 0);
        if (c.carries) {
            ASSERT_EQ(host::file_time(1, a.value, &time, &date).error, 0);
        }
        EXPECT_EQ(host::write(a.value, "x", 1).value, 1);
        ASSERT_EQ(host::close(a.value).error, 0);
        host::call_begins();
        ASSERT_EQ(host::attributes(c.name, c.set, 1).error, 0);
        EXPECT_EQ(host::attributes(c.name, 0, 0).value, c.set);
        EXPECT_EQ(read_file(c.name), "x");
    }
    // After any other call, or under another name, the set takes the file
    // as it stands: here made read-only by someone else. Each call begins as
    // the system services begin it.
    const host::Answer a = host::create("changed", 0);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(host::close(a.value).error, 0);
    host::call_begins();
    EXPECT_EQ(host::attributes("changed", 0, 0).value, 0x20);
    ::chmod(path("changed").c_str(), 0444);
    host::call_begins();
    ASSERT_EQ(host::attributes("changed", 0x20, 1).error, 0);
    EXPECT_EQ(host::attributes("changed", 0, 0).value, 0x20);
    const host::Answer b = host::create("other", 0);
    ASSERT_EQ(b.error, 0);
    ASSERT_EQ(host::close(b.value).error, 0);
    host::call_begins();
    ASSERT_EQ(host::attributes("source", 0x20, 1).error, 0);
    EXPECT_EQ(host::attributes("source", 0, 0).value, 0x20);
    // Straight after the close the set looks at the file no further.
    const host::Answer c = host::create("unseen", 0);
    ASSERT_EQ(c.error, 0);
    ASSERT_EQ(host::close(c.value).error, 0);
    if (calls_can_be_refused()) {
        EXPECT_EXIT(
            {
                if (!refuse_calls(__NR_newfstatat, __NR_statx)) std::_Exit(2);
                host::call_begins();
                std::_Exit(host::attributes("unseen", 0x21, 1).error);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(host::attributes("unseen", 0, 0).value, 0x21);
    }
}

// A file the program makes starts with the read and write bits of the
// source it said the file is made of, less the umask, and so is never open
// to more users while it is written than when it is done; an existing file
// a whole copy replaces is narrowed to that before it is written. What the
// program said decides it, never the order of the calls around: the
// source's date read or not, the source closed before the create or after
// the last close, another file opened and dated in between, the file closed
// and opened again between chunks.
TEST_F(PosixHost, ANewFileIsNeverWiderWhileWrittenThanWhenDone) {
    const mode_t mask = ::umask(022);
    const auto mode_of = [&](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(path(name).c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    for (const auto& [name, mode] : {std::pair{"shared", 0640}, std::pair{"private", 0600},
                                     std::pair{"tool", 0750}, std::pair{"open", 0666}}) {
        write_file(name, "s");
        ::chmod(path(name).c_str(), static_cast<mode_t>(mode));
    }
    constexpr Making kWhole = Making::kWholeCopy;
    constexpr Making kJoined = Making::kJoined;
    struct Case {
        const char* name;
        const char* source;  // the file named as what it is made of; null: con
        Making making;
        mode_t existing;  // the destination's bits before, 0 when there is none
        mode_t while_written;
        mode_t done;
    };
    std::vector<Case> cases = {
        {"whole", "shared", kWhole, 0, 0640, 0640},
        {"whole tool", "tool", kWhole, 0, 0640, 0750},
        // A joined file is no wider than its sources.
        {"joined", "shared", kJoined, 0, 0640, 0640},
        {"joined tool", "tool", kJoined, 0, 0640, 0640},
        {"made private", "private", kJoined, 0, 0600, 0600},
        {"joined open", "open", kJoined, 0, 0644, 0644},
        {"from con", nullptr, kJoined, 0, 0600, 0644},
        {"replaces open", "private", kWhole, 0666, 0600, 0600},
        {"replaces set-id", "shared", kWhole, 04766, 0740, 0640},
        {"replaces narrower", "shared", kWhole, 0600, 0600, 0640},
        {"joined onto", "shared", kJoined, 0606, 0606, 0606},
    };
    // A directory's default ACL, which the kernel takes in place of the
    // umask, widens nothing: the file is made with the umask already taken.
    ::mkdir(path("acl").c_str(), 0755);
    struct {
        uint32_t version = 2;
        struct {
            uint16_t tag, perm;
            uint32_t id;
        } entries[3] = {{0x01, 7, ~0u}, {0x04, 7, ~0u}, {0x20, 7, ~0u}};  // everyone rwx
    } acl;
    if (::setxattr(path("acl").c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0) {
        cases.push_back({"acl/whole", "open", kWhole, 0, 0644, 0644});
    }
    enum Order { kPlain, kUndated, kSourceOpenToTheEnd, kAnotherBetween, kOrders };
    const auto another_file = [&] {
        uint16_t time = 0;
        uint16_t date = 0;
        const uint16_t other = open_ok("open", kOpenReadDenyWrite);
        EXPECT_EQ(host::file_time(0, other, &time, &date).error, 0);
        (void)host::close(other);
    };
    for (const Case& c : cases) {
        for (int order = kPlain; order < kOrders; ++order) {
            for (const bool chunked : {false, true}) {
                const std::string dest =
                    std::string(c.name) + "." + std::to_string(order) + (chunked ? "c" : "");
                SCOPED_TRACE(dest);
                if (c.existing != 0) {
                    write_file(dest, "old");
                    ::chmod(path(dest).c_str(), c.existing);
                }
                uint16_t time = 0;
                uint16_t date = 0;
                const uint16_t source = open_ok(c.source != nullptr ? c.source : "con", 0x20);
                host::copies_from(source, c.making);
                if (order != kUndated) {
                    ASSERT_EQ(host::file_time(0, source, &time, &date).error, 0);
                }
                if (order != kSourceOpenToTheEnd) (void)host::close(source);
                if (order == kAnotherBetween) another_file();
                const host::Answer a = host::create(dest.c_str(), 0);
                ASSERT_EQ(a.error, 0);
                uint16_t handle = a.value;
                const mode_t while_written = mode_of(dest);
                EXPECT_EQ(while_written, c.while_written);
                EXPECT_EQ(host::write(handle, "x", 1).value, 1);
                if (chunked) {
                    host::closes_between_chunks(handle);
                    ASSERT_EQ(host::close(handle).error, 0);
                    EXPECT_EQ(mode_of(dest), c.while_written);
                    if (order == kAnotherBetween) another_file();
                    handle = open_ok(dest.c_str(), kOpenReadWriteDenyAll);
                    uint32_t end = 0;
                    ASSERT_EQ(host::seek(handle, 0, 2, &end).error, 0);
                    EXPECT_EQ(host::write(handle, "y", 1).value, 1);
                }
                if (c.making == kWhole) {
                    ASSERT_EQ(host::file_time(1, handle, &time, &date).error, 0);
                }
                ASSERT_EQ(host::close(handle).error, 0);
                if (order == kSourceOpenToTheEnd) (void)host::close(source);
                const mode_t done = mode_of(dest);
                EXPECT_EQ(done, c.done);
                EXPECT_EQ(while_written & 07077 & ~done, 0u);
                EXPECT_EQ(read_file(dest), chunked ? "xy" : "x");
            }
        }
    }
    ::umask(mask);
    // Made as it ends, a whole copy's file needs no change at its close.
    if (calls_can_be_refused()) {
        EXPECT_EXIT(
            {
                // A failed change would go unseen: any call ends the child.
                if (!refuse_calls(__NR_fchmod, __NR_fchmodat, SECCOMP_RET_KILL_PROCESS))
                    std::_Exit(2);
                uint16_t time = 0;
                uint16_t date = 0;
                const uint16_t source = open_ok("shared", kOpenReadDenyWrite);
                host::copies_from(source, kWhole);
                if (host::file_time(0, source, &time, &date).error != 0) std::_Exit(3);
                (void)host::close(source);
                const host::Answer a = host::create("unchanged", 0);
                if (a.error != 0 || host::file_time(1, a.value, &time, &date).error != 0)
                    std::_Exit(4);
                std::_Exit(host::close(a.value).error);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(mode_of("unchanged"), 0640 & ~mask);
    }
}

// Each further source of a join narrows the file the join made before its
// bytes come: it admits no one a source does not, while written and done.
TEST_F(PosixHost, AJoinIsNoWiderThanItsNarrowestSource) {
    const mode_t mask = ::umask(022);
    const auto mode_of = [&](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(path(name).c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    for (const auto& [name, mode] : {std::pair{"open", 0666}, std::pair{"shared", 0640},
                                     std::pair{"tool", 0750}, std::pair{"private", 0600}}) {
        write_file(name, name);
        ::chmod(path(name).c_str(), static_cast<mode_t>(mode));
    }
    struct Case {
        std::vector<const char*> sources;   // null: con
        std::vector<mode_t> while_written;  // after each source's first byte
        mode_t done;
    } cases[] = {
        {{"open", "shared", "private"}, {0644, 0640, 0600}, 0600},
        {{"tool", "open"}, {0640, 0640}, 0640},
        {{"open", "open"}, {0644, 0644}, 0644},
        {{nullptr, "shared"}, {0600, 0600}, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.done));
        uint16_t handle = 0;
        for (size_t i = 0; i < c.sources.size(); ++i) {
            const uint16_t source =
                open_ok(c.sources[i] != nullptr ? c.sources[i] : "con", kOpenReadDenyWrite);
            host::copies_from(source, i == 0 ? Making::kJoined : Making::kJoinedNext);
            if (i == 0) {
                const host::Answer a = host::create("joined", 0);
                ASSERT_EQ(a.error, 0);
                handle = a.value;
            }
            EXPECT_EQ(mode_of("joined"), c.while_written[i]) << i;
            EXPECT_EQ(host::write(handle, "x", 1).value, 1);
            (void)host::close(source);
        }
        ASSERT_EQ(host::close(handle).error, 0);
        EXPECT_EQ(mode_of("joined"), c.done);
        ::unlink(path("joined").c_str());
    }
    ::umask(mask);
}

TEST_F(PosixHost, ReadOnlyFilesRefuseWritingEvenForRoot) {
    write_file("ro.txt", "keep");
    ::chmod(path("ro.txt").c_str(), 0444);
    EXPECT_EQ(host::open("ro.txt", kOpenReadWriteDenyAll).error, kAccessDenied);
    EXPECT_EQ(host::open("ro.txt", 0x01).error, kAccessDenied);
    EXPECT_EQ(host::create("ro.txt", 0).error, kAccessDenied);
    EXPECT_EQ(host::remove("ro.txt").error, kAccessDenied);
    EXPECT_EQ(read_file("ro.txt"), "keep");
    const uint16_t h = open_ok("ro.txt", kOpenReadDenyWrite);
    EXPECT_EQ(read_all(h), "keep");
    EXPECT_EQ(host::write(h, "x", 1).error, kAccessDenied);
    // A directory is no file to open, create or delete.
    fs::create_directories(path("d"));
    EXPECT_EQ(host::open("d", 0).error, kAccessDenied);
    EXPECT_EQ(host::create("d", 0).error, kAccessDenied);
    EXPECT_EQ(host::remove("d").error, kAccessDenied);
}

TEST_F(PosixHost, CreatedWithAttributes) {
    const host::Answer a = host::create("made", kAttrReadOnly);
    ASSERT_EQ(a.error, 0);
    EXPECT_EQ(host::write(a.value, "abc", 3).value, 3);  // writable through its handle
    EXPECT_EQ(host::close(a.value).error, 0);
    EXPECT_EQ(read_file("made"), "abc");
    EXPECT_EQ(host::attributes("made", 0, 0).value, 0x21);
}

// A file just made has no record, so making it plain skips the removal; a
// record given to it since must still be removed.
TEST_F(PosixHost, ANewFileMadePlainLosesARecordGivenSince) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    for (const bool hidden_first : {false, true}) {
        SCOPED_TRACE(hidden_first);
        fs::remove(path("new"));
        const host::Answer a = host::create("new", 0);
        ASSERT_EQ(a.error, 0);
        EXPECT_EQ(host::close(a.value).error, 0);
        if (hidden_first) {
            ASSERT_EQ(host::attributes("new", 0x22, 1).error, 0);
        }
        ASSERT_EQ(host::attributes("new", 0x20, 1).error, 0);
        EXPECT_EQ(host::attributes("new", 0, 0).value, 0x20);
        EXPECT_LT(::getxattr(path("new").c_str(), "user.DOSATTRIB", nullptr, 0), 0);
    }
}

// A file the program made plain once and another process hid since is made
// plain again when the program writes it anew: what the program knew of the
// file it made no longer holds once it finds the file there.
TEST_F(PosixHost, AFileMadeAgainLosesARecordAnotherGaveIt) {
    if (!has_user_xattrs()) GTEST_SKIP() << "no user extended attributes here";
    const auto copy_plain = [&] {
        const host::Answer a = host::create("again", 0);
        ASSERT_EQ(a.error, 0);
        EXPECT_EQ(host::close(a.value).error, 0);
        ASSERT_EQ(host::attributes("again", 0x20, 1).error, 0);
    };
    copy_plain();
    ASSERT_EQ(::setxattr(path("again").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    copy_plain();
    EXPECT_EQ(host::attributes("again", 0, 0).value, 0x20);
    EXPECT_LT(::getxattr(path("again").c_str(), "user.DOSATTRIB", nullptr, 0), 0);
}

}  // namespace
