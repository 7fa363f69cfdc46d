#pragma once
// Desktop audio output: SDL2's audio device, whose callback pulls from Audio::Mix on SDL's
// audio thread. The window backend calls StartAudioOutput when the window opens and
// StopAudioOutput before it closes; anything else that wants to hear the game may too.
//
// With no audio device the game runs silent: StartAudioOutput returns false and says so once
// on standard error. SDL_AUDIODRIVER picks the driver as usual, for example
// SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw to record what the device would play
// (32-bit float samples at AudioOutputRate(), AudioOutputChannels() interleaved).

// Opens the default device and starts it. True when sound goes out (or already did).
bool StartAudioOutput();
// Stops and closes the device; safe to call when it never opened.
void StopAudioOutput();
// The open device's sample rate and channel count (0 when closed).
int AudioOutputRate();
int AudioOutputChannels();
