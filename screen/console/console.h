// screen/console/console.h - the console: the controlling terminal and its
// keyboard, reached apart from standard output. Without a terminal, console
// text goes to standard error as plain text and there is no keyboard.
#ifndef SCREEN_CONSOLE_CONSOLE_H_
#define SCREEN_CONSOLE_CONSOLE_H_

#include <cstddef>

// 1 when standard output is a character device (a terminal, /dev/null).
int stdout_is_console();

// 1 when standard output is a pipe or a socket: the program that reads it
// may write to the same screen as the console.
int stdout_is_pipe();

// Opens the console; call once at start, after console mode is decided and
// before any console output. It reads the locale's character set, for the
// C1 controls (below), and changes no other part of the program's locale.
// In console mode the terminal is switched to single keys without echo and
// without output processing (input typed ahead stays waiting); its settings
// and normal video are restored by console_close, by SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGPIPE (which then end the process as they would
// have, through console_end_by_signal), and while stopped by Ctrl-Z. Not in
// console mode the terminal only shows console text: it is neither changed
// nor read, but those signals still erase a status line that shows.
// Signals ignored at start stay ignored.
void console_open(int console_mode);

// Gives the terminal back at the end of the run: console text still held
// back is written, then normal video returns, a status line or prompt that
// shows is erased, the listing's line is ended where the run left it open
// (console mode), so that the shell starts on an empty row, and the user's
// settings return. Called once, by end_run; nothing reaches the console
// after it.
void console_close();

// Ends the process by `signal_number`, as its default action would, after
// giving the terminal back in a way that is safe in a signal handler, as
// console_close does (normal video, a status line or prompt erased or the
// listing's line ended, the user's settings), while console text still
// held back is dropped. The console's
// own signal handlers end the run here, and so does a closed pipe, which
// ends kesta as it ends any filter.
[[noreturn]] void console_end_by_signal(int signal_number);

// 1 when there is a terminal: a keyboard and a screen that understands the
// status line, attributes and the bell.
int console_has_terminal();

// Screen rows and columns: the terminal's height and width, following a
// resize; 25 rows and 80 columns when they can't be had.
int console_rows();
int console_columns();

// Say whether a status line, or the pager's prompt, shows (1) or not (0),
// so that the run's end, a signal's too, can erase it. Set it before the
// text is written and clear it once the text is erased.
void console_status_shown(int shown);
void console_prompt_shown(int shown);

// "\r" returns to column 0, "\n" moves one row down, byte 7 rings the bell.
void console_write(const char* text);
void console_print(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void console_putc(int c);

// Text from outside the program (a document's text, a file name, an
// argument) must not act on the terminal: on a terminal each byte of it
// that is a control shows as "?", one for one, so that no count and no
// column changes. Controls are the bytes 0 to 31 and 127, and the C1
// controls of the locale's character set: in UTF-8 and in the C locale the
// pairs 0xC2 0x80 to 0xC2 0x9F (both bytes), in an 8-bit set such as ISO
// 8859 the bytes 0x80 to 0x9F. Without a terminal (plain text on standard
// error) every byte passes, as console_write passes it.
//
// As console_write, for such text (a status text, a message that holds a
// name).
void console_write_text(const char* text);
// As console_putc, for one byte of such text (the listing's); a 0xC2 waits
// for the next byte, which may make it a control.
void console_put_text(int c);
// When standard output is the terminal itself, rewrites text[0..length),
// which is about to go there, in the same way, keeping its line feeds
// (standard output's line ends); otherwise leaves it as it is.
void console_make_safe_for_stdout(char* text, std::size_t length);

// Writes out console text still held back; output to standard output in
// console mode calls it first, so that the two reach the screen in order.
void console_flush();

// Blanks from the cursor to the end of its row; the cursor stays. Where the
// terminal takes no escape sequences (TERM "dumb", empty or unset), by
// spaces over what was written on the row and "\r" back to its start, where
// the program always clears.
void console_clear_eol();

// Colours of marked words, the foreground alone, so that the terminal's
// own background stays: a mark's colour, or the terminal's own (0).
constexpr int console_colour_normal = 0;
constexpr int console_colour_deleted = 1;   // red
constexpr int console_colour_inserted = 2;  // green
constexpr int console_colour_moved = 3;     // cyan

// 1 when words may be coloured: console mode on a terminal that is
// standard output itself (not /dev/null, not another terminal), with the
// environment variable NO_COLOR unset or empty and TERM set and not
// "dumb". Decided once, by console_open.
int console_can_colour();

// Shows the text that follows in `colour`; nothing when colours can't be
// shown. Every way the run ends (console_close, console_end_by_signal)
// gives the terminal its own colour back, a stop by Ctrl-Z too until the
// run goes on; console_set_attr also ends a colour.
void console_set_colour(int colour);

// Attribute byte: foreground bits 0-2, intensity bit 3, background bits 4-6,
// blink bit 7. The normal attribute is 0x07 and shows in the terminal's own
// colours; 0x70 shows as inverse video. A terminal that takes no escape
// sequences shows every attribute as the normal one.
void console_set_attr(int attribute);
int console_get_attr();

// Waits for a key and returns its byte without echo. A cursor or function
// key arrives as 0 and then one byte naming it (never 3 or 27); a lone ESC
// is 27. End of input or an error on the terminal (it has gone: a hang-up)
// gives console_hung_up; no keyboard at all reads as ESC. While Ctrl-C is
// caught (console_catch_break, the prompt), the run going on after a stop
// (Ctrl-Z, then `fg`) before a key comes ends the wait with
// console_continued: the shell's messages may have pushed the prompt away.
constexpr int console_continued = -1;
constexpr int console_hung_up = -2;
int console_getkey();

// Non-zero when a key is waiting, the second byte of a key included (it
// stays waiting), or when the terminal has gone; 0 without a keyboard (not
// in console mode, no terminal).
int console_key_waiting();

// For a console_hung_up: the run ends as the hang-up ends it, by SIGHUP
// (through console_end_by_signal, SIGHUP unblocked for it), even where
// end of input came before the signal or the signal is blocked. Returns
// only where SIGHUP was ignored when the run started (nohup), for the
// caller to end the run itself.
void console_end_by_hang_up();

// While on, Ctrl-C arrives as the key 3 instead of interrupting the run
// (the pager's prompt); Ctrl-Z and Ctrl-\ keep their effect.
void console_catch_break(int on);

// A document read from the terminal that the keyboard is (kesta /dev/stdin
// typed there) is typed as anywhere else: when descriptor `fd` is that
// terminal in console mode, the user's own settings come back, so that what
// is typed shows and the end-of-input key ends the text, and 1 is returned;
// console_take_back_keyboard then puts single keys back in force. Returns 0,
// changing nothing, for any other descriptor.
int console_lend_keyboard(int fd);
void console_take_back_keyboard();

#endif  // SCREEN_CONSOLE_CONSOLE_H_
