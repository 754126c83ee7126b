// The VELTRIX_ settings the Linux host reads from the environment.
#pragma once

#include <string>
#include <string_view>

namespace posix {

// The value of a VELTRIX_ setting without the blanks and tabs around it, as
// a shell line or a configuration file easily leaves them; false when the
// setting is absent.
bool read_setting(const char* name, std::string* value);
// The same in place, pointing into the environment.
bool setting_view(const char* name, std::string_view* value);

}  // namespace posix
