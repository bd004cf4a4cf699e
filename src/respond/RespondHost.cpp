/*
 * Holds one process-wide pointer to the showing respond host, null until set.
 */
#include "respond/RespondHost.h"

namespace {
TRespondHost *s_showing = nullptr;
}

TRespondHost *ShowingRespondHost() { return s_showing; }
void SetShowingRespondHost(TRespondHost *host) { s_showing = host; }
