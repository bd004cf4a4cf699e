#!/usr/bin/env python3
"""Each file includes what it uses, whatever the build puts before it.

The build compiles the sources in unity batches, where a file sees every
header an earlier file of its batch included: a file that uses QLineEdit
without including it compiles there and fails alone. This check finds such
a file without compiling it: it asks the compiler for each file's own
headers (the preprocessor only, a tenth of a compile) and holds them against
the classes the file names.

A class counts as used by a file when its name stands in the file's code
(comments and string literals left out) or, for a source file, in the header
of the same name beside it, whose members the source works with. A file that
only declares the class ("class QLabel;") needs nothing for it. A class is
one of Qt's (the header Qt's own include of that name leads to) or one of
ours (a header of src/ or tests/support/ named after the class and defining
it); the file must reach that header through its own includes.

    check-includes.py BUILD_DIR [FILE...]
    check-includes.py --rules

BUILD_DIR holds compile_commands.json (batched or not); FILE limits the check
to those sources or headers. Exits 1 and lists what is missing when a file
lacks an include. --rules runs the check's own cases of pointer conversions.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QT_INCLUDE = '/usr/include/x86_64-linux-gnu/qt6'
OWN_HEADER_FOLDERS = ('src', os.path.join('tests', 'support'))

TOKEN = re.compile(r'\b[A-Z][A-Za-z0-9]*\b')
DEFINES = re.compile(r'^\s*(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_][A-Za-z0-9_]*)\b[^;]*$', re.M)


def code_of(text):
    """The text without comments, string and character literals."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            j = text.find('(', i + 2)
            if j < 0:
                out.append(c)
                i += 1
                continue
            end = ')' + text[i + 2:j] + '"'
            k = text.find(end, j + 1)
            i = n if k < 0 else k + len(end)
            out.append('""')
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def qt_classes():
    """Qt's class names, each with the header that defines it (names Qt
    makes with a typedef or using are left out: their header is not
    certain)."""
    classes = {}
    texts = {}
    for module in sorted(os.listdir(QT_INCLUDE)):
        folder = os.path.join(QT_INCLUDE, module)
        if not module.startswith('Qt') or not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            if not re.fullmatch(r'Q[A-Z][A-Za-z0-9]*', name):
                continue
            with open(os.path.join(folder, name), errors='replace') as f:
                m = re.search(r'#include\s+"([^"]+)"', f.read())
            if not m:
                continue
            header = os.path.realpath(os.path.join(folder, m.group(1)))
            text = texts.get(header)
            if text is None:
                try:
                    with open(header, errors='replace') as f:
                        text = texts[header] = code_of(f.read())
                except OSError:
                    continue
            if re.search(r'\b(?:class|struct)\s+(?:Q_[A-Z_]*EXPORT\s+)?%s\s*(?:final\s*)?[:{]' % name, text):
                classes.setdefault(name, header)
    QT_HEADER_TEXTS.update(texts)
    return classes


def own_classes():
    """Our class names, each with the header named after it that defines it."""
    classes = {}
    for top in OWN_HEADER_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith('.h'):
                    continue
                path = os.path.join(folder, name)
                cls = name[:-2]
                with open(path, errors='replace') as f:
                    if cls in DEFINES.findall(code_of(f.read())):
                        classes.setdefault(cls, os.path.realpath(path))
    return classes


def sources_and_flags(build):
    """Each source of the build with the command that compiles it."""
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    out = {}
    for e in entries:
        args = shlex.split(e['command']) if 'command' in e else list(e['arguments'])
        if args and os.path.basename(args[0]) == 'ccache':
            args = args[1:]
        flags = []
        skip = 0
        for a in args[1:]:
            if skip:
                skip -= 1
                continue
            if a in ('-o', '-MF', '-MT', '-MQ'):
                skip = 1
                continue
            if a in ('-c', '-MD', '-MMD') or a == e['file']:
                continue
            flags.append(a)
        command = [args[0]] + flags
        members = [e['file']]
        if re.search(r'unity_\d+_cxx\.cxx$', e['file']):
            with open(e['file']) as u:
                members = re.findall(r'#include\s+"([^"]+)"', u.read())
        for m in members:
            m = os.path.realpath(m)
            if m.startswith(ROOT + os.sep) and not m.startswith(os.path.realpath(build) + os.sep):
                out.setdefault(m, (command, e['directory']))
    return out


