// The private dovecot of the retrieval tests, for the wizard's folders here.
#include "../mail/MailTestServers.cpp"
