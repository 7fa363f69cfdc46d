#pragma once
// The GLES 3.0 renderer, shared by the desktop and the browser.
