#!/bin/sh
# Importing contacts from a CSV file: the program's import (bench_import,
# the import wizard's load, mapping and run over a new database) beside
# Python's csv module reading the same file into SQLite (a Contacts table of
# the same text columns with a case-blind index on Email, one transaction).
#
#   bench/import_vs_python_csv.sh [ROWS] [BUILD_DIR]     (defaults 100000, build-bench)
#
# The file is written like a spreadsheet program's export: UTF-8 with a BOM,
# CR LF line ends, quoted fields holding commas, doubled quotes and line
# breaks, and a blank last line.
set -e
ROWS=${1:-100000}
BUILD=${2:-build-bench}
HERE=$(cd "$(dirname "$0")/.." && pwd)
BENCH="$HERE/$BUILD/bench/bench_import"
[ -x "$BENCH" ] || { echo "build it first: cmake --build $BUILD --target bench_import" >&2; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FILE="$TMP/contacts.csv"

python3 - "$FILE" "$ROWS" <<'PY'
import csv, sys, random
path, rows = sys.argv[1], int(sys.argv[2])
random.seed(7)
first = ["Ann", "Bob", "Zoë", "José", "Li", "Ana", "René", "Mia", "Omar", "Ida"]
last = ["Lee", "Stone", "Müller", "García", "O'Neil", "Núñez", "Côté", "Smith", "Khan", "Berg"]
with open(path, "w", encoding="utf-8-sig", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(["Email", "Full Name", "Company", "Phone", "Address", "Country", "Comments"])
    for i in range(rows):
        fn, ln = random.choice(first), random.choice(last)
        w.writerow([f"customer{i}@example.org", f"{fn} {ln}",
                    f"{ln}, {fn} & Co" if i % 3 == 0 else "",
                    f"+44 20 {i % 10000:04d} {i % 997:03d}",
                    f"Flat {i % 40}\r\n{i % 200} High Street" if i % 4 == 0 else f"{i % 200} Main Road",
                    "United Kingdom",
                    'Said "call me" twice' if i % 5 == 0 else ""])
    f.write("\r\n")
PY

echo "rows: $ROWS, file: $(du -h "$FILE" | cut -f1)"
echo "program:"
"$BENCH" "$FILE"

echo "python csv -> sqlite3:"
python3 - "$FILE" "$TMP/peer.db" <<'PY'
import csv, sqlite3, sys, time
path, db = sys.argv[1], sys.argv[2]
start = time.perf_counter()
con = sqlite3.connect(db)
con.execute('CREATE TABLE Contacts ("Index" INTEGER PRIMARY KEY AUTOINCREMENT, Email TEXT, FullName TEXT, '
            'Company TEXT, Phone TEXT, Address TEXT, Country TEXT, Comments TEXT)')
con.execute('CREATE INDEX Contacts_ByEmail ON Contacts (Email COLLATE NOCASE)')
with open(path, encoding="utf-8-sig", newline="") as f:
    r = csv.reader(f)
    next(r)
    with con:
        con.executemany('INSERT INTO Contacts (Email, FullName, Company, Phone, Address, Country, Comments) '
                        'VALUES (?, ?, ?, ?, ?, ?, ?)', (row for row in r if any(row)))
n = con.execute("SELECT COUNT(*) FROM Contacts").fetchone()[0]
ms = (time.perf_counter() - start) * 1000
print(f"import {ms:.1f} ms ({ms / 1000:.1f} s), contacts {n}")
PY
