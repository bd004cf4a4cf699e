#pragma once
// Puts the contact, profile, product and statistics routines behind the
// seams through which the lower parts of the program reach them: the record
// services of the data module (statistics records, contact and profile
// look-ups, the name caches), the live settings' profile and product lists,
// the shell's default-profile service and the field engine's contact,
// profile and product sources.

// Installs all of them; called once at start-up, after the data module and
// the live settings exist. Calling it again does no harm.
void InstallRecordRoutines();
// Restores the defaults of every seam (for tests).
void UninstallRecordRoutines();
