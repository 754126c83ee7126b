// The copy walk: every file each source matches, to the count line.
#pragma once

// The second half of copy_command: from obtaining the transfer buffer to the
// count line.
void copy_walk();
