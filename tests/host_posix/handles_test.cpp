// Handles: the table, seeking, DOS dates both ways, sharing between opens
// and between processes, the devices, verify and the errno table.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "fixture.h"
#include "posix/base/errors.h"
#include "posix/files/making.h"
#include "posix/files/verify.h"
#include "shared/sharing.h"

namespace {

time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void set_mtime(const std::string& file, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST_F(PosixHost, HandleTableReadWriteAndSeek) {
    std::vector<uint16_t> open_handles;
    write_file("f", "0123456789");
    for (int i = 0; i < 20; ++i) {
        const host::Answer a = host::open("f", 0);
        ASSERT_EQ(a.error, 0);
        EXPECT_EQ(a.value, 5 + i);
        open_handles.push_back(a.value);
    }
    EXPECT_EQ(host::open("f", 0).error, kTooManyOpenFiles);
    EXPECT_EQ(host::create("g", 0).error, kTooManyOpenFiles);
    for (uint16_t h : open_handles) EXPECT_EQ(host::close(h).error, 0);
    EXPECT_EQ(host::close(5).error, kInvalidHandle);
    EXPECT_EQ(host::read(30, nullptr, 0).error, kInvalidHandle);
    EXPECT_EQ(host::open("f", 0x03).error, kInvalidAccessCode);

    const uint16_t h = open_ok("f", kOpenReadWriteDenyAll);
    uint32_t position = 0;
    ASSERT_EQ(host::seek(h, 0, 2, &position).error, 0);
    EXPECT_EQ(position, 10u);
    ASSERT_EQ(host::seek(h, 3, 0, &position).error, 0);
    char buffer[4] = {};
    EXPECT_EQ(host::read(h, buffer, 4).value, 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    ASSERT_EQ(host::seek(h, static_cast<uint32_t>(-2), 1, &position).error, 0);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(host::seek(h, static_cast<uint32_t>(-20), 1, &position).error, kAccessDenied);
    EXPECT_EQ(host::seek(h, 0, 3, &position).error, kInvalidFunction);
    EXPECT_EQ(host::write(h, "ab", 2).value, 2);
    // A write of nothing sets the file's end at the position.
    EXPECT_EQ(host::write(h, buffer, 0).error, 0);
    EXPECT_EQ(host::close(h).error, 0);
    EXPECT_EQ(read_file("f"), "01234ab");
}

TEST_F(PosixHost, DosDatesBothWays) {
    write_file("f", "");
    struct Case {
        time_t when;
        uint16_t time;
        uint16_t date;
    } cases[] = {
        {local_time(2001, 3, 7, 13, 45, 59), 0x6DBD, 0x2A67},  // seconds halved
        {local_time(1980, 1, 1, 0, 0, 0), 0x0000, 0x0021},
        {local_time(1979, 12, 31, 23, 59, 59), 0x0000, 0x0021},  // before 1980
        {0, 0x0000, 0x0021},
        {local_time(2107, 12, 31, 23, 59, 58), 0xBF7D, 0xFF9F},
    };
    for (const Case& c : cases) {
        set_mtime(path("f"), c.when);
        const uint16_t h = open_ok("f", 0);
        uint16_t time = 0, date = 0;
        ASSERT_EQ(host::file_time(0, h, &time, &date).error, 0);
        EXPECT_EQ(time, c.time) << c.when;
        EXPECT_EQ(date, c.date) << c.when;
        (void)host::close(h);
    }
    // Set through a handle that goes on writing: the date given survives.
    const uint16_t h = open_ok("f", kOpenReadWriteDenyAll);
    uint16_t time = 0x6DBD, date = 0x2A67;
    ASSERT_EQ(host::file_time(1, h, &time, &date).error, 0);
    EXPECT_EQ(host::write(h, "later", 5).value, 5);
    uint16_t t2 = 0, d2 = 0;
    ASSERT_EQ(host::file_time(0, h, &t2, &d2).error, 0);
    EXPECT_EQ(t2, 0x6DBD);
    ASSERT_EQ(host::close(h).error, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, local_time(2001, 3, 7, 13, 45, 58));
    EXPECT_EQ(host::file_time(0, 9, &t2, &d2).error, kInvalidHandle);
    // Stamps given one after another, alike but for one field.
    const struct {
        uint16_t time;
        uint16_t date;
        time_t when;
    } given[] = {
        {0x6DBD, 0x2A68, local_time(2001, 3, 8, 13, 45, 58)},
        {0x6DBD, 0x2A67, local_time(2001, 3, 7, 13, 45, 58)},
        {0x6DBC, 0x2A67, local_time(2001, 3, 7, 13, 45, 56)},
    };
    for (const auto& g : given) {
        const uint16_t w = open_ok("f", kOpenReadWriteDenyAll);
        uint16_t gt = g.time, gd = g.date;
        ASSERT_EQ(host::file_time(1, w, &gt, &gd).error, 0);
        ASSERT_EQ(host::close(w).error, 0);
        ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, g.when) << std::hex << g.time << " " << g.date;
    }
}

// A read handle answers the file's date as it is when asked, after this
// program has changed the file through another handle since the open.
TEST_F(PosixHost, ReadHandleDateFollowsLaterWrites) {
    constexpr uint8_t kReadDenyNone = 0x40, kReadWriteDenyNone = 0x42;
    write_file("f", "data");
    const time_t old = local_time(2001, 3, 7, 13, 45, 58);
    for (const bool close_writer : {false, true}) {
        set_mtime(path("f"), old);
        const uint16_t reader = open_ok("f", kReadDenyNone);
        const uint16_t writer = open_ok("f", kReadWriteDenyNone);
        uint16_t time = 0x0000, date = 0x0021;  // 1980-01-01, given at close
        if (close_writer) {
            ASSERT_EQ(host::file_time(1, writer, &time, &date).error, 0);
            ASSERT_EQ(host::close(writer).error, 0);
        } else {
            ASSERT_EQ(host::write(writer, "more", 4).value, 4);
        }
        uint16_t t = 0, d = 0;
        ASSERT_EQ(host::file_time(0, reader, &t, &d).error, 0);
        if (close_writer) {
            EXPECT_EQ(d, 0x0021);
            EXPECT_EQ(t, 0x0000);
        } else {
            EXPECT_NE(d, 0x2A67);  // now, not 2001
        }
        (void)host::close(reader);
        if (!close_writer) (void)host::close(writer);
    }
}

// A read handle reads what the file holds when it reads, not what it held
// when opened: a file grown since is read to its new end, from any position.
TEST_F(PosixHost, ReadsGoToTheFilesEndAsItIsNow) {
    constexpr uint8_t kReadDenyNone = 0x40, kReadWriteDenyNone = 0x42;
    write_file("f", "0123");
    const uint16_t reader = open_ok("f", kReadDenyNone);
    const uint16_t writer = open_ok("f", kReadWriteDenyNone);
    uint32_t position = 0;
    ASSERT_EQ(host::seek(writer, 0, 2, &position).error, 0);
    ASSERT_EQ(host::write(writer, "4567", 4).value, 4);
    char buffer[16] = {};
    ASSERT_EQ(host::read(reader, buffer, 2).value, 2);
    EXPECT_EQ(host::read(reader, buffer, sizeof buffer).value, 6);
    EXPECT_EQ(std::string(buffer, 6), "234567");
    EXPECT_EQ(host::read(reader, buffer, sizeof buffer).value, 0);
    ASSERT_EQ(host::seek(reader, 1, 0, &position).error, 0);
    ASSERT_EQ(host::write(writer, "89", 2).value, 2);
    EXPECT_EQ(host::read(reader, buffer, sizeof buffer).value, 9);
    EXPECT_EQ(std::string(buffer, 9), "123456789");
    (void)host::close(writer);
    (void)host::close(reader);
}

TEST_F(PosixHost, SharingModesBetweenOpens) {
    write_file("f", "data");
    struct Case {
        uint8_t first;
        uint8_t second;
        uint8_t error;
    } cases[] = {
        {kOpenReadDenyWrite, kOpenReadDenyWrite, 0},
        {kOpenReadDenyWrite, kOpenReadCompat, 0},
        {kOpenReadDenyWrite, kOpenReadWriteDenyAll, kSharingViolation},
        {kOpenReadDenyWrite, 0x42, kSharingViolation},  // read/write, deny none
        {kOpenReadWriteDenyAll, kOpenReadCompat, kSharingViolation},
        {kOpenReadWriteDenyAll, kOpenReadDenyWrite, kSharingViolation},
        {0x42, kOpenReadDenyWrite, kSharingViolation},  // someone writes: no deny-write
        {0x30, kOpenReadCompat, kSharingViolation},     // deny read
        {0x30, 0x41, 0},                                // write only past a deny-read
        {kOpenReadCompat, kOpenReadCompat, 0},
        // A writer in compatibility mode shares the file with no other open.
        {0x02, 0x02, kSharingViolation},
        {0x02, kOpenReadDenyWrite, kSharingViolation},
        {0x02, 0x40, kSharingViolation},  // read, deny none
        {0x40, 0x02, kSharingViolation},
        // Opens that share with no one, writing or only reading.
        {kOpenReadWriteDenyAll, kOpenReadWriteDenyAll, kSharingViolation},
        {kOpenReadWriteDenyAll, 0x41, kSharingViolation},  // write, deny none
        {0x02, kOpenReadWriteDenyAll, kSharingViolation},
        {0x10, 0x40, kSharingViolation},  // read, deny all
        {0x40, 0x10, kSharingViolation},
        {0x10, 0x02, kSharingViolation},
        {0x02, 0x10, kSharingViolation},
    };
    for (const Case& c : cases) {
        const uint16_t first = open_ok("f", c.first);
        const host::Answer second = host::open("f", c.second);
        EXPECT_EQ(second.error, c.error) << std::hex << int(c.first) << " then " << int(c.second);
        if (second.error == 0) (void)host::close(second.value);
        (void)host::close(first);
    }
    // A create over a file held deny-write is refused before anything is cut,
    // and so is deleting a file someone has open.
    const uint16_t held = open_ok("f", kOpenReadDenyWrite);
    EXPECT_EQ(host::create("f", 0).error, kSharingViolation);
    EXPECT_EQ(host::remove("f").error, kSharingViolation);
    EXPECT_EQ(read_file("f"), "data");
    (void)host::close(held);
    const host::Answer created = host::create("f", 0);
    ASSERT_EQ(created.error, 0);
    (void)host::close(created.value);
    EXPECT_EQ(read_file("f"), "");
    // Two creates of one name: the second is refused and cuts nothing.
    const host::Answer writing = host::create("f", 0);
    ASSERT_EQ(writing.error, 0);
    ASSERT_EQ(host::write(writing.value, "mine", 4).value, 4);
    EXPECT_EQ(host::create("f", 0).error, kSharingViolation);
    EXPECT_EQ(read_file("f"), "mine");
    (void)host::close(writing.value);
}

// Every pair of opens as the sharing rule decides it between processes: the
// host's own opens are each their own user's.
TEST_F(PosixHost, EveryPairOfOpensAsTheSharingRule) {
    write_file("f", "data");
    for (uint8_t first = 0; first < 0x50; first = (first & 7) == 2 ? first + 0x0e : first + 1) {
        for (uint8_t second = 0; second < 0x50;
             second = (second & 7) == 2 ? second + 0x0e : second + 1) {
            const hostshared::OpenMode held{static_cast<uint8_t>(first & 7),
                                            static_cast<DosSharing>(first >> 4)};
            const hostshared::OpenMode wanted{static_cast<uint8_t>(second & 7),
                                              static_cast<DosSharing>(second >> 4)};
            const uint16_t opened = open_ok("f", first);
            const host::Answer answer = host::open("f", second);
            EXPECT_EQ(answer.error == 0, hostshared::opens_share(held, wanted, false))
                << std::hex << int(first) << " then " << int(second);
            if (answer.error == 0) (void)host::close(answer.value);
            (void)host::close(opened);
        }
    }
}

TEST_F(PosixHost, CreateThroughADanglingLinkIsRefused) {
    fs::create_symlink(path("elsewhere"), path("link"));
    EXPECT_EQ(host::create("link", 0).error, kAccessDenied);
    EXPECT_FALSE(fs::exists(path("elsewhere")));
}

// A name that appears between the lookup and the exclusive create is opened
// as it is: a link planted there is not followed, to a file or nowhere.
TEST_F(PosixHost, ALinkPlantedAtTheCreateIsNotWrittenThrough) {
    write_file("target", "theirs");
    for (const char* names : {"target", "nowhere"}) {
        SCOPED_TRACE(names);
        const posix::Resolved& r = posix::resolve("planted", posix::Intent::create);
        ASSERT_FALSE(r.exists);
        fs::create_symlink(path(names), path("planted"));
        bool created = false;
        struct stat st {};
        posix::MadeAt at;
        at.leaf = r.leaf;
        const int fd = posix::open_for_create(r, posix::about_to_change(r), &created, &st, &at);
        if (fd >= 0) ::close(fd);
        posix::forget_made(&at);
        EXPECT_EQ(fd, -EACCES);
        fs::remove(path("planted"));
    }
    EXPECT_EQ(read_file("target"), "theirs");
    EXPECT_FALSE(exists("nowhere"));
    // A name that another program made a file of meanwhile is that file.
    const posix::Resolved& r = posix::resolve("theirs", posix::Intent::create);
    ASSERT_FALSE(r.exists);
    write_file("theirs", "");
    bool created = true;
    struct stat st {};
    posix::MadeAt at;
    const int fd = posix::open_for_create(r, posix::about_to_change(r), &created, &st, &at);
    EXPECT_GE(fd, 0);
    EXPECT_FALSE(created);
    if (fd >= 0) ::close(fd);
    posix::forget_made(&at);
}

// A failed file goes from the directory it was made in, and only while it
// is still there: whatever its name has come to name meanwhile (its
// directory renamed and another made in its place, a linked directory
// switched, the file itself replaced) is left alone. So is the file paused
// between chunks, whose reopen takes up that file or none.
TEST_F(PosixHost, AFailedFileGoesOnlyFromWhereItWasMade) {
    enum Swap { kDirectoryRenamed, kLinkSwitched, kFileReplaced, kFileRenamed };
    struct Case {
        const char* name;     // as the program names it
        const char* made_at;  // where the program's file lies after the swap; null: gone
        Swap swap;
    };
    const Case cases[] = {
        {"d/f", "moved/f", kDirectoryRenamed},
        {"link/f", "a/f", kLinkSwitched},
        {"d/f", nullptr, kFileReplaced},
        {"d/f", "d/mine", kFileRenamed},
    };
    const auto swap = [&](Swap how) {
        switch (how) {
            case kDirectoryRenamed:
                fs::rename(path("d"), path("moved"));
                break;
            case kLinkSwitched:
                fs::remove(path("link"));
                fs::create_symlink(path("b"), path("link"));
                write_file("b/f", "theirs");
                return;
            case kFileReplaced:
                fs::remove(path("d/f"));
                break;
            case kFileRenamed:
                fs::rename(path("d/f"), path("d/mine"));
                break;
        }
        write_file("d/f", "theirs");
    };
    for (const bool paused : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (paused ? " paused" : ""));
            fs::create_directories(path("d"));
            fs::create_directories(path("a"));
            fs::create_symlink(path("a"), path("link"));
            const host::Answer a = host::create(c.name, 0);
            ASSERT_EQ(a.error, 0);
            ASSERT_EQ(host::write(a.value, "part", 4).value, 4);
            if (paused) {
                host::closes_between_chunks(a.value);
                ASSERT_EQ(host::close(a.value).error, 0);
            }
            swap(c.swap);
            if (paused) {
                const host::Answer again = host::open(c.name, kOpenReadWriteDenyAll);
                if (c.made_at != nullptr && std::string(c.made_at) != "d/mine") {
                    // Still where it was made, under its name: the file itself.
                    ASSERT_EQ(again.error, 0);
                    EXPECT_EQ(host::write(again.value, "more", 4).value, 4);
                    host::discards(again.value);
                    ASSERT_EQ(host::close(again.value).error, 0);
                } else {
                    EXPECT_NE(again.error, 0);
                }
            } else {
                host::discards(a.value);
                ASSERT_EQ(host::close(a.value).error, 0);
            }
            const bool there = c.made_at != nullptr && std::string(c.made_at) != "d/mine";
            EXPECT_EQ(host::remove(c.name).error, there ? 0 : kFileNotFound);
            if (c.made_at != nullptr) {
                EXPECT_EQ(exists(c.made_at), !there);
            }
            EXPECT_EQ(read_file(c.name), "theirs");
            for (const char* dir : {"d", "a", "b", "link", "moved"}) fs::remove_all(path(dir));
        }
    }
    // Made read-only while paused, it refuses writing and its delete as any
    // file does.
    const host::Answer a = host::create("ro", 0);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(host::write(a.value, "x", 1).value, 1);
    host::closes_between_chunks(a.value);
    ASSERT_EQ(host::close(a.value).error, 0);
    ::chmod(path("ro").c_str(), 0444);
    EXPECT_EQ(host::open("ro", kOpenReadWriteDenyAll).error, kAccessDenied);
    EXPECT_EQ(host::remove("ro").error, kAccessDenied);
    EXPECT_EQ(read_file("ro"), "x");
}

