#!/usr/bin/env python3
"""Checks every #include "..." of the engine against the floors of engine/layers.txt.

Usage: qx_layers_check.py <repository root> [--pretend FILE:HEADER ...]
--pretend adds an include to a file (paths relative to engine/), to show
that the check refuses what the table does not allow. Exit status 0 when
every include is allowed; otherwise each refused include is printed.
"""
import os
import re
import sys


def readtable(path):
    floors, only, allows, private = [], {}, [], set()
    for number, line in enumerate(open(path), 1):
        line = line.split('#', 1)[0].strip() if line.lstrip().startswith('#') else line.strip()
        if not line:
            continue
        words = line.split()
        if words[0] == 'floor':
            floors.append(words[1])
            if len(words) > 2:
                if words[2] != 'only':
                    sys.exit('%s:%d: expected "only"' % (path, number))
                only[words[1]] = set(words[3:])
        elif words[0] == 'allow':
            if len(words) < 4:
                sys.exit('%s:%d: an allowed include needs a file, a header and a reason' % (path, number))
            allows.append((words[1], words[2]))
        elif words[0] == 'private':
            private.add(words[1])
        else:
            sys.exit('%s:%d: unknown line' % (path, number))
    return floors, only, allows, private


def main():
    root = sys.argv[1]
    pretend = []
    args = sys.argv[2:]
    while args:
        if args[0] == '--pretend' and len(args) > 1:
            pretend.append(args[1].split(':', 1))
            args = args[2:]
        else:
            sys.exit('unknown argument: ' + args[0])
    engine = os.path.join(root, 'engine')
    floors, only, allows, private = readtable(os.path.join(engine, 'layers.txt'))
    level = {f: i for i, f in enumerate(floors)}

    # Where each engine header lives; every engine file with its includes.
    home, includes = {}, {}
    for folder in sorted(os.listdir(engine)):
        path = os.path.join(engine, folder)
        if not os.path.isdir(path):
            continue
        if folder not in level:
            print('engine/%s: a folder that engine/layers.txt does not list' % folder)
            return 1
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.h', '.cpp')):
                continue
            if name.endswith('.h'):
                if name in home:
                    print('engine/%s/%s: a header of that name exists in engine/%s' % (folder, name, home[name]))
                    return 1
                home[name] = folder
            text = open(os.path.join(path, name), encoding='utf-8', errors='replace').read()
            includes['%s/%s' % (folder, name)] = re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M)
    for file, header in pretend:
        includes.setdefault(file, []).append(header)

    def allowed(file, header):
        folder = file.split('/')[0]
        for pattern, h in allows:
            if h != header:
                continue
            if pattern == '*' or pattern == file or (pattern.endswith('/') and file.startswith(pattern)):
                return True
        return False

    refused = []
    for file, headers in sorted(includes.items()):
        folder = file.split('/')[0]
        for header in headers:
            target = home.get(header)
            if target is None:
                refused.append('%s includes "%s", which is no engine header' % (file, header))
                continue
            if header in private and target != folder:
                refused.append('%s includes "%s", private to engine/%s' % (file, header, target))
                continue
            if target == folder or allowed(file, header):
                continue
            if level[target] > level[folder]:
                refused.append('%s includes "%s" of the higher floor %s' % (file, header, target))
            elif folder in only and header not in only[folder]:
                refused.append('%s includes "%s": engine/%s may include only %s of lower floors'
                               % (file, header, folder, ', '.join(sorted(only[folder]))))
    for line in refused:
        print(line)
    return 1 if refused else 0


if __name__ == '__main__':
    sys.exit(main())
