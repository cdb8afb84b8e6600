/*
 * Maps Get selector rows to board query codes and runs one board query over a chosen connection.
 * Each query checks the parameter count and finds the connection first. The stepper speed,
 * acceleration and max-speed rows also need the stepper enabled. The query is then encoded into a
 * QueryCommand, and Ask sends it, reading the reply as a number and passing the message through
 * FailureText.
 */
#include "functions/get_board_query.h"

#include <array>
#include <utility>

#include "board/board_codes.h"
#include "board/device_manager.h"
#include "board/protocol/query.h"
#include "shell/error_codes.h"

namespace pinwright {
namespace {

// Used by both query functions when the parameter count is wrong.
constexpr char kInvalidParametersCount[] = "Invalid parameters count";

struct RowCode {
  int32_t row;
  uint8_t code;
};
// Only these 14 rows have a query code; any other row, such as 16 (pinsetting) or 20, has none.
constexpr std::array<RowCode, 14> kQueryCodes = {{{3, kQueryFirmwareVersion},
                                                  {4, kQueryLanType},
                                                  {5, kQueryEthernetIp},
                                                  {10, kQueryEthernetMac},
                                                  {11, kQueryBoardInfo},
                                                  {12, kQueryLcdSetting},
                                                  {13, kQueryLcdEnabled},
                                                  {14, kQueryStepperSetting},
                                                  {15, kQueryStepperEnabled},
                                                  {17, kQueryStepperSpeed},
                                                  {18, kQueryStepperAcceleration},
                                                  {19, kQueryStepperMaxSpeed},
                                                  {21, kQueryStepperMode},
                                                  {22, kQueryWifi}}};

// True only for rows 17 to 19, the stepper speed, acceleration and max speed.
bool NeedsStepper(int32_t row) { return row >= kGetStepperSpeed && row <= kGetStepperMaxSpeed; }

int32_t Ask(DeviceManager& manager, Connection& connection, const uint8_t* command, int32_t length,
            std::string& message) {
  const int32_t code = manager.Transact(connection, command, static_cast<uint32_t>(length), message,
                                        kTypeOfDataNumber);
  // FailureText is given the reply and the code, so on failure the message becomes whatever text
  // goes with that code.
  message = manager.FailureText(code, std::move(message));
  return code;
}

}  // namespace

// A linear scan of the table: row 17 gives kQueryStepperSpeed, while row 16 matches no entry and
// gives -1.
int32_t QueryCodeForGetSelector(int32_t row) {
  for (const RowCode& entry : kQueryCodes) {
    if (entry.row == row) return entry.code;
  }
  return -1;
}

int32_t QueryBoardValue(int32_t row, const std::vector<std::string>& params, std::string& message) {
  // Only `what` and an optional connectionID are allowed, so three or more parameters are refused.
  if (params.size() >= 3) {
    message = kInvalidParametersCount;
    return kWrongParameter;
  }
  DeviceManager& manager = DeviceManager::Instance();
  // With only `what`, the text "-1" is looked up in place of a connectionID.
  Connection& connection = manager.FindConnection(params.size() == 2 ? params[1] : "-1");
  if (connection == manager.noConnection) {
    // An empty message makes the caller record the error table's own text for kNotConnected.
    message.clear();
    return kNotConnected;
  }
  if (NeedsStepper(row)) {
    int32_t code = kNoError;
    // The check's own failure text stays; a plain "off" leaves it empty.
    if (!manager.IsStepperEnabled(connection, code, message) || code != kNoError) {
      return kStepperNotEnabled;
    }
  }
  QueryCommand command{};
  // A row without a code goes out as FF.
  const auto code = static_cast<uint8_t>(QueryCodeForGetSelector(row));
  // EncodeQuery fills the command and answers its length in bytes, which Ask sends.
  const int32_t length = EncodeQuery(manager, code, command.data());
  return Ask(manager, connection, command.data(), length, message);
}

int32_t QueryPinSetting(const std::vector<std::string>& params, std::string& message) {
  // `what`, connectionID and the pin, in that order.
  if (params.size() != 3) {
    message = kInvalidParametersCount;
    return kWrongParameter;
  }
  DeviceManager& manager = DeviceManager::Instance();
  Connection& connection = manager.FindConnection(params[1]);
  if (connection == manager.noConnection) {
    message.clear();
    return kNotConnected;
  }
  QueryCommand command{};
  int32_t code = kNoError;
  // The pin text is checked here; a refusal comes back through `code` and `message` before
  // anything is sent.
  const int32_t length = EncodePinSettingQuery(manager, params[2], command.data(), code, message);
  if (code != kNoError) return code;
  return Ask(manager, connection, command.data(), length, message);
}

}  // namespace pinwright
