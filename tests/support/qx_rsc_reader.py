"""An independent reader of the window editor's resource file.

Reads the statements "wbeditor_start" .. "wbeditor_end()" as a developer's
tool would from the file's description: comment lines and empty lines
skipped, one statement a line written keyword(argument), a text argument
between double quotes with a quote inside it doubled. Prints the window as
one JSON object: version, sizex, sizey, flag, the four names and the
resources (type, x, y and the nineteen texts by their words), or the error
that stopped it.

    python3 qx_rsc_reader.py FILE
"""
import json
import re
import sys

FIELDS = ["name", "text", "bitmap", "sizex", "sizey", "min", "max", "ptrmin", "ptrmax", "mask", "comp",
          "long", "char", "inertia", "alpha", "red", "green", "blue", "shortcut"]
STATEMENT = re.compile(r'^([a-z_]+)\((.*)\)$')


def argument(raw):
    """A number, or the text of a quoted argument."""
    if raw.startswith('"'):
        if len(raw) < 2 or not raw.endswith('"'):
            raise ValueError("unclosed text: " + raw)
        inner = raw[1:-1]
        if re.search(r'(?<!")"(?!")', inner.replace('""', '')):
            raise ValueError("lone quote inside a text: " + raw)
        return inner.replace('""', '"')
    return int(raw, 0)


def statements(path):
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    if "\r" in data:
        raise ValueError("carriage return in the file")
    lines = data.split("\n")
    out = []
    for number, line in enumerate(lines, 1):
        if len(line) + 1 > 511:
            raise ValueError("line %d is longer than 511 characters" % number)
        if not line or line.startswith("/*"):
            continue
        m = STATEMENT.match(line)
        if not m:
            raise ValueError("line %d is not a statement: %r" % (number, line))
        keyword, raw = m.group(1), m.group(2)
        if keyword == "wbeditor_end":
            return out
        out.append((keyword, argument(raw)))
    raise ValueError("no wbeditor_end")


def window(path):
    s = statements(path)
    order = ["start", "sizex", "sizey", "flag", "windowname", "ptrwindowname", "menuname", "bitmapname",
             "nbresource"]
    head = s[:len(order)]
    if [k for k, _ in head] != ["wbeditor_" + k for k in order]:
        raise ValueError("window statements out of order: %r" % head)
    w = {k: v for k, (_, v) in zip(order, head)}
    w["version"] = w.pop("start")
    rest = s[len(order):]
    each = ["type", "posx", "posy"] + FIELDS
    if len(rest) != 22 * w["nbresource"]:
        raise ValueError("%d resource statements for %d resources" % (len(rest), w["nbresource"]))
    w["resources"] = []
    for i in range(w["nbresource"]):
        part = rest[22 * i:22 * (i + 1)]
        if [k for k, _ in part] != ["wbeditor_resource" + k for k in each]:
            raise ValueError("resource %d out of order" % i)
        w["resources"].append({k: v for k, (_, v) in zip(each, part)})
    return w


if __name__ == "__main__":
    try:
        print(json.dumps(window(sys.argv[1]), sort_keys=True))
    except ValueError as e:
        print("error: %s" % e)
        sys.exit(1)
