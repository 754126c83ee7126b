// The order of a search's matches is that of DOS names, which are capitals:
// the simulated machine lists them so too.
#include "fixture.h"

namespace {

TEST_F(PosixHost, MatchesComeInTheOrderOfTheNamesInCapitals) {
    // '_' and '`' lie between the capitals and the small letters, '^' before '_'.
    for (const char* f : {"a_b", "ab", "a`c", "A^", "aZ", "a1"}) write_file(f, "");
    std::string names;
    FindData area{};
    for (host::Answer a = host::find_first("a*", 0, &area); a.error == 0;
         a = host::find_next(&area)) {
        names += std::string(names.empty() ? "" : " ") + found_name(area);
    }
    EXPECT_EQ(names, "a1 ab aZ A^ a_b a`c");
}

}  // namespace
