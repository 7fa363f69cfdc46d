#pragma once
// The browser backend: emscripten's main loop on requestAnimationFrame, html5 events for the
// keyboard, mouse, touch, focus and page visibility, WebGL2 through the shared GLES renderer,
// Web Audio fed by the portable mixer, and the save in localStorage. On a phone the page is
// laid out in the CSS safe area every frame, neither scrolls nor zooms, and asks for
// fullscreen at the first tap; a lost WebGL context is waited out and rebuilt.
#include <memory>

class Scene;
class PrefsBackend;

// localStorage under one key per preference, prefixed "nimbo:".
std::unique_ptr<PrefsBackend> MakeLocalStoragePrefs();

// Takes over the page's main loop; never returns.
void RunWeb(Scene& scene);
