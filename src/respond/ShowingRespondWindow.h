#pragma once
#include "respond/RespondHostRegister.h"

// The program's register of the showing respond window.
class ShowingRespondWindow : public RespondHostRegister {
public:
    TRespondHost *Showing() override { return m_showing; }
    void SetShowing(TRespondHost *host) override { m_showing = host; }

private:
    TRespondHost *m_showing = nullptr;
};
