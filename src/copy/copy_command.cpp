// Placeholder until the copy command lands: it copies nothing and says nothing.
#include "copy/copy_command.h"
void copy_command(char*) {}
