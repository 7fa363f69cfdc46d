#pragma once
// The browser backend: emscripten's main loop on requestAnimationFrame, html5 events for the
// keyboard, mouse, touch, focus and page visibility, WebGL2 through the shared GLES renderer,
// Web Audio fed by the portable mixer, and the save in localStorage. On a phone the page is
// laid out in the CSS safe area every frame, neither scrolls nor zooms, and asks for
// fullscreen at the first tap; a lost WebGL context is waited out and rebuilt.
#include <memory>

class Scene;
class PrefsBackend;

// The store in localStorage: two keys written in turn (platform/page_prefs.h).
std::unique_ptr<PrefsBackend> MakeLocalStoragePrefs();

// Makes the canvas's WebGL2 context and hands the renderer's shaders to the browser, which
// compiles them in its GPU process meanwhile. Call it before building the scene; RunWeb does it
// when nobody did. False when the browser has no WebGL2.
bool StartWebGL();

// Takes over the page's main loop; never returns.
void RunWeb(Scene& scene);
