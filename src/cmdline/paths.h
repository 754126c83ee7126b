// Path names: classification and reshaping, with the path separator chosen
// at initialisation.
#pragma once

#include <stdint.h>

#include "sys/dos_names.h"

// Which reserved device the last successful is_device_name matched, as a
// Device.
extern uint16_t device_index;
// Path names keep nothing but device_index between commands; zero at start.
void reset_paths();

constexpr char PASSWORD_SEPARATOR = ';';

// The position just after the last ':' or path separator, or the start.
[[nodiscard]] char* final_component(char* name);
[[nodiscard]] const char* final_component(const char* name);
// True for one file, existing or new; false for a directory, a drive, a root,
// a pattern or the empty name. Asks the system for the attributes.
[[nodiscard]] bool is_file_name(const char* name);
// A name that stands for a directory becomes the pattern of all its files;
// the buffer must have room for four more characters.
void expand_directory(char* name);
// True for a bare reserved device name; drops a trailing ':' and sets
// device_index.
[[nodiscard]] bool is_device_name(char* name);
// The drive a name lies on, as its letter: the name's own prefix when more
// than the prefix is written, else the current drive's in lower case.
[[nodiscard]] char drive_letter(const char* name);
// The name after the prefix drive_letter reads, or the whole name.
[[nodiscard]] const char* past_drive(const char* name);
// One name on drive A: and the other on B:.
[[nodiscard]] bool is_drive_pair(const char* first, const char* second);
// The position of the first ';', or of the end.
[[nodiscard]] char* password_suffix(char* name);
[[nodiscard]] const char* password_suffix(const char* name);
