#!/usr/bin/env python3
"""Checks the include structure of src/: logic files (outside the ui/
folders) include no window header, only the platform layer uses the SQLite C
API, the logic folders include only folders below them in ORDER, and no two
folders include each other, directly or round a longer circle (a subsystem's
logic and its windows count as two folders: the windows lie above every
folder's logic). Calls through interfaces obey the same order: an interface
(a class with a pure virtual routine) declared in a logic folder is
implemented in that folder, a folder below it, the windows or the
application host (shell). Where a lower folder must call the logic of a
higher one, the interface is one of the program's services (a member of
ProgramServices, set by the composition root), never a seam of its own;
every such service is listed, so that the climbs stay in one place. Prints
what it finds and exits 1 when anything breaks the rules."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SQLITE = re.compile(r'^\s*#\s*include\s+<sqlite3\.h>')
CLASS_BODY = re.compile(r'\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(:[^{;()]*)?\{')
PURE = re.compile(r'\)\s*(?:const\s*)?(?:noexcept\s*)?=\s*0\s*;')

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


def class_bodies(text):
    """(name, bases, body) of every class or struct defined in text."""
    for m in CLASS_BODY.finditer(text):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {'{': 1, '}': -1}.get(text[i], 0)
            i += 1
        bases = []
        for base in (m.group(2) or ':')[1:].split(','):
            base = re.sub(r'\b(public|protected|private|virtual)\b', '', base)
            base = re.sub(r'<.*', '', base).strip().split('::')[-1]
            if base:
                bases.append(base)
        yield m.group(1), bases, text[m.end():i]


SERVICE_MEMBER = re.compile(r'^\s*(?:const\s+)?(?:\w+::)?(\w+)\s*\*\s*\w+\s*;', re.M)


def program_services():
    """The interface types held by ProgramServices."""
    with open(os.path.join(ROOT, 'platform', 'ProgramServices.h'), encoding='utf-8') as f:
        text = f.read()
    body = text[text.index('struct ProgramServices {'):]
    return set(SERVICE_MEMBER.findall(body[:body.index('};')]))


def interface_problems(sources, climbs):
    """Interfaces of a logic folder implemented by the logic of a folder above
    it that are not program services; the services that climb go to climbs."""
    services = program_services()
    interfaces = {}
    implementations = []
    for rel, text in sources:
        text = re.sub(r'//[^\n]*', '', text)
        for name, bases, body in class_bodies(text):
            if PURE.search(body):
                interfaces.setdefault(name, rel)
            implementations.extend((name, base, rel) for base in bases)
    problems = []
    for name, base, rel in implementations:
        if base not in interfaces:
            continue
        low, high = folder_of(interfaces[base]), folder_of(rel)
        if low in ORDER and high in ORDER and high != 'shell' and ORDER.index(high) > ORDER.index(low):
            if base in services:
                climbs.append(f'{low} -> {high} through the service {base} ({name})')
                continue
            problems.append(f'{rel}: {name} implements {base} of {interfaces[base]}: {low} would call up into {high}')
    return problems


def main():
    edges = {}
    sources = []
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
                text = f.read()
                sources.append((rel, text))
                for number, line in enumerate(text.splitlines(), 1):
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
    climbs = []
    problems.extend(interface_problems(sources, climbs))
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
    if '--climbs' in sys.argv:
        print('\n'.join(sorted(climbs)))
    if not problems:
        print('no window header in logic, SQLite only in the platform layer, folders in order, no include circle '
              f'between folders, no interface implemented above its folder but the {len(climbs)} program services '
              'that do (--climbs lists them)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
