// Placeholder until destination naming lands.
#include "copy/dest_name.h"
bool make_dest_name(char*, const char*) { return true; }
