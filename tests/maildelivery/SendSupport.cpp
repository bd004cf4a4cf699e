// The sending tests' loopback peers, built into this test binary.
#include "SendSupport.h"
#include <gmime/gmime.h>
#pragma push_macro("Q_OBJECT")
#undef Q_OBJECT
#define Q_OBJECT
#include "../send/SendTestSupport.cpp"
#pragma pop_macro("Q_OBJECT")
