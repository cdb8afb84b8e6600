// The replies to the queries (opcode 04): each turns the data a board sent
// after the two echoed bytes into the text the host is given. Pure: nothing
// but the reply and the result is touched.
//
// A position that the reply did not reach (a reply shorter than its layout)
// reads as 00, so the same reply always answers the same, whatever an
// earlier read left in the buffer. Two-byte numbers are little-endian here,
// unlike in every other family.
#pragma once

#include <cstdint>
#include <string>

#include "board/protocol/frame.h"

namespace pinwright {

// 00 -> "0", 01 -> "1"; any other byte -22 with kCouldNotParse.
int32_t DecodeFlagByte(const Reply& reply, int32_t index, int32_t mode, std::string& result);
// The byte at `index` plus 256 times the next one, in decimal.
int32_t DecodeWordLittleEndian(const Reply& reply, int32_t index, std::string& result);

// One decoder per group of query codes; every one that answers 0 replaces
// the whole result.
int32_t DecodeFirmwareVersion(const Reply& reply, int32_t mode, std::string& result);  // 1
int32_t DecodeLanType(const Reply& reply, int32_t mode, std::string& result);          // 2
int32_t DecodeIpAddress(const Reply& reply, int32_t mode, std::string& result);        // 3, 4
int32_t DecodeBoardInfo(const Reply& reply, int32_t mode, std::string& result);        // 5
int32_t DecodeLcdSetting(const Reply& reply, int32_t mode, std::string& result);       // 6
int32_t DecodeEnabledFlag(const Reply& reply, int32_t mode, std::string& result);      // 7, 9
int32_t DecodeStepperSetting(const Reply& reply, int32_t mode, std::string& result);   // 8
int32_t DecodePinSetting(const Reply& reply, int32_t mode, std::string& result);       // 10
int32_t DecodeNotImplemented(const Reply& reply, int32_t mode, std::string& result);   // 11, 12
int32_t DecodeWifiText(const Reply& reply, int32_t mode, std::string& result);         // 13, 19
int32_t DecodeMacAddress(const Reply& reply, int32_t mode, std::string& result);       // 14
int32_t DecodeStepperNumber(const Reply& reply, int32_t mode, std::string& result);    // 15-17
int32_t DecodeStepperMode(const Reply& reply, int32_t mode, std::string& result);      // 18

}  // namespace pinwright
