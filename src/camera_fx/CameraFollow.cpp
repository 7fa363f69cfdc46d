/*
 * Adds up camera trauma, held by Clamp01, and field-of-view kicks, which have no cap.
 */
#include "camera_fx/CameraFollow.h"

void CameraFollow::AddTrauma(float amount) { trauma = Clamp01(trauma + amount); }
void CameraFollow::KickFov(float degrees) { kickFov += degrees; }
void CameraFollow::Awake() { cam = node()->Get<Camera>(); }
void CameraFollow::LateUpdate() {}
