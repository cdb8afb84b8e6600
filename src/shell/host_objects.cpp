#include "shell/host_objects.h"

#include <new>

#include "shell/host_call.h"

namespace pinwright {
namespace {

// A constructor that reports a failure may still have handed out an object;
// it is given back before the failure is raised. A host that answers no
// object without saying why has run out of memory as far as we can tell.
template <typename Delete>
void* Adopt(void* object, const HostErrorRecord& record, Delete deleteObject) {
  const bool failed = record.code == kHostErrorNoMemory || record.code == kHostErrorGeneral;
  if (!failed && object != nullptr) return object;
  if (object != nullptr) {
    HostErrorRecord ignored{1, kHostErrorNone};
    deleteObject(object, &ignored);
  }
  RaiseHostError(record);
  throw std::bad_alloc();
}

// A delete cannot be undone or reported from a destructor; a failure there
// leaves the object to the host.
template <typename Delete>
void Release(void* object, Delete deleteObject) noexcept {
  HostErrorRecord ignored{1, kHostErrorNone};
  deleteObject(object, &ignored);
}

}  // namespace

HostText::HostText() {
  HostErrorRecord record{1, kHostErrorNone};
  text_ = Adopt(FM_Text_Constructor1(&record), record, FM_Text_Delete);
}

HostText::~HostText() { Release(text_, FM_Text_Delete); }

void HostText::Assign(const std::string& bytes, HostTextEncoding encoding) {
  HostCall(FM_Text_Assign, text_, bytes.c_str(), static_cast<int32_t>(encoding));
}

void HostText::AssignUnicode(const uint16_t* nulEnded) {
  HostCall(FM_Text_AssignUnicode, text_, nulEnded);
}

void HostText::Append(const void* other) {
  HostCall(FM_Text_AppendText, text_, other, uint32_t{0}, uint32_t{0xFFFFFFFF});
}

void HostText::Lowercase() { HostCall(FM_Text_Lowercase, text_); }

void HostText::DeleteText(uint32_t position, uint32_t count) {
  HostCall(FM_Text_DeleteText, text_, position, count);
}

HostData::HostData() {
  HostErrorRecord record{1, kHostErrorNone};
  data_ = Adopt(FM_Data_Constructor1(&record), record, FM_Data_Delete);
}

HostData::~HostData() { Release(data_, FM_Data_Delete); }

PluginId::PluginId() {
  HostErrorRecord record{1, kHostErrorNone};
  quad_ = Adopt(FM_QuadChar_Constructor2('K', 'T', 'L', 'V', &record), record, FM_QuadChar_Delete);
}

PluginId::~PluginId() { Release(quad_, FM_QuadChar_Delete); }

uint32_t TextSize(const void* text) { return HostCall(FM_Text_GetSize, text); }

void TextGetUnicode(const void* text, uint16_t* buffer, uint32_t position, uint32_t count) {
  HostCall(FM_Text_GetUnicode, text, buffer, position, count);
}

uint32_t TextFind(const void* text, const void* other, uint32_t position) {
  return HostCall(FM_Text_Find, text, other, position);
}

bool TextEquals(const void* a, const void* b) { return HostCall(FM_Text_operatorEQ, a, b); }

const void* DataLocale(const void* data) { return HostCall(FM_Data_GetLocale, data); }

const void* DataAsText(const void* data) { return HostCall(FM_Data_GetAsText, data); }

void DataSetText(void* data, const void* text) {
  const void* locale = DataLocale(data);
  HostCall(FM_Data_SetAsText, data, text, locale, static_cast<int32_t>(kHostDataText));
}

}  // namespace pinwright
