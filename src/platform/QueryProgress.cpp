#include "platform/QueryProgress.h"
#include "platform/Database.h"

#include <sqlite3.h>

QueryProgress::QueryProgress(Database &db, std::function<bool()> poll, int steps) : m_poll(std::move(poll))
{
    m_handle = db.IsOpen() ? db.NativeHandle() : nullptr;
    if (m_handle && m_poll)
        sqlite3_progress_handler(m_handle, steps, &QueryProgress::callback, this);
}

QueryProgress::~QueryProgress()
{
    if (m_handle && m_poll)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

int QueryProgress::callback(void *self)
{
    return static_cast<QueryProgress *>(self)->m_poll() ? 1 : 0;
}
