#include "platform/gl/renderer.h"
