#pragma once
#include <string>

// Writes every synthesised effect and both music layers as NAME.wav (mono, 22050 Hz, 32-bit
// float) into dir; returns the process exit code.
int ExportSounds(const std::string& dir);
