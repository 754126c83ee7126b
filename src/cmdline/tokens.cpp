// Splitting a command into names, separators and the switches behind names.
#include "cmdline/tokens.h"

#include "sys/name_bytes.h"
#include "sys/settings.h"

namespace {

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool is_separator(char ch) {
    return ch == '+' || ch == '=' || ch == ',';
}

// A separator or any byte of 20h or below ends the characters of a name.
bool is_name_end(char ch) {
    return is_separator(ch) || static_cast<uint8_t>(ch) <= 0x20;
}

// A control character that is neither the end nor a blank.
bool is_stray_control(char ch) {
    return ch != '\0' && !is_blank(ch) && static_cast<uint8_t>(ch) < 0x20;
}

char* skip_name(char* at) {
    while (!is_name_end(*at)) ++at;
    return at;
}

}  // namespace

bool is_letter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool starts_switch(char ch, char before, bool behind_group) {
    // The switch character never matches the NUL, so a scan never passes the end.
    if (ch == '\0' || ch != switch_char) return false;
    // A dash is a common name character on a system whose switch character
    // is '-', so there one starts a switch only where a switch can stand
    // apart from a name: after a blank, or right behind a group ('-a-b').
    if (!DASHES_IN_NAMES || switch_char != '-') return true;
    return is_blank(before) || behind_group;
}

bool switch_at(const char* line, const char* at) {
    if (*at == '\0' || *at != switch_char) return false;
    if (at == line) return true;
    return starts_switch(at[0], at[-1], is_letter(at[-1]));
}

char* skip_switch(char* at) {
    ++at;
    if (*at == '\0') return at;
    // The letters of a group ('/ab') belong to the switch, as the option
    // parser reads them; otherwise a later letter would become a name of its
    // own, and 'x+y /ab' would write a file b.
    if (!is_letter(*at)) return at + name_char_size(at);
    while (is_letter(*at)) ++at;
    return at;
}

char* skip_blanks(char* at) {
    while (is_blank(*at)) ++at;
    return at;
}

void remove_blanks(char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (!is_blank(*in)) *out++ = *in;
    }
    *out = '\0';
}

char* count_names(char* text, uint8_t* count) {
    *count = 0;
    char* last = text;
    char* p = text;
    while (*p != '\0') {
        ++*count;
        last = p;
        p = skip_name(p);
        // A control character where a name begins is an empty name of its
        // own and is stepped over, so that the count always ends; the caller
        // cuts its line at such a character before the count matters.
        if (p == last && is_stray_control(*p)) ++p;
        p = skip_blanks(p);
        while (switch_at(text, p)) p = skip_blanks(skip_switch(p));
        if (is_separator(*p)) p = skip_blanks(p + 1);
    }
    return last;
}

char* next_name(char* at, char* separator) {
    char* end = skip_name(at);
    char* p = skip_blanks(end);
    // Switches behind the name, and the blanks before them, stay in its text
    // for the option parser.
    while (switch_at(at, p)) {
        end = skip_switch(p);
        p = skip_blanks(end);
    }
    // The separator is taken before the NUL is written, which may land on it.
    if (is_separator(*p)) {
        *separator = *p;
        *end = '\0';
        return skip_blanks(p + 1);
    }
    *separator = *p == '\0' ? '\0' : ' ';
    *end = '\0';
    return p;
}