// A file closed between two chunks that another program opened meanwhile
// cannot be taken up again; it is this program's own unfinished file, and
// its delete is not refused for that open, which keeps what it opened. Any
// other file held open is not taken away.
TEST_F(PosixHost, AFilePausedBetweenChunksGoesThoughAnotherHoldsIt) {
    const host::Answer a = host::create("part", 0);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(host::write(a.value, "x", 1).value, 1);
    host::closes_between_chunks(a.value);
    ASSERT_EQ(host::close(a.value).error, 0);
    // Another open of its own, as another program's is.
    const uint16_t other = open_ok("part", kOpenReadDenyWrite);
    EXPECT_EQ(host::open("part", kOpenReadWriteDenyAll).error, kSharingViolation);
    EXPECT_EQ(host::remove("part").error, 0);
    EXPECT_FALSE(exists("part"));
    EXPECT_EQ(read_all(other), "x");
    (void)host::close(other);

    const host::Answer b = host::create("done", 0);
    ASSERT_EQ(b.error, 0);
    ASSERT_EQ(host::close(b.value).error, 0);
    const uint16_t reader = open_ok("done", kOpenReadDenyWrite);
    EXPECT_EQ(host::remove("done").error, kSharingViolation);
    EXPECT_TRUE(exists("done"));
    (void)host::close(reader);
}

