#pragma once
// The browser's motors: the page's vibration interface (a phone's own buzz, where the browser
// has one) and a standard pad's dual-rumble actuator. Either may be missing; a pulse then
// passes unfelt.
void StartWebHaptics();