def reached_headers(command, directory, path):
    """The headers a file reaches through its own includes."""
    args = command + ['-M', '-x', 'c++', path] if path.endswith('.h') else command + ['-M', path]
    run = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr.strip().splitlines()[:5]
    text = run.stdout.replace('\\\n', ' ')
    deps = text.split(':', 1)[1].split() if ':' in text else []
    return {os.path.realpath(os.path.join(directory, d)) for d in deps}, None


# The uses of a class that need its definition: a scope ("QEvent::KeyPress"),
# a new object ("new QLabel"), a base class, a value ("QString name;",
# "QRect(...)", "QList<QString>"), a pointer cast to it or looked up
# ("static_cast<QKeyEvent *>", "findChild<QLabel *>"). A pointer or a
# reference alone ("QShowEvent *event") needs only a declaration, and a
# name after "::", "." or "->" is a member of something else
# ("HelpTopics::RespondWindow").
def complete_use_patterns(name, temporaries):
    n = re.escape(name)
    return re.compile(
        r'(?<![\w:.>])(?:'
        r'%(n)s\s*::'
        r'|(?<=new )%(n)s\b'
        r'|(?<=public )%(n)s\b|(?<=protected )%(n)s\b|(?<=private )%(n)s\b'
        r'|%(n)s\s+[A-Za-z_]\w*\s*[;({=\[,)]'
        r'%(temporary)s'
        r')'
        r'|(?<!unique_ptr)(?<!shared_ptr)(?<!weak_ptr)(?<!QPointer)(?<!QScopedPointer)'
        r'<\s*(?:const\s+)?%(n)s\s*[>,]'
        r'|(?:_cast|findChild|findChildren)\s*<\s*(?:const\s+)?%(n)s\b'
        r'|sizeof\s*\(\s*%(n)s\s*\)' % {'n': n, 'temporary': r'|%s\s*[({]' % n if temporaries else ''})


_patterns = {}
QT_NAMES = set()


def complete_uses(code, known):
    used = set()
    for name in set(TOKEN.findall(code)) & known.keys():
        pattern = _patterns.get(name)
        if pattern is None:
            # A temporary ("QRect(...)") is told from a call only for Qt's
            # classes: ours share their names with functions and members.
            pattern = _patterns[name] = complete_use_patterns(name, name in QT_NAMES)
        if pattern.search(code):
            used.add(name)
    return used


# A pointer ("QLineEdit *edtName = nullptr;", "QMenu *menu = button->menu();",
# "QCloseEvent *event)"): a file that works with it through "->" uses its
# class. A member of the source's own class or one reached through an object
# ("dlg.mnuAccounts->") is looked for in the whole file, a variable in the rest
# of its block, a parameter in its function's body.
POINTER_DECLARATION = re.compile(r'\b([A-Z][A-Za-z0-9]*)\s*\*\s*(\w+)\s*(=|;|,|\)|\{\s*\})')


def block_end(code, pos, opened=0):
    """Where the block that is open at pos (or the one that opens after it,
    when opened is 1) closes."""
    depth = 0
    for i in range(pos, len(code)):
        c = code[i]
        if c == '{':
            depth += 1
        elif c == '}':
            if depth == opened:
                return i
            depth -= 1
    return len(code)


def arrow(name):
    return re.compile(r'(?<![\w.])%s\s*->' % re.escape(name))


def pointers_used(code, known):
    used = set()
    for m in POINTER_DECLARATION.finditer(code):
        cls, name, end = m.groups()
        if cls not in known or cls in used:
            continue
        if end in ',)':
            body = code.find('{', m.end())
            if body < 0 or code.find(';', m.end(), body) >= 0:
                continue
            scope = code[body:block_end(code, body + 1)]
        else:
            scope = code[m.end():block_end(code, m.end())]
        if arrow(name).search(scope):
            used.add(cls)
    return used


def members_used(declarations, code, known):
    used = set()
    for cls, name, end in POINTER_DECLARATION.findall(declarations):
        if end not in ',)' and cls in known and re.search(r'\b%s\s*->' % re.escape(name), code):
            used.add(cls)
    return used


# A function that returns a pointer ("QPushButton *defaultButton() const;").
POINTER_FUNCTION = re.compile(
    r'\b([A-Z][A-Za-z0-9]*)\s*\*\s*([a-z_]\w*)\s*\([^;{}()]*(?:\([^()]*\)[^;{}()]*)*\)\s*'
    r'(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?[;{]')
# A function that returns a value or a reference ("Type type() const;").
VALUE_FUNCTION = re.compile(
    r'[\w>&]\s+([a-z_]\w*)\s*\([^;{}()]*(?:\([^()]*\)[^;{}()]*)*\)\s*'
    r'(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?[;{]')