// Another process's open, held until this one is through: a reader that
// denies writing lets readers in; a file it is writing lets no one in.
TEST_F(PosixHost, SharingHoldsBetweenProcesses) {
    constexpr uint8_t kReadDenyNone = 0x40;
    struct Case {
        bool child_creates;
        uint8_t reader_error;
    } cases[] = {{false, 0}, {true, kSharingViolation}};
    for (const Case& c : cases) {
        write_file("f", "precious");
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (uint16_t h = 5; h < 25; ++h) (void)host::close(h);
            const host::Answer a =
                c.child_creates ? host::create("f", 0) : host::open("f", kOpenReadDenyWrite);
            if (a.error == 0 && c.child_creates) (void)host::write(a.value, "theirs", 6);
            const char state = a.error == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &state, 1);
            char ignored;
            (void)!::read(done[0], &ignored, 1);
            ::_exit(0);
        }
        char state = 0;
        ASSERT_EQ(::read(ready[0], &state, 1), 1);
        ASSERT_EQ(state, 'y');
        const std::string held = read_file("f");
        EXPECT_EQ(host::create("f", 0).error, kSharingViolation);
        EXPECT_EQ(host::open("f", kOpenReadWriteDenyAll).error, kSharingViolation);
        EXPECT_EQ(host::remove("f").error, kSharingViolation);
        for (const uint8_t mode : {uint8_t{kOpenReadDenyWrite}, kReadDenyNone}) {
            const host::Answer reader = host::open("f", mode);
            EXPECT_EQ(reader.error, c.reader_error) << c.child_creates << " " << int(mode);
            if (reader.error == 0) (void)host::close(reader.value);
        }
        EXPECT_EQ(read_file("f"), held);
        (void)!::write(done[1], "x", 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        const host::Answer after = host::open("f", kOpenReadWriteDenyAll);
        EXPECT_EQ(after.error, 0);
        (void)host::close(after.value);
        for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    }
}

