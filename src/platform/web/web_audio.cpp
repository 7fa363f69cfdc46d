#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <vector>

#include "engine/audio.h"

namespace {
std::vector<float> gBuffer;
}

// Called from the audio process callback; the page is single-threaded, so the mixer is read
// on the same thread that changes the voices.
extern "C" EMSCRIPTEN_KEEPALIVE float* nimbo_mix(int frames, int rate) {
  if (static_cast<int>(gBuffer.size()) < frames) gBuffer.resize(frames);
  Audio::Mix(gBuffer.data(), frames, rate);
  return gBuffer.data();
}

// Making an AudioContext costs tens of milliseconds, and the browser lets it play only from a
// gesture anyway, so it is made in the first keydown, mousedown, pointerdown or touchend (a
// context made inside one starts running). Until then the mixer is not pulled, so the music
// waits at its first sample, as it would in a suspended context.
EM_JS(void, nimbo_audio_start, (), {
  var gestures = ["keydown", "mousedown", "pointerdown", "touchend"];
  var make = function() {
    if (Module["nimboAudio"] !== undefined) return Module["nimboAudio"];
    Module["nimboAudio"] = null;
    gestures.forEach(function(g) { window.removeEventListener(g, make, true); });
    var AC = window.AudioContext || window.webkitAudioContext;
    var ctx;
    try {
      ctx = new AC();
    } catch (e) {
      console.warn("nimbo: no Web Audio here; the game plays silent");
      return null;
    }
    var frames = 2048;
    var node = ctx.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = function(ev) {
      var out = ev.outputBuffer.getChannelData(0);
      var p = _nimbo_mix(out.length, ctx.sampleRate | 0) >> 2;
      out.set(HEAPF32.subarray(p, p + out.length));
    };
    node.connect(ctx.destination);
    Module["nimboAudio"] = ctx;
    var resume = function() {
      if (ctx.state !== "running") ctx.resume();
    };
    document.addEventListener("visibilitychange", function() {
      if (!document.hidden) resume();
    });
    window.addEventListener("pageshow", resume);
    window.addEventListener("pointerdown", resume, true);
    resume();
    return ctx;
  };
  Module["nimboAudioMake"] = make;
  gestures.forEach(function(g) { window.addEventListener(g, make, true); });
});

EM_JS(void, nimbo_audio_resume, (), {
  var ctx = Module["nimboAudio"];
  if (ctx === undefined && Module["nimboAudioMake"]) ctx = Module["nimboAudioMake"]();
  if (ctx && ctx.state !== "running") ctx.resume();
});

void WebAudioStart() {
  gBuffer.resize(4096);  // the biggest block a script processor asks for: the callback never grows it
  nimbo_audio_start();
}
void WebAudioResume() { nimbo_audio_resume(); }
