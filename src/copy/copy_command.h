// The copy command: the analysis of one line and the walk over its files.
#pragma once

// Runs one command; the line is changed in place. All outcomes are reported
// on the console.
void copy_command(char* line);
