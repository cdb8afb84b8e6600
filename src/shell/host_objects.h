// Owners of the host objects the plug-in creates (texts, data values, the
// plug-in id), so that each is deleted on every path, also when a host call
// in between raises. Objects the host lends (parameters, results, texts
// read from data) are reached through the free functions below.
#pragma once

#include <cstdint>
#include <string>

#include "shell/host_api.h"

namespace pinwright {

class HostText {
 public:
  HostText();
  ~HostText();
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  void* get() const { return text_; }

  // The bytes up to the first NUL.
  void Assign(const std::string& bytes, HostTextEncoding encoding = kHostEncodingNative);
  void AssignUnicode(const uint16_t* nulEnded);
  // Appends all of `other`.
  void Append(const void* other);
  void Lowercase();
  void DeleteText(uint32_t position, uint32_t count);

 private:
  void* text_;
};

class HostData {
 public:
  HostData();
  ~HostData();
  HostData(const HostData&) = delete;
  HostData& operator=(const HostData&) = delete;

  void* get() const { return data_; }

 private:
  void* data_;
};

// The four-character id "KTLV" under which every function and step is
// registered.
class PluginId {
 public:
  PluginId();
  ~PluginId();
  PluginId(const PluginId&) = delete;
  PluginId& operator=(const PluginId&) = delete;

  const void* get() const { return quad_; }

 private:
  void* quad_;
};

uint32_t TextSize(const void* text);
void TextGetUnicode(const void* text, uint16_t* buffer, uint32_t position, uint32_t count);
uint32_t TextFind(const void* text, const void* other, uint32_t position);
bool TextEquals(const void* a, const void* b);

const void* DataLocale(const void* data);
const void* DataAsText(const void* data);
// Sets the value to the text, typed as text, in the value's own locale.
void DataSetText(void* data, const void* text);

}  // namespace pinwright
