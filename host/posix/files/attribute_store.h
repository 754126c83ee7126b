// A Linux file's DOS attributes: read-only in its permissions, hidden,
// system and archive in its user.DOSATTRIB record.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace posix {

// Read-only is the absence of every write permission.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
bool is_read_only(const struct stat& st);
// The hidden, system and archive bits of a file's record, archive when it
// has none readable; `fd`, when not -1, is the file open, whose record is
// then read through it rather than by the path.
uint8_t recorded_bits(const std::string& path, int fd = -1);
// The attribute word of an existing entry whose record gave `recorded`.
uint8_t attributes_from(uint8_t recorded, std::string_view leaf, const struct stat& st);
// The attribute word of an existing entry, its record read as above.
uint8_t attributes_of(const std::string& path, const std::string& leaf, const struct stat& st,
                      int fd = -1);
// Writes the hidden, system and archive bits as the user.DOSATTRIB text;
// silently nothing where the filesystem keeps no user attributes.
void write_dos_attributes(const std::string& path, uint8_t attributes);
// Removes the record; `st` is the file's, which may be known to have none.
void clear_dos_attributes(const std::string& path, const struct stat& st);
// A create opened the file `st` describes: made new, with no record, or
// found there.
void note_create(const struct stat& st, bool made_new);
// Parses a user.DOSATTRIB value in either form; false when it cannot.
bool parse_dos_attributes(const uint8_t* value, size_t length, uint8_t* attributes);

}  // namespace posix
