#!/usr/bin/env python3
"""Checks the include structure of src/: logic files (outside the ui/
folders) include no window header, only the platform layer uses the SQLite C
API, the logic folders include only folders below them in ORDER, and no two
folders include each other, directly or round a longer circle (a subsystem's
logic and its windows count as two folders: the windows lie above every
folder's logic). Prints what it finds and exits 1 when anything breaks the
rules."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SQLITE = re.compile(r'^\s*#\s*include\s+<sqlite3\.h>')

# The logic folders, lowest first: each includes only folders before it. The
# message workflows sit above the mail roads, the field engine and the
# records they call; the data module below them only reads and writes records.
ORDER = ['platform', 'shared', 'settings', 'data', 'htmledit', 'maildelivery', 'fields', 'mail', 'records',
         'messages', 'exchange', 'respond', 'shell']


def folder_of(path):
    """The folder a file belongs to: its subsystem ("mail"), or for a window
    file the subsystem's windows ("mail/ui"), which form a layer of their own
    above all logic. None for the main block."""
    parts = path.split('/')
    if len(parts) < 2:
        return None
    return parts[0] + '/ui' if 'ui' in parts[1:-1] else parts[0]


def main():
    edges = {}
    problems = []
    seen = set()
    for dirpath, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, ROOT).replace(os.sep, '/')
            source = folder_of(rel)
            in_ui = source is None or source.endswith('/ui')
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    if SQLITE.match(line) and source != 'platform':
                        problems.append(f'{rel}:{number}: only the platform layer calls the SQLite C API')
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if not os.path.exists(os.path.join(ROOT, target)):
                        continue
                    if not in_ui and '/ui/' in target:
                        problems.append(f'{rel}:{number}: logic includes the window header {target}')
                    dest = folder_of(target)
                    if source and dest and source != dest:
                        edges.setdefault(source, {}).setdefault(dest, f'{rel}:{number}')
                        if not in_ui and source in ORDER and dest in ORDER and ORDER.index(dest) > ORDER.index(source):
                            problems.append(f'{rel}:{number}: {source} lies below {dest} and does not include it')
            if source and not in_ui and source not in ORDER and (source, 'order') not in seen:
                seen.add((source, 'order'))
                problems.append(f'{rel}: the folder {source} has no place in the folder order')
    # Circles between folders: a depth-first search for back edges.
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == 'open':
                circle = stack[stack.index(nxt):] + [nxt]
                steps = [f'{a} -> {b} ({edges[a][b]})' for a, b in zip(circle, circle[1:])]
                problems.append('include circle: ' + '; '.join(steps))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 'done'

    for node in sorted(edges):
        if node not in state:
            visit(node)
    for p in problems:
        print(p)
    if not problems:
        print('no window header in logic, SQLite only in the platform layer, folders in order, no include circle '
              'between folders')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
