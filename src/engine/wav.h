#pragma once
// WAV files of 32-bit IEEE float samples (WAVE format 3).
#include <string>
#include <vector>

// Writes mono float samples at `rate` Hz; false when the file cannot be written.
bool WriteWavFloat(const std::string& path, const std::vector<float>& samples, int rate);
