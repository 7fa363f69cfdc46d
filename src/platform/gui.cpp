/*
 * Holds the GUI's one draw list, emptied as each frame begins.
 */
#include "platform/gui.h"

namespace {
GuiDrawList gList;
}

void Gui::BeginFrame() { gList.Clear(); }
void Gui::EndFrame() {}
const GuiDrawList& Gui::DrawList() { return gList; }
