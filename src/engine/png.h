#pragma once
// PNG files for screenshots and the golden-image tests (stb_image_write / stb_image).
#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA8 pixels, top row first, as an opaque RGB PNG. False when the file cannot be
// written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Writes RGBA8 pixels, top row first, keeping their alpha (icons).
bool WritePngWithAlpha(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Reads a PNG as RGBA8, top row first. False when it cannot be read.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