// Data copied to con that does not reach standard output is not taken as
// written: a full output is a short count, a closed pipe an error. The
// program's own messages on handle 1 ignore both.
TEST_F(PosixHost, ConWritesThatFailAreNotCounted) {
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const host::Answer con = host::create("con", 0);
    ASSERT_EQ(con.error, 0);

    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ::dup2(full, STDOUT_FILENO);
    const host::Answer short_write = host::write(con.value, "abc", 3);
    const host::Answer message = host::write(1, "abc", 3);

    // The program ignores SIGPIPE, so a closed pipe answers EPIPE.
    void (*const before)(int) = ::signal(SIGPIPE, SIG_IGN);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    const host::Answer broken = host::write(con.value, "abc", 3);
    ::signal(SIGPIPE, before);

    ::dup2(saved, STDOUT_FILENO);
    for (int fd : {saved, full, pipe_ends[1]}) ::close(fd);
    (void)host::close(con.value);
    EXPECT_EQ(short_write.error, 0);
    EXPECT_EQ(short_write.value, 0);
    EXPECT_EQ(message.value, 3);
    EXPECT_NE(broken.error, 0);
}

TEST_F(PosixHost, Devices) {
    // nul swallows writes and reads nothing.
    const host::Answer nul = host::create("nul", 0);
    ASSERT_EQ(nul.error, 0);
    EXPECT_EQ(host::write(nul.value, "abc", 3).value, 3);
    char buffer[8];
    EXPECT_EQ(host::read(nul.value, buffer, 8).value, 0);
    (void)host::close(nul.value);
    // Printer and serial port without a file to stand for them.
    for (const char* name : {"prn", "lpt1:", "aux", "com1"}) {
        EXPECT_EQ(host::open(name, 0).error, kAccessDenied) << name;
        EXPECT_EQ(host::create(name, 0).error, kAccessDenied) << name;
    }
    EXPECT_EQ(host::remove("con").error, kAccessDenied);
    // With them: the printer appends, the serial port reads and writes.
    write_file("printer", "old;");
    write_file("serial", "in");
    ::setenv("VELTRIX_PRN", path("printer").c_str(), 1);
    ::setenv("VELTRIX_AUX", path("serial").c_str(), 1);
    for (const char* name : {"prn", "lpt1"}) {
        const host::Answer p = host::create(name, 0);
        ASSERT_EQ(p.error, 0);
        EXPECT_EQ(host::write(p.value, name, 3).value, 3);
        EXPECT_EQ(host::read(p.value, buffer, 1).error, kAccessDenied);
        (void)host::close(p.value);
    }
    EXPECT_EQ(read_file("printer"), "old;prnlpt");
    const uint16_t aux = open_ok("aux", kOpenReadWriteDenyAll);
    EXPECT_EQ(host::read(aux, buffer, 1).value, 1);
    EXPECT_EQ(buffer[0], 'i');
    EXPECT_EQ(host::write(aux, "out", 3).value, 3);
    (void)host::close(aux);
    EXPECT_EQ(read_file("serial"), "inout");
    ::unsetenv("VELTRIX_PRN");
    ::unsetenv("VELTRIX_AUX");
}

