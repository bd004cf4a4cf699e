/*
 * Holds one process-wide rules pointer, null until setInstance; not owned here.
 */
#include "fields/MessageRules.h"

namespace {
const IMessageRules *g_rules = nullptr;
}

const IMessageRules *IMessageRules::instance() { return g_rules; }

void IMessageRules::setInstance(const IMessageRules *rules) { g_rules = rules; }
