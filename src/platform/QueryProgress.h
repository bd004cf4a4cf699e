#pragma once
// Long queries that the user can watch and stop: while a QueryProgress lives,
// SQLite calls Poll now and then during the statements of the database's
// connection; Poll returning true interrupts the running statement (which
// then fails). Nothing is called when the database is not open.
#include <functional>

class Database;

class QueryProgress {
public:
    QueryProgress(Database &db, std::function<bool()> poll, int steps = 20000);
    ~QueryProgress();
    QueryProgress(const QueryProgress &) = delete;
    QueryProgress &operator=(const QueryProgress &) = delete;

private:
    static int callback(void *self);
    struct sqlite3 *m_handle = nullptr;
    std::function<bool()> m_poll;
};
