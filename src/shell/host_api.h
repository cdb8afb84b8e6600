// The host's plug-in interface, as this plug-in and the stand-in host see it.
// Everything here crosses a module boundary: keep it C, keep the layout fixed.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Every FM_ operation takes one of these as its last argument. After the call
// code 1 means the host ran out of memory, 2 a general failure.
struct HostErrorRecord {
  int32_t version;  // always 1
  int32_t code;     // 0 before the call
};

enum HostErrorCode : int32_t {
  kHostErrorNone = 0,
  kHostErrorNoMemory = 1,
  kHostErrorGeneral = 2,
};

// Text encodings accepted by FM_Text_Assign.
enum HostTextEncoding : int32_t {
  kHostEncodingNative = 0,  // the system's ANSI code page (UTF-8 on Linux)
  kHostEncodingUtf8 = 1,
};

enum HostDataType : int32_t { kHostDataText = 1 };

typedef int16_t (*HostFunctionHandler)(int16_t functionId, const void* env, const void* parameters,
                                       void* result);
typedef int32_t (*HostStartScriptProc)(const void* fileName, const void* scriptName,
                                       uint8_t control, const void* parameterData);

// The record the host hands to FMExternCallProc. Only the fields the plug-in
// uses are named; the gaps belong to the host.
struct HostCallRecord {
  int16_t sdkVersion;               // 0
  uint8_t reserved2[11];            // 2..12
  uint8_t messageNumber;            // 13
  uint8_t reserved14;               // 14
  uint8_t messageParameter;         // 15
  uint8_t reserved16[8];            // 16..23
  uint64_t outputSize;              // 24, low 32 bits used
  void* moduleInstance;             // 32
  uint64_t resultSlot;              // 40
  uint64_t reserved48;              // 48
  HostStartScriptProc startScript;  // 56
};

enum HostMessage : uint8_t {
  kHostMessageInit = 0,
  kHostMessageIdle = 1,
  kHostMessageShutdown = 4,
  kHostMessageGetString = 7,
};

enum HostStringId : uint8_t {
  kHostStringName = 128,
  kHostStringAppConfig = 129,
  kHostStringOptions = 131,
};

// Flags passed when registering.
constexpr uint32_t kHostFunctionFlags = 0xFF01;
constexpr uint32_t kHostScriptStepFlags = 0xFF007E;

// --- Four-character ids
void* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3, HostErrorRecord* err);
void FM_QuadChar_Delete(void* quad, HostErrorRecord* err);

// --- Texts (UTF-16 inside the host)
void* FM_Text_Constructor1(HostErrorRecord* err);
void FM_Text_Delete(void* text, HostErrorRecord* err);
void FM_Text_Assign(void* text, const char* nulEnded, int32_t encoding, HostErrorRecord* err);
void FM_Text_AssignUnicode(void* text, const uint16_t* nulEndedUtf16, HostErrorRecord* err);
void FM_Text_AppendText(void* text, const void* other, uint32_t position, uint32_t size,
                        HostErrorRecord* err);
uint32_t FM_Text_GetSize(const void* text, HostErrorRecord* err);
void FM_Text_GetUnicode(const void* text, uint16_t* buffer, uint32_t position, uint32_t size,
                        HostErrorRecord* err);
uint32_t FM_Text_Find(const void* text, const void* other, uint32_t position, HostErrorRecord* err);
void FM_Text_DeleteText(void* text, uint32_t position, uint32_t size, HostErrorRecord* err);
void FM_Text_Lowercase(void* text, HostErrorRecord* err);
bool FM_Text_operatorEQ(const void* a, const void* b, HostErrorRecord* err);

// --- Data values
void* FM_Data_Constructor1(HostErrorRecord* err);
void FM_Data_Delete(void* data, HostErrorRecord* err);
const void* FM_Data_GetLocale(const void* data, HostErrorRecord* err);
const void* FM_Data_GetAsText(const void* data, HostErrorRecord* err);
int32_t FM_Data_SetAsText(void* data, const void* text, const void* locale, int32_t dataType,
                          HostErrorRecord* err);

// --- Parameter vectors
uint32_t FM_DataVect_Size(const void* vect, HostErrorRecord* err);
const void* FM_DataVect_AtAsText(const void* vect, uint32_t index, HostErrorRecord* err);

// --- Expression environments and registration
uint64_t FM_ExprEnv_SessionID(const void* env, HostErrorRecord* err);
int32_t FM_ExprEnv_Evaluate(const void* env, const void* expression, void* result,
                            HostErrorRecord* err);
int32_t FM_ExprEnv_RegisterExternalFunction(const void* pluginId, int16_t id, const void* name,
                                            const void* prototype, int16_t minArgs, int16_t maxArgs,
                                            uint32_t flags, HostFunctionHandler handler,
                                            HostErrorRecord* err);
int32_t FM_ExprEnv_RegisterScriptStep(const void* pluginId, int16_t id, const void* name,
                                      const void* definition, const void* description,
                                      uint32_t flags, HostFunctionHandler handler,
                                      HostErrorRecord* err);
int32_t FM_ExprEnv_UnRegisterExternalFunction(const void* pluginId, int16_t id,
                                              HostErrorRecord* err);
int32_t FM_ExprEnv_UnRegisterScriptStep(const void* pluginId, int16_t id, HostErrorRecord* err);

}  // extern "C"

static_assert(offsetof(HostCallRecord, sdkVersion) == 0);
static_assert(offsetof(HostCallRecord, messageNumber) == 13);
static_assert(offsetof(HostCallRecord, messageParameter) == 15);
static_assert(offsetof(HostCallRecord, outputSize) == 24);
static_assert(offsetof(HostCallRecord, moduleInstance) == 32);
static_assert(offsetof(HostCallRecord, resultSlot) == 40);
static_assert(offsetof(HostCallRecord, startScript) == 56);
static_assert(sizeof(HostErrorRecord) == 8);