QT_HEADER_TEXTS = {}


def pointer_returns(known):
    """Each function name with the classes our headers and Qt's return a
    pointer to under that name."""
    returns = {}
    texts = list(QT_HEADER_TEXTS.values())
    for top in OWN_HEADER_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith('.h'):
                    with open(os.path.join(folder, name), errors='replace') as f:
                        texts.append(code_of(f.read()))
    other = set()
    for text in texts:
        for cls, function in POINTER_FUNCTION.findall(text):
            returns.setdefault(function, set()).add(cls)
        other.update(VALUE_FUNCTION.findall(text))
    # A name that some function returns a value under ("QEvent::Type type()")
    # says nothing certain about the pointer a call of it gives.
    return {f: classes for f, classes in returns.items() if f not in other and classes <= known.keys()}


# A value that is a pointer: a variable, or a chain of members that ends in a
# call ("box.defaultButton()", "w->layout()->parentWidget()").
POINTER_EXPRESSION = r'[A-Za-z_]\w*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*(?:\s*\([^()]*\))?)*'
NULL_POINTER = re.compile(r'^(?:nullptr|NULL|0)$')


def operand_end(code, i, stops):
    """Where an operand that starts at i ends: at one of stops at its own
    depth, or where a bracket it did not open closes."""
    depth = 0
    while i < len(code):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                return i
            depth -= 1
        elif depth == 0 and c in stops:
            if c == ':' and (code.startswith('::', i) or code[i - 1] == ':'):
                i += 2
                continue
            return i
        i += 1
    return i


def converted_pointers(code, known, returns):
    """The classes whose pointers the code converts to another pointer type
    or compares with one, which needs the class's definition: an operand of
    a conditional beside a pointer of another class ("focused ? focused :
    box.defaultButton()"), a comparison ("button == widget"), a pointer of
    another class set from it ("QWidget *w = box.defaultButton();")."""
    variables = {}
    for cls, name, _ in POINTER_DECLARATION.findall(code):
        variables.setdefault(name, set()).add(cls)

    def class_of(expression):
        expression = expression.strip()
        if not re.fullmatch(POINTER_EXPRESSION, expression):
            return None
        call = re.search(r'(\w+)\s*\([^()]*\)$', expression)
        if call:
            classes = returns.get(call.group(1), set())
        elif re.fullmatch(r'\w+', expression):
            classes = variables.get(expression, set())
        else:
            return None
        return next(iter(classes)) if len(classes) == 1 and next(iter(classes)) in known else None

    def pair(a, b):
        """The classes a conversion between two operands needs."""
        a, b = a.strip(), b.strip()
        if NULL_POINTER.match(a) or NULL_POINTER.match(b):
            return set()
        ca, cb = class_of(a), class_of(b)
        if ca and cb and ca == cb:
            return set()
        return {c for c in (ca, cb) if c}

    used = set()
    for m in re.finditer(r'\?', code):
        colon = operand_end(code, m.end(), ':;,')
        if colon >= len(code) or code[colon] != ':':
            continue
        end = operand_end(code, colon + 1, ';,')
        used |= pair(code[m.end():colon], code[colon + 1:end])
    for m in re.finditer(r'(?<![\w:.>])(%s)\s*[!=]=\s*(%s)(?!\s*(?:::|\(|\.|->|\[))' % (POINTER_EXPRESSION, POINTER_EXPRESSION),
                         code):
        used |= pair(m.group(1), m.group(2))
    for m in re.finditer(r'\b([A-Z][A-Za-z0-9]*)\s*\*\s*\w+\s*=\s*(%s)\s*;' % POINTER_EXPRESSION, code):
        cls = class_of(m.group(2))
        if cls and cls != m.group(1):
            used.add(cls)
    return used


def used_classes(path, known, members, returns):
    with open(path, errors='replace') as f:
        code = code_of(f.read())
    used = complete_uses(code, known) | pointers_used(code, known) | converted_pointers(code, known, returns)
    # A member of another class, reached through an object.
    for name in re.findall(r'(?:\.|->)\s*(\w+)\s*->', code):
        owners = members.get(name, set())
        if len(owners) == 1:
            used |= owners
    exempt = set(DEFINES.findall(code))
    if not path.endswith('.h'):
        header = path.rsplit('.', 1)[0] + '.h'
        if os.path.exists(header):
            with open(header, errors='replace') as f:
                hcode = code_of(f.read())
            used |= members_used(hcode, code, known)
            exempt |= set(DEFINES.findall(hcode))
    return used - exempt


