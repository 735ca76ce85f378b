#pragma once
#include <string>
#include <string_view>

namespace kl {

// Keeps an uploaded file as the save file, byte for byte, when it holds a
// saved game the program can resume; returns the empty text, or why it was
// refused (in the words the program would end with), the stored save then
// untouched.
std::string storeUploadedSave(std::string_view bytes);

}  // namespace kl
