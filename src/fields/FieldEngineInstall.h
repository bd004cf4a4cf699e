#pragma once

// Puts the field engine behind the data layer's field-filling seam, so that
// forwarding and reply headers are filled. Called once at start-up.
void InstallFieldEngine();
// Restores the seam's default (text left unchanged).
void UninstallFieldEngine();
