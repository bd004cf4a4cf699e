// The mail peers of the retrieval tests, for the end-to-end test here.
#include "../mail/MailTestServers.cpp"
