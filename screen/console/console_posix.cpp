// screen/console/console_posix.cpp - the console on a POSIX terminal: the
// controlling terminal for the screen and the keys, or, without one, plain
// text on standard error and no keyboard.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/console/colour_choice.h"
#include "screen/console/console.h"
#include "screen/console/control_bytes.h"
#include "screen/console/formatted_text.h"
#include "screen/console/write_all.h"

namespace {

// How long an ESC waits for the rest of a key's sequence. A terminal sends
// the whole sequence at once; a person can't type two keys this fast.
constexpr int escape_wait_ms = 50;

constexpr int normal_attribute = 0x07;

// All that the signal handlers read: each set before a handler that reads
// it can run, and never changed afterwards, or a sig_atomic_t. The ending
// signals' handler is installed as soon as the terminal is open, before
// the rest is set up: of these it reads `terminal`, plain_terminal and
// listing_on_terminal, set before it, and saved_settings only while
// settings_changed is 1, which is first set once all three settings are
// made. keyboard and the settings are set before the handlers of a stop
// and a continue, which read them, are installed.
// A handler touches nothing else in this file; above all not the bytes
// that console_putc holds back, which it could catch half queued or half
// written.
int terminal = -1;  // /dev/tty, or -1 without a controlling terminal
int keyboard;       // 1 when keys are read: console mode with a terminal
// 1 where TERM is "dumb", empty or unset: nothing sent may hold an escape
// sequence, so attributes are not shown and a row is erased with spaces.
int plain_terminal;
// 1 in console mode with a terminal: the listing is paged on the screen.
int listing_on_terminal;
struct termios saved_settings;   // as the user had them
struct termios paging_settings;  // single keys, no echo, no output processing
struct termios prompt_settings;  // the same, with Ctrl-C delivered as a key
volatile sig_atomic_t settings_changed;  // 1 while ours are in force
volatile sig_atomic_t catching_break;    // 1 while the prompt waits
// 1 while a document is read from the terminal with the user's settings.
volatile sig_atomic_t keyboard_lent;
volatile sig_atomic_t current_attribute = normal_attribute;
// The marks' colour, console_colour_normal for the terminal's own. Never
// normal while the screen may show a colour, so that a handler that finds
// it normal has nothing to put right: a colour is noted before it is
// written, and its end only after it is written.
volatile sig_atomic_t current_colour = console_colour_normal;
volatile sig_atomic_t size_stale = 1;  // the window may have been resized
volatile sig_atomic_t status_shown;    // 1 while a status line shows
volatile sig_atomic_t prompt_shown;    // 1 while the pager's prompt shows
// The characters written on the cursor's row from its start, as far as
// they reach: 0 when the cursor starts an empty row, where the shell's
// prompt may follow. While text is being written it is the most the row
// may hold, so that a signal then ends a line that may be open and erases
// all that a plain terminal's row may show.
volatile sig_atomic_t row_length;
// Spaces that can't wrap to the next row: the width less one.
volatile sig_atomic_t row_room = 79;
// 1 once the run went on after a stop while the prompt waited.
volatile sig_atomic_t continued_at_prompt;
int hang_up_ignored;  // SIGHUP was ignored when the run started (nohup)

int rows = 25;
int columns = 80;
int cursor_column;  // on its row, as row_length counts; main path only

// Text from outside the program, as the locale's character set writes its
// C1 controls; the stream holds the pager's 0xC2 that may begin one.
text_stream outside_text = {c1_two_bytes, 0};
int stdout_is_the_terminal;  // console mode on a terminal, not /dev/null
volatile sig_atomic_t colour_allowed;  // console_can_colour

// Bytes already read from the terminal but not yet delivered: the naming
// byte of a key's sequence, then a byte that followed an ESC.
int queued_key = -1;
int lookahead = -1;

// A closed pipe is among them: with standard output redirected, a status
// line may still show on the terminal.
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Console output is never checked: where write_all fails, that output just
// stops.

void set_settings(const struct termios* settings) {
  while (tcsetattr(terminal, TCSANOW, settings) < 0 && errno == EINTR) {
  }
}

// The terminal's colour numbers in the order of the attribute's colour
// bits (blue is bit 0 there, red bit 0 here).
const char ansi_colour[] = "04261537";

// Writes the sequence that selects `attribute` into `out` (24 bytes are
// enough) and returns its length. The normal attribute is the terminal's
// own colours, which need not be grey on black. Safe in a handler.
int attribute_sequence(int attribute, char* out) {
  const char* fixed = nullptr;
  if (attribute == normal_attribute)
    fixed = "\033[0m";
  if (attribute == 0x70)
    fixed = "\033[0;7m";
  if (fixed != nullptr) {
    int n = 0;
    while (fixed[n] != '\0') {
      out[n] = fixed[n];
      ++n;
    }
    return n;
  }
  int n = 0;
  for (const char* p = "\033[0;3"; *p != '\0'; ++p)
    out[n++] = *p;
  out[n++] = ansi_colour[attribute & 7];
  out[n++] = ';';
  out[n++] = '4';
  out[n++] = ansi_colour[(attribute >> 4) & 7];
  if (attribute & 0x08) {
    out[n++] = ';';
    out[n++] = '1';
  }
  if (attribute & 0x80) {
    out[n++] = ';';
    out[n++] = '5';
  }
  out[n++] = 'm';
  return n;
}

// Bytes of console_putc not yet written. The pager sends a byte at a time,
// and a system call for each makes a long listing crawl; everything else
// that reaches the screen, or waits for a key, writes these out first. Only
// the main path writes them: a signal's end drops what is held.
char pending[1024];
std::size_t pending_used;

// Writes text to the terminal, following where it leaves the cursor's row.
// "\r" goes to its start, "\n" to the start of an empty row below (the
// program's line ends are "\r\n"); text wrapped at the edge is counted on
// the row it began, which only ever needs a line end after it. Bell and
// backspace move nothing forward.
void write_to_terminal(const char* text, std::size_t length) {
  int column = cursor_column, reach = row_length, most = reach;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\n') {
      column = 0;
      reach = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0)
        --column;
    } else if (c != '\a') {
      if (++column > reach)
        reach = column;
      if (reach > most)
        most = reach;
    }
  }
  row_length = most;
  write_all(terminal, text, length);
  row_length = reach;
  cursor_column = column;
}

