#include "platform/ImageRegistry.h"
#include <QHash>
#include <QMap>

namespace {
QHash<int, QMap<int, QIcon>> &lists()
{
    static QHash<int, QMap<int, QIcon>> l;
    return l;
}
}

QIcon ImageRegistry::Icon(ImageList list, int index) { return lists().value(int(list)).value(index); }

int ImageRegistry::Count(ImageList list)
{
    const auto &m = lists()[int(list)];
    return m.isEmpty() ? 0 : m.lastKey() + 1;
}

void ImageRegistry::Register(ImageList list, int index, const QIcon &icon) { lists()[int(list)][index] = icon; }
