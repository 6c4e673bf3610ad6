#pragma once
// File names and arguments travel inside as UTF-8 and meet the system as UTF-16.
#include <cstddef>
#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, size_t length);