void flush_pending() {
  if (pending_used == 0)
    return;
  if (terminal >= 0) {
    write_to_terminal(pending, pending_used);
  } else {
    write_all(2, pending, pending_used);
  }
  pending_used = 0;
}

void queue_byte(char byte) {
  pending[pending_used++] = byte;
  if (pending_used == sizeof pending)
    flush_pending();
}

// Other output is about to follow the pager's text: a 0xC2 that waited for
// the next byte can't begin a control any more. Writing out what is queued
// (to show it, or before waiting for a key) does not release it.
void release_held() {
  char byte;
  if (release_held_byte(&outside_text, &byte))
    queue_byte(byte);
}

// Everything queued, a held 0xC2 included, before other output.
void write_out_queued() {
  release_held();
  flush_pending();
}

// Writes the sequence for `attribute` alone, nothing held back; nothing on
// a plain terminal. Safe in a handler.
void write_attribute(int attribute) {
  if (plain_terminal)
    return;
  char sequence[24];
  write_all(terminal, sequence, attribute_sequence(attribute, sequence));
}

// The foreground alone, SGR 39 for the terminal's own: a light terminal's
// background stays, where an attribute would paint one. Five bytes each.
const char* const colour_sequences[] = {"\033[39m", "\033[31m", "\033[32m",
                                        "\033[36m"};

// Safe in a handler.
void write_colour(int colour) {
  write_all(terminal, colour_sequences[colour], 5);
}

// Normal video and the terminal's own colour, as the shell expects the
// screen; the normal attribute's sequence ends a colour too. After a
// signal that the terminal sent for a key (Ctrl-C, Ctrl-\, Ctrl-Z), which
// throws away output not yet shown, the end of a colour may be lost with
// it: then, where colours are shown, it is written whatever
// current_colour says. Safe in a handler.
void restore_screen(int after_signal) {
  if (current_attribute != normal_attribute) {
    write_attribute(normal_attribute);
  } else if (current_colour != console_colour_normal ||
             (after_signal && colour_allowed)) {
    write_colour(console_colour_normal);
  }
}

