#pragma once
// Web Audio output: a ScriptProcessorNode pulls mono floats from the portable mixer. The
// context is made at the first key, click or touch end (a browser lets it play only from
// one), and resumed from the later ones.
void WebAudioStart();
void WebAudioResume();
