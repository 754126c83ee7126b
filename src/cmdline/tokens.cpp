// Placeholder until the argument tokens land.
#include "cmdline/tokens.h"
char* skip_blanks(char* at) { while (*at == ' ' || *at == '\t') ++at; return at; }
void remove_blanks(char*) {}
char* count_names(char* text, uint8_t* count) { *count = 0; return text; }
char* next_name(char* at, char* separator) { *separator = 0; return at; }
