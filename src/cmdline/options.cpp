// Placeholder until the option switches land.
#include "cmdline/options.h"
int16_t parse_options(uint8_t, OptionMask* mask, const char*, char*) { *mask = 0; return 0; }
void erase_switch(char*) {}
char char_to_lower(char ch) { return ch; }
