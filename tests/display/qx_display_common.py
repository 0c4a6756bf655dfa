"""What the display and program checks share: the start screen's colour
bars as RGB565, the check lines and the closing count."""
import sys

BARS = [0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF]
results = []


def check(ok, what):
    results.append(ok)
    print(("ok: " if ok else "FAILED: ") + what, flush=True)


def rgb(c):
    return ((c >> 11) * 255 // 31, (c >> 5 & 63) * 255 // 63, (c & 31) * 255 // 31)


def near(got, want):
    return max(abs(a - b) for a, b in zip(got, want)) <= 8


def finish():
    """Prints "N passed, N failed" and ends with the verdict."""
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    sys.exit(0 if results and all(results) else 1)
