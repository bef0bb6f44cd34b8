#!/usr/bin/env python3
# tools/screenshot.py - runs kesta on a pseudo-terminal, plays what the
# screen received on a small terminal model and draws the final screen as a
# PNG, with its text beside it for those who can't see the picture.
#
#   python3 tools/screenshot.py build/kesta samples/report-draft1.txt \
#       samples/report-draft2.txt --rows 27 --png docs/marked-listing.png \
#       --text docs/marked-listing.txt --marks
#
# With --marks the text shows the marks' colours as word diffs write them:
# red text between [- and -], green text between {+ and +}, and cyan (a
# moved sentence) between {= and =}.
# Only this script needs Pillow and the DejaVu fonts (Debian: python3-pil,
# fonts-dejavu-core); building and testing kesta don't.
import argparse
import os
import pty
import re
import select
import struct
import sys
import time
import fcntl
import termios

# A dark terminal's palette, in the order of the colour numbers 0 to 7.
PALETTE = [(0x1e, 0x1e, 0x1e), (0xe0, 0x4c, 0x4c), (0x4e, 0xc9, 0x4e),
           (0xd7, 0xba, 0x4a), (0x4a, 0x7d, 0xd7), (0xc0, 0x5c, 0xc0),
           (0x4a, 0xc0, 0xc0), (0xd0, 0xd0, 0xd0)]
DEFAULT_FG, DEFAULT_BG = PALETTE[7], PALETTE[0]


class Screen:
    """What a VT100-like terminal shows: the bytes kesta sends are CR, LF,
    printable text, SGR colour changes and clear to end of line. The cursor
    waits in the last column until the next byte wraps it."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.cells = [[self.blank() for _ in range(columns)]
                      for _ in range(rows)]
        self.x = self.y = 0
        self.wrap_pending = False
        self.fg = self.bg = None  # None: the terminal's own colours
        self.inverse = False

    def blank(self):
        return (" ", None, None, False)

    def line_feed(self):
        if self.y == self.rows - 1:
            self.cells.pop(0)
            self.cells.append([self.blank() for _ in range(self.columns)])
        else:
            self.y += 1

    def put(self, ch):
        if self.wrap_pending:
            self.x = 0
            self.line_feed()
            self.wrap_pending = False
        self.cells[self.y][self.x] = (ch, self.fg, self.bg, self.inverse)
        if self.x == self.columns - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    def sgr(self, params):
        for p in params or [0]:
            if p == 0:
                self.fg = self.bg = None
                self.inverse = False
            elif p == 7:
                self.inverse = True
            elif 30 <= p <= 37:
                self.fg = p - 30
            elif p == 39:
                self.fg = None
            elif 40 <= p <= 47:
                self.bg = p - 40
            elif p == 49:
                self.bg = None

    def feed(self, data):
        text = data.decode("utf-8", errors="replace")
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\033":
                m = re.match(r"\033\[([0-9;?]*)([@-~])", text[i:])
                if m:
                    params = [int(p) for p in m.group(1).split(";") if p.isdigit()]
                    if m.group(2) == "m":
                        self.sgr(params)
                    elif m.group(2) == "K":
                        for x in range(self.x, self.columns):
                            self.cells[self.y][x] = self.blank()
                        self.wrap_pending = False
                    i += m.end()
                    continue
            elif c == "\r":
                self.x = 0
                self.wrap_pending = False
            elif c == "\n":
                self.line_feed()
                self.wrap_pending = False
            elif c == "\b":
                self.x = max(0, self.x - 1)
            elif c >= " ":
                self.put(c)
            i += 1

    def text(self, marks=False):
        """The screen's characters, row by row; with `marks`, text in red
        between [- and -], text in green between {+ and +}, as word diffs
        write them, and cyan text between {= and =}, so that the colours
        can be read without colour."""
        rows = [self.marked_row(row) if marks else
                "".join(cell[0] for cell in row).rstrip()
                for row in self.cells]
        return "\n".join(rows).rstrip("\n") + "\n"

    @staticmethod
    def marked_row(row):
        signs = {1: ("[-", "-]"), 2: ("{+", "+}"), 6: ("{=", "=}")}
        line, x = "", 0
        while x < len(row):
            fg = row[x][1]
            end = x
            while end < len(row) and row[end][1] == fg:
                end += 1
            text = "".join(cell[0] for cell in row[x:end])
            if fg in signs and text.strip():
                # Blanks at a stretch's ends lie outside it.
                core = text.strip(" ")
                lead = len(text) - len(text.lstrip(" "))
                line += (text[:lead] + signs[fg][0] + core + signs[fg][1] +
                         text[lead + len(core):])
            else:
                line += text
            x = end
        return line.rstrip()


def run_on_terminal(argv, columns, rows, keys, env):
    """Runs argv on a new pseudo-terminal of the given size and returns
    every byte the screen received. `keys` are typed one at a time, each
    once the output has been quiet for a moment (kesta waits at a prompt)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    received = bytearray()
    pending = list(keys)
    while True:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
        elif pending:
            os.write(fd, pending.pop(0).encode())
        else:
            # Quiet with no key left to type: it waits for one we don't have.
            os.write(fd, b"\033")
    os.waitpid(pid, 0)
    return bytes(received)


def draw(screen, path, font_path, size):
    from PIL import Image, ImageDraw, ImageFont
    font = ImageFont.truetype(font_path, size)
    left, top, right, bottom = font.getbbox("M")
    cell_w = int(font.getlength("M") + 0.5)
    cell_h = int(size * 1.25 + 0.5)
    margin = cell_w
    image = Image.new("RGB", (screen.columns * cell_w + 2 * margin,
                              screen.rows * cell_h + 2 * margin), DEFAULT_BG)
    pen = ImageDraw.Draw(image)
    for y, row in enumerate(screen.cells):
        for x, (ch, fg, bg, inverse) in enumerate(row):
            fore = PALETTE[fg] if fg is not None else DEFAULT_FG
            back = PALETTE[bg] if bg is not None else DEFAULT_BG
            if inverse:
                fore, back = back, fore
            px, py = margin + x * cell_w, margin + y * cell_h
            if back != DEFAULT_BG:
                pen.rectangle([px, py, px + cell_w - 1, py + cell_h - 1], fill=back)
            if ch != " ":
                pen.text((px, py + (cell_h - size) // 2), ch, font=font, fill=fore)
    image.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("command", nargs="+", help="kesta and its arguments")
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=32)
    parser.add_argument("--keys", default="", help="keys typed at the prompts")
    parser.add_argument("--png", help="where the picture goes")
    parser.add_argument("--text", help="where the screen's text goes")
    parser.add_argument("--marks", action="store_true",
                        help="in the text, red as [-...-], green as {+...+} "
                        "and cyan as {=...=}")
    parser.add_argument("--font", default="/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
    parser.add_argument("--font-size", type=int, default=16)
    args = parser.parse_args()

    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    env.pop("NO_COLOR", None)
    received = run_on_terminal(args.command, args.columns, args.rows,
                               list(args.keys), env)
    screen = Screen(args.columns, args.rows)
    screen.feed(received)
    if args.text:
        with open(args.text, "w") as f:
            f.write(screen.text(args.marks))
    else:
        sys.stdout.write(screen.text(args.marks))
    if args.png:
        draw(screen, args.png, args.font, args.font_size)


if __name__ == "__main__":
    main()
