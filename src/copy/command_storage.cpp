// The working storage of one copy command.
#include "copy/command_storage.h"

CommandStorage command_storage;
