#pragma once
#include "platform/ProgramServices.h"

// Replaces one of the program's services for the life of the object and puts
// the previous one back:
//     ScopedService prompter(&ProgramServices::prompter, &scripted);
template <class T>
class ScopedService {
    template <class U>
    struct Same {
        using type = U;
    };

public:
    ScopedService(T *ProgramServices::*member, typename Same<T>::type *replacement)
        : m_member(member), m_previous(Services().*member)
    {
        Services().*m_member = replacement;
    }
    ~ScopedService() { Services().*m_member = m_previous; }
    ScopedService(const ScopedService &) = delete;
    ScopedService &operator=(const ScopedService &) = delete;

private:
    T *ProgramServices::*m_member;
    T *m_previous;
};
