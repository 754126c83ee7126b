// DOS attributes on Linux: read-only is the absence of write permission,
// hidden a leading '.', and hidden, system and archive the user.DOSATTRIB
// extended attribute, read in the plain hexadecimal text and in the
// versioned binary record, written as the text.
#include "posix/files/attribute_store.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sys/dos.h"

namespace posix {
namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr uint8_t kKeptBits = kAttrHidden | kAttrSystem | kAttrArchive;
constexpr size_t kMaxValue = 256;

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The binary record from `offset` on: a uint16 version, the same number again
// as the level of the union that follows, then 32-bit fields aligned to 4
// from the start of the value. Versions 3 to 5 hold valid flags then the
// attribute word; version 1 and the compatible 0xFFFF form the word first.
bool parse_record(const uint8_t* value, size_t length, size_t offset, uint8_t* attributes) {
    offset = (offset + 1) & ~static_cast<size_t>(1);
    if (offset + 4 > length) return false;
    const uint16_t version = u16(value + offset);
    if (u16(value + offset + 2) != version) return false;
    size_t field = (offset + 4 + 3) & ~static_cast<size_t>(3);
    switch (version) {
        case 1:
        case 0xFFFF:
            if (field + 4 > length) return false;
            *attributes = static_cast<uint8_t>(u32(value + field));
            return true;
        case 2:
        case 3:
        case 4:
        case 5: {
            if (field + 8 > length) return false;
            const uint32_t valid = u32(value + field);
            // Version 2 has plain flags in place of valid flags.
            if (version != 2 && (valid & 1u) == 0) return false;
            *attributes = static_cast<uint8_t>(u32(value + field + 4));
            return true;
        }
        default:
            return false;
    }
}

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parse_dos_attributes(const uint8_t* value, size_t length, uint8_t* attributes) {
    // A leading text: "0x20", possibly empty, ended by a NUL or the value's end.
    size_t text_end = 0;
    while (text_end < length && value[text_end] != 0) ++text_end;
    bool have_text = false;
    uint32_t text_value = 0;
    if (text_end > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        have_text = true;
        for (size_t i = 2; i < text_end; ++i) {
            const int digit = hex_digit(value[i]);
            if (digit < 0 || text_value > 0xFFFFFFu) {
                have_text = false;
                break;
            }
            text_value = text_value * 16 + static_cast<uint32_t>(digit);
        }
    }
    // A record after the text's NUL is the fuller account; prefer it.
    if (text_end < length && parse_record(value, length, text_end + 1, attributes)) return true;
    if (!have_text && parse_record(value, length, 0, attributes)) return true;
    if (!have_text) return false;
    *attributes = static_cast<uint8_t>(text_value);
    return true;
}

bool is_read_only(const struct stat& st) {
    // Root may write anything, so for root a file is read-only when nobody
    // may write it; for anyone else, when the permission class that applies
    // withholds writing.
    // The program never changes its user or its groups: read once.
    static const uid_t user = ::geteuid();
    if (user == 0) return (st.st_mode & kAnyWrite) == 0;
    if (user == st.st_uid) return (st.st_mode & S_IWUSR) == 0;
    static const std::vector<gid_t> groups = [] {
        const int wanted = ::getgroups(0, nullptr);
        std::vector<gid_t> all(wanted > 0 ? static_cast<size_t>(wanted) : 0);
        const int count = all.empty() ? 0 : ::getgroups(wanted, all.data());
        all.resize(count > 0 ? static_cast<size_t>(count) : 0);
        all.push_back(::getegid());
        return all;
    }();
    const bool in_group = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    if (in_group) return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

uint8_t recorded_bits(const std::string& path, int fd) {
    // A file without a readable record answers archive.
    uint8_t value[kMaxValue];
    const ssize_t length = fd >= 0 ? ::fgetxattr(fd, kDosAttrib, value, sizeof value)
                                   : ::getxattr(path.c_str(), kDosAttrib, value, sizeof value);
    uint8_t parsed = 0;
    if (length > 0 && parse_dos_attributes(value, static_cast<size_t>(length), &parsed)) {
        return parsed & kKeptBits;
    }
    return kAttrArchive;
}

uint8_t attributes_from(uint8_t recorded, std::string_view leaf, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    uint8_t attributes = recorded;
    if (!leaf.empty() && leaf[0] == '.') attributes |= kAttrHidden;
    if (is_read_only(st)) attributes |= kAttrReadOnly;
    return attributes;
}

uint8_t attributes_of(const std::string& path, const std::string& leaf, const struct stat& st,
                      int fd) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    return attributes_from(recorded_bits(path, fd), leaf, st);
}

namespace {

// The file this program's last create made new, while it still has no
// record: setting it plain again then needs no call. A create that finds
// the file there already forgets it, as by then another process may have
// given that file, or one on its inode, a record.
struct Plain {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
Plain plain;

}  // namespace

void note_create(const struct stat& st, bool made_new) {
    plain = made_new ? Plain{true, st.st_dev, st.st_ino} : Plain{};
}

void write_dos_attributes(const std::string& path, uint8_t attributes) {
    plain = Plain{};
    char text[8];
    const int length =
        std::snprintf(text, sizeof text, "0x%x", attributes & (kKeptBits | kAttrReadOnly));
    // Where the filesystem keeps no user attributes the bits are silently absent.
    (void)::setxattr(path.c_str(), kDosAttrib, text, static_cast<size_t>(length), 0);
}

void clear_dos_attributes(const std::string& path, const struct stat& st) {
    if (plain.known && plain.dev == st.st_dev && plain.ino == st.st_ino) return;
    (void)::removexattr(path.c_str(), kDosAttrib);
}

}  // namespace posix
