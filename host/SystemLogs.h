#pragma once

// Keeps the system libraries' own chatter off standard error in a normal run. The ALSA library
// prints several lines of its own when a machine has no sound card (SDL_mixer asks it for one
// while the game falls back to silent audio, which it already says in one line). With
// --verbose those lines stay. Main thread, before the audio starts.
void quietSystemLibraries(bool verbose);