// The user's settings back, if ours are in force. Safe in a handler.
void restore_settings() {
  if (settings_changed) {
    // Blocking SIGTTOU lets the restore through even from the background.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    set_settings(&saved_settings);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    settings_changed = 0;
  }
}

// Gives the terminal back as the user had it, at the end or (after_signal
// 1) at a stop. Safe in a handler.
void leave_terminal(int after_signal) {
  if (terminal < 0)
    return;
  restore_screen(after_signal);
  restore_settings();
}

// Puts our settings (and a non-normal attribute, a colour) in force. In the
// background this would stop the process, so it waits for the SIGCONT of
// the next `fg`. Safe in a handler.
void enter_terminal() {
  if (!keyboard || keyboard_lent || tcgetpgrp(terminal) != getpgrp())
    return;
  set_settings(catching_break ? &prompt_settings : &paging_settings);
  settings_changed = 1;
  if (current_attribute != normal_attribute)
    write_attribute(current_attribute);
  if (current_colour != console_colour_normal)
    write_colour(current_colour);
}

void unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void set_default(int signal_number) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Erases the cursor's row from its start and leaves the cursor there: by
// ESC [ K, or on a plain terminal by as many spaces as the row may hold.
// Safe in a handler.
void erase_row() {
  if (!plain_terminal) {
    write_all(terminal, "\r\033[K", 4);
    return;
  }
  static const char spaces[] = "\r                                ";
  int left = row_length < row_room ? row_length : row_room;
  write_all(terminal, spaces, 1);
  while (left > 0) {
    const int n = left < 32 ? left : 32;
    write_all(terminal, spaces + 1, static_cast<std::size_t>(n));
    left -= n;
  }
  write_all(terminal, "\r", 1);
}

// The screen as the run's end leaves it for the shell: normal video, no
// status line or prompt left inside the listing or under the shell's
// prompt, and the cursor at the start of an empty row: where the listing's
// row is left open (ESC or a signal in the middle of a line), a line end
// ends it. A listing in a file or a pipe leaves the terminal's rows as they
// are. Safe in a handler: it reads only what the handlers may read and
// writes with write(2) alone.
void leave_screen(int after_signal) {
  restore_screen(after_signal);
  if (status_shown || prompt_shown) {
    erase_row();
  } else if (listing_on_terminal && row_length > 0) {
    write_all(terminal, "\r\n", 2);
  }
}

void install(int signal_number, void (*handler)(int));

// Ctrl-Z: the shell gets its own settings back while kesta is stopped; the
// SIGCONT handler puts ours in force again.
void stop_by_signal(int signal_number) {
  int saved_errno = errno;
  leave_terminal(1);
  set_default(signal_number);
  unblock(signal_number);
  raise(signal_number);
  install(signal_number, stop_by_signal);
  // A process group that can't be stopped (no parent in its session) goes
  // on at once, with no SIGCONT to follow: the pager needs its settings
  // back. After a real stop this only repeats what SIGCONT does.
  enter_terminal();
  errno = saved_errno;
}

void continue_after_stop(int) {
  int saved_errno = errno;
  size_stale = 1;
  if (catching_break)
    continued_at_prompt = 1;
  enter_terminal();
  errno = saved_errno;
}

void note_resize(int) {
  size_stale = 1;
}

void read_window_size() {
  if (terminal < 0 || !size_stale)
    return;
  size_stale = 0;
  struct winsize size;
  int known = ioctl(terminal, TIOCGWINSZ, &size) == 0;
  rows = known && size.ws_row > 0 ? size.ws_row : 25;
  columns = known && size.ws_col > 0 ? size.ws_col : 80;
  row_room = columns - 1;
}

// The way the locale's character set writes the C1 controls. Only
// LC_CTYPE is asked, and only for the moment: the program's locale stays C,
// so that no number, date or byte class changes with the user's.
int read_c1_form() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::string saved = current != nullptr ? current : "C";
  int changed = setlocale(LC_CTYPE, "") != nullptr;
  int form = c1_form_of(nl_langinfo(CODESET));
  if (changed)
    setlocale(LC_CTYPE, saved.c_str());
  return form;
}

