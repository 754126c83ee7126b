// Placeholder until the path names land.
#include "cmdline/paths.h"
uint16_t device_index;
bool has_wildcard(const char*) { return false; }
char* final_component(char* name) { return name; }
const char* final_component(const char* name) { return name; }
bool is_file_name(const char*) { return false; }
void expand_directory(char*) {}
bool is_device_name(char*) { return false; }
bool is_drive_pair(const char*, const char*) { return false; }
char* password_suffix(char* name) { return name; }
const char* password_suffix(const char* name) { return name; }