// One byte of a file changed through a descriptor of its own.
void change_behind_the_handle(const std::string& file, size_t offset, char byte) {
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
    ::close(fd);
}

TEST_F(PosixHost, VerifiedWritesReadBack) {
    EXPECT_EQ(host::get_verify(), 0);
    host::set_verify(1);
    EXPECT_EQ(host::get_verify(), 1);
    const host::Answer a = host::create("v", 0);
    ASSERT_EQ(a.error, 0);
    const std::string data(70000 % 65536, 'q');
    EXPECT_EQ(host::write(a.value, data.data(), static_cast<uint16_t>(data.size())).value,
              data.size());
    EXPECT_EQ(host::write(a.value, "tail", 4).value, 4);
    EXPECT_EQ(host::commit(a.value).error, 0);
    // Bytes that do not read back as written, here changed behind the
    // handle's back, fail the check of the next commit, and only that one.
    EXPECT_EQ(host::write(a.value, "more", 4).value, 4);
    change_behind_the_handle(path("v"), data.size() + 5, 'X');
    EXPECT_EQ(host::commit(a.value).error, kFailOnCriticalError);
    EXPECT_EQ(host::commit(a.value).error, 0);
    // A write elsewhere than where the last one ended checks what came before.
    EXPECT_EQ(host::write(a.value, "end", 3).value, 3);
    change_behind_the_handle(path("v"), data.size() + 8, 'E');
    uint32_t position = 0;
    ASSERT_EQ(host::seek(a.value, 0, 0, &position).error, 0);
    EXPECT_EQ(host::write(a.value, "Q", 1).error, kFailOnCriticalError);
    (void)host::close(a.value);
    host::set_verify(0);
    EXPECT_EQ(read_file("v"), data + "tailmXreEnd");
}

