// listing/console/console.h - the console: the controlling terminal and its
// keyboard, reached apart from standard output. Without a terminal, console
// text goes to standard error as plain text and there is no keyboard.
#ifndef LISTING_CONSOLE_CONSOLE_H_
#define LISTING_CONSOLE_CONSOLE_H_

// 1 when standard output is a character device (a terminal, /dev/null).
int stdout_is_console();

// Opens the console; call once at start, after console mode is decided and
// before any console output. In console mode the terminal is switched to
// unbuffered keys without echo and without output processing; its settings
// are restored at every end of the run, signals included.
void console_open(int console_mode);

// 1 when there is a terminal: a keyboard and a screen that understands the
// status line, attributes and the bell.
int console_has_terminal();

// Screen rows (the terminal's height, 25 when it can't be had).
int console_rows();

// "\r" returns to column 0, "\n" moves one row down, byte 7 rings the bell.
void console_write(const char* text);
void console_print(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void console_putc(int c);

// Blanks from the cursor to the end of its row; the cursor stays.
void console_clear_eol();

// Attribute byte: foreground bits 0-2, intensity bit 3, background bits 4-6,
// blink bit 7. The normal attribute is 0x07 and shows in the terminal's own
// colours; 0x70 shows as inverse video.
void console_set_attr(int attribute);
int console_get_attr();

// Waits for a key and returns its byte without echo. A cursor or function
// key arrives as 0 and then one byte naming it; end of input reads as ESC.
int console_getkey();

// Non-zero when a key is waiting (it stays waiting); 0 without a keyboard.
int console_key_waiting();

// While on, Ctrl-C arrives as the key 3 instead of interrupting the run
// (the pager's prompt).
void console_catch_break(int on);

// Gives a pending interrupt the chance to end a long run.
void poll_break();

#endif  // LISTING_CONSOLE_CONSOLE_H_
