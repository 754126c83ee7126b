// The settings the program takes from the system.
#include "sys/settings.h"

char switch_char;
char path_separator[2];
int16_t current_drive;

void reset_settings() {
    switch_char = '/';
    path_separator[0] = '\\';
    path_separator[1] = '\0';
    current_drive = 0;
}
