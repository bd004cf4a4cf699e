/*
 * Keeps a borrowed pointer to the current link; g_noGrid answers while it is null.
 */
#include "respond/ui/MessageGridLink.h"

namespace {
TMessageGridLink g_noGrid;
TMessageGridLink *g_link = nullptr;
} // namespace

TMessageGridLink &TMessageGridLink::instance() { return g_link ? *g_link : g_noGrid; }

void TMessageGridLink::setInstance(TMessageGridLink *link) { g_link = link; }
