// The sending tests' recording SMTP server, built into this test binary.
#include "../send/SendTestSupport.cpp"
