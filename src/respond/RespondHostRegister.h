#pragma once

class ResponseComposerHost;

// Which respond window shows, for the editor and the message view.
class RespondHostRegister {
public:
    virtual ~RespondHostRegister() = default;
    // The showing respond window's host; nullptr when none shows.
    virtual ResponseComposerHost *Showing() = 0;
    // Registers the host of the respond window that shows; nullptr when it hides.
    virtual void SetShowing(ResponseComposerHost *host) = 0;
};