# A member declaration of one or more pointers ("QToolButton *btnPrevious =
# nullptr, *btnNext = nullptr;").
MEMBER_DECLARATION = re.compile(
    r'\b([A-Z][A-Za-z0-9]*)\s*(\*\s*\w+\s*(?:=\s*[^,;(){}]*)?(?:,\s*\*\s*\w+\s*(?:=\s*[^,;(){}]*)?)*);')


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"][^>"\n]+[>"])', re.M)


def repeated_includes(path):
    """The headers a file names in more than one include."""
    with open(path, errors='replace') as f:
        names = INCLUDE.findall(f.read())
    return sorted({n for n in names if names.count(n) > 1})


def pointer_members(known):
    """Each member name our headers declare as a pointer, with its classes."""
    members = {}
    for top in OWN_HEADER_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith('.h'):
                    with open(os.path.join(folder, name), errors='replace') as f:
                        for cls, names in MEMBER_DECLARATION.findall(code_of(f.read())):
                            if cls in known:
                                for member in re.findall(r'\*\s*(\w+)', names):
                                    members.setdefault(member, set()).add(cls)
    return members


# The uses of a converted pointer, held against what the compiler needs: each
# case names the classes it must count as used (both sides of a conversion
# between two classes, whose relation only their definitions tell).
RULE_CASES = [
    # a conditional between a pointer of one class and a call that gives another
    ('QWidget *focused = f(); QWidget *t = focused && c ? focused : box.defaultButton();', {'QPushButton', 'QWidget'}),
    ('QWidget *t = c ? box.defaultButton() : nullptr;', set()),
    ('QPushButton *a = f(); QPushButton *t = c ? a : box.defaultButton();', set()),
    # a comparison with a pointer of another class
    ('QWidget *w = f(); if (w == box.defaultButton()) {}', {'QPushButton', 'QWidget'}),
    ('if (box.defaultButton() != nullptr) {}', set()),
    ('if (event->type() == QEvent::KeyPress) {}', set()),
    # a pointer of another class set from it
    ('QWidget *w = box.defaultButton();', {'QPushButton'}),
    ('QPushButton *b = box.defaultButton();', set()),
]


def check_rules():
    """Runs RULE_CASES; the result is the number of cases that failed."""
    known = qt_classes()
    returns = pointer_returns(known)
    failed = 0
    for code, expected in RULE_CASES:
        found = converted_pointers(code, known, returns)
        if found != expected:
            failed += 1
            print('%s: found %s, expected %s' % (code, sorted(found), sorted(expected)))
    print('%d of %d rule cases failed' % (failed, len(RULE_CASES)))
    return failed


def main():
    if sys.argv[1:] == ['--rules']:
        return 1 if check_rules() else 0
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.realpath(sys.argv[1])
    only = {os.path.realpath(p) for p in sys.argv[2:]}
    known = qt_classes()
    QT_NAMES.update(known)
    known.update(own_classes())
    members = pointer_members(known)
    returns = pointer_returns(known)
    sources = sources_and_flags(build)
    # A header is checked with the command of a source beside it (the same
    # library's flags); one with no source of its own folder is left to the
    # sources that include it.
    checks = dict(sources)
    by_folder = {}
    for s, cmd in sources.items():
        by_folder.setdefault(os.path.dirname(s), cmd)
    for top in OWN_HEADER_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith('.h') and folder in by_folder:
                    checks.setdefault(os.path.realpath(os.path.join(folder, name)), by_folder[folder])
    if only:
        checks = {p: c for p, c in checks.items() if p in only}

    def check(item):
        path, (command, directory) = item
        reached, error = reached_headers(command, directory, path)
        if reached is None:
            return path, ['does not preprocess alone: ' + ' | '.join(error)]
        missing = ['%s more than once' % h for h in repeated_includes(path)]
        for cls in sorted(used_classes(path, known, members, returns)):
            header = known[cls]
            if header != os.path.realpath(path) and header not in reached:
                missing.append('uses %s without including %s' % (cls, os.path.relpath(header, ROOT) if header.startswith(ROOT)
                                            else os.path.relpath(header, QT_INCLUDE)))
        return path, missing

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for path, missing in sorted(pool.map(check, sorted(checks.items()))):
            if missing:
                failures += 1
                print('%s: %s' % (os.path.relpath(path, ROOT), ', '.join(missing)))
    print('%d of %d files checked lack an include or repeat one' % (failures, len(checks)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
