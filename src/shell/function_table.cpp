/*
 * Defines the constant table of functions the plug-in offers and hands it out through Functions().
 * Each row joins a function id, the least and most parameter counts, the handler that runs the
 * call, the name shown, a step definition and a description. The table is built at compile time
 * and never changes.
 */
#include "shell/function_table.h"

#include "functions/handlers.h"

namespace pinwright {
namespace {

// Shown by the host under each function's prototype; "\n" is a line feed.
constexpr char kDescription1[] =
    "\n/*\nGet version of Plug-In in format based on versionFormat parameter\n\nversionFormat - "
    "possibleValues: \"long\", \"short\", \"platform\" or \"autoupdate\"\n\nResult is string "
    "containing version of Plug-In\n*/";
// Get's description names four parameters, what, connectionID, more and index, which fits the
// row's range of 1 to 4.
constexpr char kDescription3[] =
    "\n/*\nGet values from plugin\n\nwhat - possible values:\"lastError\", \"lastErrorMessage\", "
    "\"connectedDevices\", \"availableBoards\", \"firmwareVersion\", \"lanType\", \"ethernet\", "
    "\"wifi\", \"boardInfo\", \"lcdSetting\", \"lcdEnabled\", \"stepperSetting\", "
    "\"stepperEnabled\", \"pinSetting\"\nconnectionID - possible values are usb port or url\nmore "
    "- additional specifier to concretize the request\nindex - additional specifier to get data "
    "for specific part\n\nResult is requested value or error code\n*/";
// Set's description names what, value, connectionID and index, the same four that
// kStepDefinition204 gives the ids 0 to 3, within the row's range of 2 to 4.
constexpr char kDescription4[] =
    "\n/*\nSet values in Arduion or plugin\n\nwhat - possible values: \"cursorOn\", "
    "\"cursorBlink\", \"lanType\", \"ethernetIP\", \"ethernetSubnetMask\", \"wifiSetting\", "
    "\"wifiSSID\", \"wifiPassword\", \"ethernetMAC\", \"lcdSetting\", \"lcdEnabled\", "
    "\"stepperSetting\", \"stepperEnabled\", \"stepperVelocity\", \"stepperMaxVelocity\", "
    "\"stepperAcceleration\", \"stepperEngaged\", \"stepperMode\", \"pinSetting\"\nvalue - the new "
    "value\nconnectionID - possible values are usb port or url\nindex - index of changed "
    "value\n\nResult is value or \"?\"\n*/";
constexpr char kDescription5[] =
    "\n/*\nRead values from Arduino \n\nconnectionID - possible values are usb port or "
    "url\nvalueID - possible values:  \"inputState\", \"sensorRawValue\", \"temperature\", "
    "\"voltage\", \"eeprom\"\nindex - number of port on device\n\nResult is requested data or "
    "error code\nparam1 ... paramN - additional specifiers\n\nResult is requested data or error "
    "code\n*/";
constexpr char kDescription6[] =
    "\n/*\nWrite value to Arduino\n\nconnectionID - possible values are usb port or url\nvalueID - "
    "possible values: \"outputState\", \"analogWrite\", \"motorPosition\", \"displayString\", "
    "\"eeprom\", \"tone\"\nparam1 ... paramN - additional specifiers\n\nResult is 0 or error "
    "code\n*/";
constexpr char kDescription7[] =
    "\n/*\nConnect to Arduino \n\nconnectionID - possible values are usb port or url\n\nResult is "
    "0 or \"?\" in case of an error\n*/";
constexpr char kDescription8[] =
    "\n/*\nDisconnect from Arduino\n\nconnectionID - possible values are usb port or url\n\nResult "
    "is 0 for success or an error code\n*/";
// The minimum of three parameters is connectionID, event and scriptName; below that count, or
// above six, SetScriptEvent answers -50 itself.
constexpr char kDescription9[] =
    "\n/*\nSet FM script to be performed for Arduino action\n\nconnectionID - possible values are "
    "usb port or url\nevent - possible values: \"onInputChange\", \"onSensorChange\"\nscriptName - "
    "name of FileMaker script to be performed\nindex - number of port on Arduino\nchangeAmount - "
    "amount of value which has to change for the event to be triggered, possible value is "
    "number\nthreshold - minimal value which has to be reached for the event to be triggered, "
    "possible value is number\n\nResult is 0 or error code\n*/";
constexpr char kDescription10[] =
    "\n/*\nReboots the Arduino \n\nconnectionID - possible values are usb port or url\n*/";

// The steps' parameter definitions, in UTF-8 as the host reads them.
constexpr char kStepDefinition204[] =
    "<pluginstep> <parameter type=\"target\" label=\"Result\"/> <parameter id=\"0\" type=\"calc\" "
    "label=\"what\" showinline=\"true\"/> <parameter id=\"1\" type=\"calc\" label=\"value\" "
    "showinline=\"true\"/> <parameter id=\"2\" type=\"calc\" label=\"connectionID\"/><parameter "
    "id=\"3\" type=\"calc\" label=\"index\"/></pluginstep>";
// The target parameter has no id and receives the result. The ids count from 0 in call order, so
// connectionID and valueID are the parameters 0 and 1 that Arduino_Write reads, and four more make
// six.
constexpr char kStepDefinition206[] =
    "<pluginstep> <parameter type=\"target\" label=\"Result\"/> <parameter id=\"0\" type=\"calc\" "
    "label=\"connectionID\" showinline=\"true\"/> <parameter id=\"1\" type=\"calc\" "
    "label=\"valueID\" showinline=\"true\"/> <parameter id=\"2\" type=\"calc\" label=\"param1\" "
    "showinline=\"true\"/><parameter id=\"3\" type=\"calc\" label=\"param2\" "
    "showinline=\"true\"/><parameter id=\"4\" type=\"calc\" label=\"param3\"/><parameter id=\"5\" "
    "type=\"calc\" label=\"param4\"/></pluginstep>";
// Shared by Arduino Connect, Arduino Disconnect and Arduino Reboot.
constexpr char kStepDefinition207[] =
    "<pluginstep> <parameter type=\"target\" label=\"Result\"/> <parameter id=\"0\" type=\"calc\" "
    "label=\"connectionID\" showinline=\"true\"/> </pluginstep>";
// In id order these are the indexes SetScriptEvent reads: 0 connectionID, 1 the event name, 2
// scriptName, 3 the pin, 4 changeAmount and 5 threshold, six in all, matching the row's maximum.
constexpr char kStepDefinition209[] =
    "<pluginstep> <parameter type=\"target\" label=\"Result\"/> <parameter id=\"0\" type=\"calc\" "
    "label=\"connectionID\" showinline=\"true\"/> <parameter id=\"1\" type=\"calc\" "
    "label=\"event/time\" showinline=\"true\"/> <parameter id=\"2\" type=\"calc\" "
    "label=\"scriptName\" showinline=\"true\"/><parameter id=\"3\" type=\"calc\" "
    "label=\"index\"/><parameter id=\"4\" type=\"calc\" label=\"changeAmount\"/><parameter "
    "id=\"5\" type=\"calc\" label=\"threshold\"/></pluginstep>";

// Each row holds the id, least count, most count, handler, name, step definition and description.
// The string table holds a prototype text under 100 plus each id, such as 109 for SetScriptEvent.
// With kNoMaximum, Read and Write check their own counts, and Write refuses fewer than two.
constexpr FunctionTable kFunctions = {{
    {1, 0, 1, Arduino_Version, "Arduino Version", "", kDescription1},
    {3, 1, 4, Arduino_Get, "Arduino Get", "", kDescription3},
    {4, 2, 4, Arduino_Set, "Arduino Set", kStepDefinition204, kDescription4},
    {5, 0, kNoMaximum, Arduino_Read, "Arduino Read", "", kDescription5},
    {6, 0, kNoMaximum, Arduino_Write, "Arduino Write", kStepDefinition206, kDescription6},
    {7, 1, 1, Arduino_Connect, "Arduino Connect", kStepDefinition207, kDescription7},
    {8, 1, 1, Arduino_Disconnect, "Arduino Disconnect", kStepDefinition207, kDescription8},
    {9, 3, 6, Arduino_SetScriptEvent, "Arduino SetScriptEvent", kStepDefinition209, kDescription9},
    {10, 1, 1, Arduino_Reboot, "Arduino Reboot", kStepDefinition207, kDescription10},
}};

}  // namespace

// Answers a reference to the one static table, so every caller shares it without a copy.
const FunctionTable& Functions() { return kFunctions; }

}  // namespace pinwright
