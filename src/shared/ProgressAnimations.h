#pragma once
// Progress animations by number. Each animation is a GIF file
// "anim<N>.gif" in the resources' "animations" folder, played by QMovie in a
// label (shared/ui/AnimationPlayer). A missing file only means that no
// animation shows.

#include "platform/Errors.h"

#include <QString>

// Raised and handled inside this unit.
class EAnimationError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// Finds the animation folder; false when it is missing (never raises).
bool FindAnimationFolder();
// Forgets the animation folder (at program end).
void ForgetAnimationFolder();
// The folder the animations are read from ("" until loaded). Tests and the
// main block may point it elsewhere; empty goes back to the resources folder.
QString AnimationFolder();
void SetAnimationFolder(const QString &Folder);
// The file of animation Animation, or empty when there is none.
QString AnimationFileName(int Animation);
