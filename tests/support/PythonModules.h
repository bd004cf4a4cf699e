#pragma once
#include <QString>

// The system's python3 that can import Module ("aiosmtpd", "xlrd"): the
// Debian interpreter first, then the one on PATH. Empty when none can; the
// answer is kept for the rest of the run.
QString PythonWithModule(const QString &Module);
