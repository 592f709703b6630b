#include "platform/SoundPreload.h"

// The system's sound service is bound at the first cue and has nothing to load ahead.
void prepareSoundAfterFirstFrame(QWindow *) { }
