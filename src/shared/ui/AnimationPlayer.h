#pragma once
// Progress animations shown in a label (the files are found by
// shared/ProgressAnimations).

#include "shared/ProgressAnimations.h"

class QLabel;

// Gives the label the movie of Animation, not started (the caller starts it
// with Animate->movie()->start()). Animation 0 clears the label's movie and
// succeeds. False (with the movie cleared) when the file is missing or is not
// a playable animation. Never raises.
bool LoadAviResource(QLabel *Animate, int Animation);