// The checksum is CRC-32C, whichever way the processor computes it: split
// anywhere, the sum of the parts continued is the sum of the whole.
TEST(Checksum, IsCrc32cAcrossAnySplit) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    EXPECT_EQ(posix::checksum(0, bytes, check.size()), 0xE3069283u);
    for (size_t split = 0; split <= check.size(); ++split) {
        EXPECT_EQ(
            posix::checksum(posix::checksum(0, bytes, split), bytes + split, check.size() - split),
            0xE3069283u);
    }
}

TEST_F(PosixHost, AFullDiskAnswersAShortCount) {
    fs::create_directories(path("small"));
    if (::mount("tmpfs", path("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small filesystem here";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{path("small")};
    const host::Answer a = host::create("small/fill", 0);
    ASSERT_EQ(a.error, 0);
    const std::string chunk(60000, 'z');
    host::Answer w{};
    for (int i = 0; i < 4; ++i) {
        w = host::write(a.value, chunk.data(), static_cast<uint16_t>(chunk.size()));
        if (w.error != 0 || w.value < chunk.size()) break;
    }
    EXPECT_EQ(w.error, 0);
    EXPECT_LT(w.value, chunk.size());
    (void)host::close(a.value);
}

TEST(ErrnoTable, NearestDosCodes) {
    struct Case {
        int error;
        uint8_t dos;
    } cases[] = {
        {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},    {EMFILE, kTooManyOpenFiles},
        {ENFILE, kTooManyOpenFiles}, {EACCES, kAccessDenied},     {EPERM, kAccessDenied},
        {EROFS, kAccessDenied},      {EISDIR, kAccessDenied},     {EBADF, kInvalidHandle},
        {EEXIST, kFileExists},       {EIO, kFailOnCriticalError}, {ENOMEM, kInsufficientMemory},
        {EAGAIN, kSharingViolation}, {EPIPE, kAccessDenied},
    };
    for (const Case& c : cases) EXPECT_EQ(posix::dos_error(c.error), c.dos) << c.error;
    EXPECT_TRUE(posix::is_disk_full(ENOSPC));
    EXPECT_TRUE(posix::is_disk_full(EDQUOT));
    EXPECT_FALSE(posix::is_disk_full(EIO));
}

}  // namespace
