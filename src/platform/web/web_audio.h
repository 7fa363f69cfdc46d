#pragma once
// Web Audio output: a ScriptProcessorNode pulls mono floats from the portable mixer. The
// context starts suspended and resumes from the first key, click or touch end.
void WebAudioStart();
void WebAudioResume();