// Waits until the terminal has a byte (or an error) to read and returns 1;
// returns 0 instead once the run goes on after a stop while the prompt
// waits. SIGCONT stays blocked except inside pselect, so that a continue
// can't come between the test of the flag and the wait.
int wait_for_byte_unless_continued() {
  sigset_t continue_signal, old;
  sigemptyset(&continue_signal);
  sigaddset(&continue_signal, SIGCONT);
  sigprocmask(SIG_BLOCK, &continue_signal, &old);
  sigset_t while_waiting = old;
  sigdelset(&while_waiting, SIGCONT);
  int byte_ready = 1;
  for (;;) {
    if (continued_at_prompt) {
      continued_at_prompt = 0;
      byte_ready = 0;
      break;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal, &readable);
    if (pselect(terminal + 1, &readable, nullptr, nullptr, nullptr,
                &while_waiting) >= 0 ||
        errno != EINTR) {
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return byte_ready;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  // No handler may run inside another: each one touches the settings.
  sigemptyset(&action.sa_mask);
  for (int s : ending_signals)
    sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// A signal ignored when kesta started (nohup, a background job of a shell
// without job control) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(signal_number, nullptr, &old) != 0)
    return;
  if (old.sa_handler == SIG_IGN)
    return;
  install(signal_number, handler);
}

// Reads one byte from the terminal, waiting at most timeout_ms (-1: as long
// as it takes). Returns the byte, -1 when none came in time, -2 at end of
// input or on an error such as a hang-up.
int read_byte(int timeout_ms) {
  if (lookahead >= 0) {
    int b = lookahead;
    lookahead = -1;
    return b;
  }
  if (timeout_ms >= 0) {
    struct pollfd p = {terminal, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (ready == 0)
      return -1;
  }
  for (;;) {
    unsigned char b;
    ssize_t n = read(terminal, &b, 1);
    if (n == 1)
      return b;
    if (n < 0 && errno == EINTR)
      continue;
    return -2;
  }
}

// Names a cursor or function key by the byte a PC keyboard gives as the
// second of its two: final is the sequence's last byte, number its first
// parameter (0 when it has none). Any other key is named by its final byte,
// which is never 3 or 27.
int name_key(int final, int number) {
  switch (final) {
  case 'A':
    return 72;  // up
  case 'B':
    return 80;  // down
  case 'C':
    return 77;  // right
  case 'D':
    return 75;  // left
  case 'E':
    return 76;  // keypad centre
  case 'F':
    return 79;  // end
  case 'H':
    return 71;  // home
  case 'P':
    return 59;  // F1 to F4
  case 'Q':
    return 60;
  case 'R':
    return 61;
  case 'S':
    return 62;
  case 'Z':
    return 15;  // shift-tab
  case '~':
    switch (number) {
    case 1:
    case 7:
      return 71;  // home
    case 2:
      return 82;  // insert
    case 3:
      return 83;  // delete
    case 4:
    case 8:
      return 79;  // end
    case 5:
      return 73;  // page up
    case 6:
      return 81;  // page down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 59 + number - 11;  // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + number - 17;  // F6 to F10
    case 23:
      return 133;  // F11
    case 24:
      return 134;  // F12
    }
    return '~';
  }
  return final;
}

// Reads the rest of a sequence that began with ESC and `introducer` ("[" or
// "O") and returns the byte that names its key. A sequence cut short is
// named by its introducer; a byte that can't belong to it stays waiting.
int read_sequence(int introducer) {
  int number = 0;  // the first parameter
  int in_number = 1;
  for (int length = 0;; ++length) {
    int b = read_byte(escape_wait_ms);
    if (b < 0)
      return introducer;
    if (introducer == '[' && b == '[' && length == 0) {
      // The Linux console's F1 to F5: ESC [ [ A to E.
      int letter = read_byte(escape_wait_ms);
      if (letter >= 'A' && letter <= 'E')
        return 59 + letter - 'A';
      if (letter >= 0)
        lookahead = letter;
      return introducer;
    }
    if (b >= '0' && b <= '?') {  // a parameter byte
      if (in_number && b <= '9') {
        if (number < 1000)
          number = number * 10 + (b - '0');
      } else {
        in_number = 0;
      }
      continue;
    }
    if (b >= ' ' && b <= '/')
      continue;  // an intermediate byte
    if (b >= '@' && b <= '~')
      return name_key(b, number);
    lookahead = b;
    return introducer;
  }
}

// 1 when descriptor fd is the controlling terminal, which `terminal` opened
// as /dev/tty; /dev/tty itself carries a device number of its own, and
// only the controlling terminal tells its session.
int is_controlling_terminal(int fd) {
  pid_t session = tcgetsid(fd);
  return session >= 0 && session == tcgetsid(terminal);
}

}  // namespace

int stdout_is_console() {
  struct stat info;
  return fstat(1, &info) == 0 && S_ISCHR(info.st_mode);
}

int stdout_is_pipe() {
  struct stat info;
  return fstat(1, &info) == 0 &&
         (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

void console_open(int console_mode) {
  struct sigaction at_start;
  hang_up_ignored = sigaction(SIGHUP, nullptr, &at_start) == 0 &&
                    at_start.sa_handler == SIG_IGN;
  stdout_is_the_terminal = console_mode && isatty(1);
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Only what a terminal shows is filtered; a run in a script or a pipeline
  // needn't load the locale at all.
  if (terminal >= 0 || stdout_is_the_terminal) {
    outside_text.c1_form = read_c1_form();
  }
  if (terminal < 0)
    return;
  plain_terminal = !terminal_takes_escapes(std::getenv("TERM"));
  listing_on_terminal = console_mode;
  // A status line may show in either mode: a signal's end erases it, and
  // the terminal's width cuts it.
  for (int s : ending_signals)
    install_unless_ignored(s, console_end_by_signal);
  install_unless_ignored(SIGWINCH, note_resize);
  // Not in console mode the terminal only shows text: it is never changed
  // and never read.
  if (!console_mode || tcgetattr(terminal, &saved_settings) != 0)
    return;
  keyboard = 1;
  colour_allowed = stdout_is_the_terminal && is_controlling_terminal(1) &&
                   colour_wanted(std::getenv("NO_COLOR"), std::getenv("TERM"));
  paging_settings = saved_settings;
  paging_settings.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  paging_settings.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  paging_settings.c_oflag &= ~OPOST;  // kesta writes "\r\n" itself
  paging_settings.c_cc[VMIN] = 1;
  paging_settings.c_cc[VTIME] = 0;
  // Only the interrupt key changes, so Ctrl-Z and Ctrl-\ keep working at
  // the prompt.
  prompt_settings = paging_settings;
  prompt_settings.c_cc[VINTR] = _POSIX_VDISABLE;

  install_unless_ignored(SIGTSTP, stop_by_signal);
  install_unless_ignored(SIGCONT, continue_after_stop);
  enter_terminal();
}

void console_close() {
  write_out_queued();
  if (terminal < 0)
    return;
  leave_screen(0);
  restore_settings();
}

// Dies by the signal itself, so that the parent sees what the default
// action would have shown; 128 + the signal is what a shell reports then.
void console_end_by_signal(int signal_number) {
  if (terminal >= 0) {
    leave_screen(1);
    restore_settings();
  }
  set_default(signal_number);
  unblock(signal_number);
  raise(signal_number);
  _exit(128 + signal_number);
}

int console_has_terminal() {
  return terminal >= 0;
}

int console_rows() {
  read_window_size();
  return rows;
}

int console_columns() {
  read_window_size();
  return columns;
}

void console_status_shown(int shown) {
  status_shown = shown;
}

void console_prompt_shown(int shown) {
  prompt_shown = shown;
}

void console_write(const char* text) {
  write_out_queued();
  std::size_t length = std::strlen(text);
  if (terminal >= 0) {
    write_to_terminal(text, length);
    return;
  }
  // Plain text for a log: no returns, no bell.
  char plain[512];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == 7)
      continue;
    plain[used++] = text[i];
    if (used == sizeof plain) {
      write_all(2, plain, used);
      used = 0;
    }
  }
  write_all(2, plain, used);
}

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatted_text text(format, args);
  va_end(args);
  if (text.ok())
    console_write(text.text());
}

void console_putc(int c) {
  char byte = static_cast<char>(c);
  if (terminal < 0 && (byte == '\r' || byte == 7))
    return;
  release_held();
  queue_byte(byte);
}

void console_write_text(const char* text) {
  if (terminal < 0) {
    console_write(text);
    return;
  }
  std::string shown(text);
  make_text_safe(&shown[0], shown.size(), outside_text.c1_form, 0);
  console_write(shown.c_str());
}

void console_put_text(int c) {
  if (terminal < 0) {
    console_putc(c);
    return;
  }
  char out[2];
  int n = stream_text_byte(&outside_text, static_cast<unsigned char>(c), out);
  for (int i = 0; i < n; ++i)
    queue_byte(out[i]);
}

void console_make_safe_for_stdout(char* text, std::size_t length) {
  if (stdout_is_the_terminal) {
    make_text_safe(text, length, outside_text.c1_form, 1);
  }
}

void console_flush() {
  write_out_queued();
}

void console_clear_eol() {
  write_out_queued();
  if (terminal < 0)
    return;
  if (!plain_terminal) {
    write_all(terminal, "\033[K", 3);
  } else {
    // Spaces over what the row holds past the cursor, short of the last
    // column, then back: from the row's start, where the program always
    // clears, by a return.
    const int reach = row_length < row_room ? row_length : row_room;
    if (reach <= cursor_column) {
      row_length = cursor_column;
      return;
    }
    std::string blank(static_cast<std::size_t>(reach - cursor_column), ' ');
    blank.append(cursor_column == 0 ? std::string("\r")
                                    : std::string(blank.size(), '\b'));
    write_all(terminal, blank.data(), blank.size());
  }
  row_length = cursor_column;
}

void console_set_attr(int attribute) {
  attribute &= 0xFF;
  if (attribute == current_attribute)
    return;
  if (terminal >= 0)
    write_out_queued();  // held back in the old attribute
  current_attribute = attribute;
  if (terminal >= 0)
    write_attribute(attribute);
  // Every attribute's sequence starts from the terminal's own colours.
  current_colour = console_colour_normal;
}

int console_can_colour() {
  return colour_allowed;
}

void console_set_colour(int colour) {
  if (!colour_allowed || colour == current_colour)
    return;
  write_out_queued();  // held back in the old colour
  if (colour != console_colour_normal)
    current_colour = colour;
  write_colour(colour);
  current_colour = colour;  // now also the normal one
}

// A terminal can't report the cell under the cursor; its own colours are
// the normal attribute.
int console_get_attr() {
  return normal_attribute;
}

int console_getkey() {
  flush_pending();
  if (queued_key >= 0) {
    int key = queued_key;
    queued_key = -1;
    return key;
  }
  if (!keyboard)
    return 27;
  if (catching_break && lookahead < 0 && !wait_for_byte_unless_continued()) {
    return console_continued;
  }
  int b = read_byte(-1);
  if (b < 0)
    return console_hung_up;
  if (b != 27)
    return b;
  int next = read_byte(escape_wait_ms);
  if (next < 0)
    return 27;
  if (next == '[' || next == 'O') {
    queued_key = read_sequence(next);
    return 0;
  }
  lookahead = next;
  return 27;
}

int console_key_waiting() {
  flush_pending();
  if (queued_key >= 0 || lookahead >= 0)
    return 1;
  if (!keyboard)
    return 0;
  // A hang-up or an error counts as waiting: reading it gives
  // console_hung_up.
  struct pollfd p = {terminal, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

// End of input may come before the hang-up's SIGHUP, and a SIGHUP that the
// parent left blocked never comes: either way the terminal has gone.
void console_end_by_hang_up() {
  if (!hang_up_ignored)
    console_end_by_signal(SIGHUP);
}

int console_lend_keyboard(int fd) {
  if (!keyboard || !is_controlling_terminal(fd))
    return 0;
  keyboard_lent = 1;
  restore_settings();
  return 1;
}

void console_take_back_keyboard() {
  keyboard_lent = 0;
  enter_terminal();
}

void console_catch_break(int on) {
  if (!keyboard || catching_break == on)
    return;
  continued_at_prompt = 0;  // a continue before this prompt is not its own
  catching_break = on;
  if (settings_changed)
    set_settings(on ? &prompt_settings : &paging_settings);
}
