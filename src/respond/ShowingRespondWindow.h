#pragma once
#include "respond/RespondHostRegister.h"

// The program's register of the showing respond window.
class ShowingRespondWindow : public RespondHostRegister {
public:
    ResponseComposerHost *Showing() override { return m_showing; }
    void SetShowing(ResponseComposerHost *host) override { m_showing = host; }

private:
    ResponseComposerHost *m_showing = nullptr;
};
