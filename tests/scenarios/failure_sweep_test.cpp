// Every form of the walk under every failure the machine can give it: a break
// at each system call, each failing call with each error it can answer, and
// the disk filling at each chunk boundary and inside a chunk. Whatever
// happens, no source changes, an existing destination is complete, as it
// was, or deleted where the rules delete it (never made anew from other
// sources), the count line tells the truth, and handles, memory and the
// verify setting are given back.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenarios/scenario.h"

namespace {

constexpr uint16_t kOldDate = 0x1234;
constexpr uint16_t kOldTime = 0x5678;
constexpr uint32_t kChunk = 59904;

// Longer than two chunks, with no end-of-file character.
std::string big_bytes() {
    std::string bytes;
    for (uint32_t i = 0; i < 2 * kChunk + 10000; ++i) bytes += static_cast<char>('0' + i % 10);
    return bytes;
}

struct FixtureFile {
    std::string path;
    std::string bytes;
};

const std::vector<FixtureFile>& fixture_files() {
    static const std::vector<FixtureFile> files = {
        {"c:\\a", "aa\x1a!"},         {"c:\\b", "bb"},
        {"c:\\old", "old"},           {"c:\\one.txt", "1\r\n"},
        {"c:\\two.txt", "2\x1atail"}, {"c:\\one.lst", "l1"},
        {"c:\\big", big_bytes()},     {"c:\\d\\kept", "kept"},
        {"c:\\sub\\a", "sa\x1ax"},    {"a:\\s", big_bytes()},
    };
    return files;
}

void build_machine() {
    sim::reset();
    sim::add_drive('a');
    sim::add_drive('b');
    sim::make_dir("c:\\d");
    sim::make_dir("c:\\sub");
    for (const FixtureFile& f : fixture_files()) {
        sim::put_file(f.path, f.bytes, 0x20, kOldDate, kOldTime);
    }
}

// What a command may do to a file it names as its destination.
enum class Dest : uint8_t {
    made,      // created (or replaced): a failure deletes it
    appended,  // its own first source: what it held always stays
    renewed,   // '+,,': only its date may change
};

struct Command {
    const char* tail;
    std::vector<std::pair<const char*, Dest>> dests;
    const char* console_input = "";
    char full_drive = 'c';
    bool device_dest = false;
};

const Command kCommands[] = {
    {" a old", {{"c:\\old", Dest::made}}},
    {" /b /v big new", {{"c:\\new", Dest::made}}},
    {" *.txt d", {{"c:\\d\\one.txt", Dest::made}, {"c:\\d\\two.txt", Dest::made}}},
    {" *.txt *.bak", {{"c:\\one.bak", Dest::made}, {"c:\\two.bak", Dest::made}}},
    {" a+b old", {{"c:\\old", Dest::made}}},
    {" b+a a", {{"c:\\a", Dest::made}}},
    {" a+b", {{"c:\\a", Dest::appended}}},
    {" /b big+b", {{"c:\\big", Dest::appended}}},
    {" *.txt+,,", {{"c:\\one.txt", Dest::renewed}, {"c:\\two.txt", Dest::renewed}}},
    {" sub\\a+,,", {{"c:\\sub\\a", Dest::renewed}}},
    {" *.txt+*.lst *.all", {{"c:\\one.all", Dest::made}, {"c:\\two.all", Dest::made}}},
    {" con old", {{"c:\\old", Dest::made}}, "typed\x1a"},
    {" a prn", {}, "", 'c', true},
    {" /b a:s b:s", {{"b:\\s", Dest::made}}, "", 'b'},
};

// The calls that can fail, each with the errors it can answer.
const std::map<sim::Call, std::vector<uint8_t>> kFailures = {
    {sim::Call::create, {kPathNotFound, kTooManyOpenFiles, kAccessDenied}},
    {sim::Call::open,
     {kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied, kSharingViolation}},
    {sim::Call::read, {kAccessDenied, kInvalidHandle}},
    {sim::Call::write, {kAccessDenied, kInvalidHandle}},
    {sim::Call::seek, {kInvalidFunction, kInvalidHandle}},
    {sim::Call::attributes, {kFileNotFound, kPathNotFound, kAccessDenied}},
    {sim::Call::find_first, {kFileNotFound, kPathNotFound, kNoMoreFiles}},
    {sim::Call::find_next, {kNoMoreFiles}},
    {sim::Call::file_time, {kInvalidFunction, kInvalidHandle}},
    {sim::Call::true_name, {kFileNotFound, kPathNotFound}},
    {sim::Call::remove, {kFileNotFound, kAccessDenied}},
    {sim::Call::resize_block, {kInsufficientMemory}},
};

// Bytes the disk takes before it is full: the edges of every chunk and
// points inside them.
const uint32_t kRoom[] = {0,
                          1,
                          2,
                          3,
                          4,
                          5,
                          30000,
                          kChunk - 1,
                          kChunk,
                          kChunk + 1,
                          90000,
                          2 * kChunk - 1,
                          2 * kChunk,
                          2 * kChunk + 1,
                          2 * kChunk + 9999,
                          2 * kChunk + 10000,
                          2 * kChunk + 10001};

enum class Trouble : uint8_t { failed_call, full_disk, broken };

std::map<std::string, std::optional<sim::File>> snapshot(const Command& c) {
    std::map<std::string, std::optional<sim::File>> files;
    for (const FixtureFile& f : fixture_files()) files[f.path] = sim::file(f.path);
    for (const auto& [path, kind] : c.dests) files[path] = sim::file(path);
    return files;
}

bool same_file(const std::optional<sim::File>& a, const std::optional<sim::File>& b) {
    if (!a || !b) return !a && !b;
    return a->bytes == b->bytes && a->attributes == b->attributes && a->date == b->date &&
           a->time == b->time;
}

// Whether `bytes` is part of `whole` from its start, closed with the one
// end-of-file byte an ASCII destination gets.
bool part_of(const std::string& bytes, const std::string& whole) {
    if (whole.compare(0, bytes.size(), bytes) == 0) return true;
    return !bytes.empty() && bytes.back() == '\x1a' &&
           whole.compare(0, bytes.size() - 1, bytes, 0, bytes.size() - 1) == 0;
}

// The count the command printed last, or -1 when it printed none.
int printed_count(const std::string& output) {
    const std::string tail = " File(s) copied\r\r\n";
    if (output.size() < tail.size() + 8 ||
        output.compare(output.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    return std::stoi(output.substr(output.size() - tail.size() - 8, 8));
}

class FailureSweep : public Scenario {
  protected:
    // Runs the command once under `trouble` and checks what it left.
    void check_run(const Command& c, Trouble trouble, const std::string& what,
                   const std::map<std::string, std::optional<sim::File>>& before,
                   const std::map<std::string, std::optional<sim::File>>& complete,
                   const std::string& complete_printer) {
        SCOPED_TRACE(std::string(c.tail) + " with " + what);
        sim::script_console_input(c.console_input);
        const sim::Run run = sim::run(c.tail);
        const bool broken = trouble == Trouble::broken && run.exit_code == 1;
        if (trouble != Trouble::broken) {
            EXPECT_EQ(run.exit_code, 0);
        }
        const auto after = snapshot(c);

        int counted_least = 0;
        int counted_most = 0;
        for (const FixtureFile& f : fixture_files()) {
            bool named = false;
            for (const auto& [path, kind] : c.dests) named = named || f.path == path;
            if (!named) {
                EXPECT_TRUE(same_file(after.at(f.path), before.at(f.path))) << f.path;
            }
        }
        for (const auto& [path, kind] : c.dests) {
            SCOPED_TRACE(path);
            const auto& was = before.at(path);
            const auto& now = after.at(path);
            const auto& whole = complete.at(path);
            ASSERT_TRUE(whole);
            const bool failed_call = trouble == Trouble::failed_call;
            if (kind == Dest::renewed) {
                ASSERT_TRUE(now);
                EXPECT_EQ(now->bytes, was->bytes);
                const bool renewed = now->date != was->date || now->time != was->time;
                counted_least += renewed ? 1 : 0;
                // A date that could not be set on the open file goes unreported.
                counted_most += renewed || failed_call ? 1 : 0;
                continue;
            }
            if (kind == Dest::appended) {
                // Never made anew: what it held up to its end stays in front.
                ASSERT_TRUE(now) << "an appended destination was deleted";
                const std::string head = was->bytes.substr(0, was->bytes.find('\x1a'));
                EXPECT_EQ(now->bytes.compare(0, head.size(), head), 0)
                    << "lost its head: \"" << sim::escaped(now->bytes.substr(0, 40)) << "\"";
                counted_most += 1;
                continue;
            }
            if (!now || (was && now->bytes == was->bytes)) {
                // As it was, or deleted after failing: not counted, unless a
                // source before it failed and it became its own first source.
                counted_most += was && failed_call ? 1 : 0;
                continue;
            }
            if (now->bytes == whole->bytes) {
                if (trouble == Trouble::full_disk) {
                    EXPECT_EQ(now->attributes, whole->attributes);
                }
                counted_least += 1;
                counted_most += 1;
                continue;
            }
            if (broken) {
                EXPECT_TRUE(part_of(now->bytes, whole->bytes))
                    << "neither whole nor part of it: \"" << sim::escaped(now->bytes.substr(0, 40))
                    << "\"";
            } else if (trouble == Trouble::full_disk) {
                // A full disk deletes what it interrupts; only the closing
                // 0x1A, which nobody checks, may be missing.
                EXPECT_EQ(now->bytes + "\x1a", whole->bytes)
                    << "a part left by a full disk: \"" << sim::escaped(now->bytes.substr(0, 40))
                    << "\"";
                counted_least += 1;
            }
            // A skipped or failing source, or a destination that could not be
            // reopened, leaves what was written.
            counted_most += 1;
        }
        if (c.device_dest) {
            EXPECT_EQ(
                complete_printer.compare(0, sim::printer_output().size(), sim::printer_output()),
                0);
            counted_most += 1;
        }
        if (broken) return;

        const int count = printed_count(run.output);
        if (count >= 0) {
            EXPECT_GE(count, counted_least) << sim::escaped(run.output);
            EXPECT_LE(count, counted_most) << sim::escaped(run.output);
        } else {
            // Only a refused transfer buffer ends a command without the count.
            EXPECT_NE(run.output.find("Insufficient Memory"), std::string::npos)
                << sim::escaped(run.output);
        }
        EXPECT_EQ(sim::open_handles(), 0);
        EXPECT_FALSE(sim::memory_grown());
        EXPECT_FALSE(sim::verify_flag());
    }
};

TEST_F(FailureSweep, EveryFormUnderEveryFailure) {
    for (const Command& c : kCommands) {
        build_machine();
        const auto before = snapshot(c);
        sim::script_console_input(c.console_input);
        const sim::Run clean = sim::run(c.tail);
        ASSERT_EQ(clean.exit_code, 0) << c.tail;
        ASSERT_GE(printed_count(clean.output), 1) << c.tail << ": " << sim::escaped(clean.output);
        const auto complete = snapshot(c);
        const std::string complete_printer = sim::printer_output();
        const std::vector<sim::CallRecord> calls = sim::calls();

        for (size_t nth = 1; nth < calls.size(); ++nth) {
            build_machine();
            sim::break_at_call(static_cast<int>(nth));
            check_run(c, Trouble::broken,
                      "a break at call " + std::to_string(nth) + " (" +
                          sim::call_name(calls[nth - 1].call) + ")",
                      before, complete, complete_printer);
        }
        const sim::CallRecord* shrink = nullptr;
        for (const sim::CallRecord& record : calls) {
            if (record.call == sim::Call::resize_block) shrink = &record;
        }
        ASSERT_NE(shrink, nullptr);
        const sim::CallRecord& last_resize = *shrink;
        for (const auto& [call, errors] : kFailures) {
            int nth = 0;
            for (const sim::CallRecord& record : calls) {
                if (record.call != call) continue;
                ++nth;
                // The program's own messages ignore a failed write.
                if (call == sim::Call::write && record.name == "CON") continue;
                // Memory the machine will not take back stays with the program.
                if (call == sim::Call::resize_block && &record == &last_resize) continue;
                for (const uint8_t error : errors) {
                    build_machine();
                    sim::fail_call(call, nth, error);
                    check_run(c, Trouble::failed_call,
                              std::string(sim::call_name(call)) + " " + std::to_string(nth) +
                                  " failing with " + std::to_string(error),
                              before, complete, complete_printer);
                }
            }
        }
        for (const uint32_t room : kRoom) {
            build_machine();
            sim::disk_fills_after(c.full_drive, room);
            check_run(c, Trouble::full_disk, "room for " + std::to_string(room) + " bytes", before,
                      complete, complete_printer);
        }
    }
}

}  // namespace
