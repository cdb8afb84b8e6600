/* The plug-in's string table and version numbers. This one file feeds both
   the Windows resource script (pinwright.rc, through windres's preprocessor)
   and the table the Linux build reads, so the two cannot drift apart. Keep it
   to plain #defines of string literals and numbers: the resource compiler
   understands nothing else.

   The description marks each line break with a backslash and an n (written
   \\n below, which both compilers turn into those two characters); the
   plug-in turns them into the host's line breaks when it is asked for the
   text. Keep every text ASCII: the resource compiler would read other bytes
   in its own code page. */
#ifndef PINWRIGHT_RESOURCE_STRINGS_H
#define PINWRIGHT_RESOURCE_STRINGS_H

#define PINWRIGHT_VERSION_MAJOR 1
#define PINWRIGHT_VERSION_MINOR 0
#define PINWRIGHT_VERSION_PATCH 0
#define PINWRIGHT_VERSION_BUILD 16
#define PINWRIGHT_RC_VERSION_TEXT "1.0"

#define PINWRIGHT_STR_NAME 1
#define PINWRIGHT_STR_DESCRIPTION 2
#define PINWRIGHT_STR_PROTOTYPE_BASE 100

#define PINWRIGHT_TEXT_NAME "Pinwright"
#define PINWRIGHT_TEXT_DESCRIPTION                                                              \
  "Pinwright lets FileMaker calculations and scripts drive Arduino boards.\\n\\nConnect a "     \
  "board by its USB serial port (COM3) or by its IPv4 address on TCP port 5001, then read its " \
  "inputs and sensors, write its outputs, motors and display, and run a script when a watched " \
  "input or sensor changes.\\nEvery function answers text; after a ? the function "             \
  "Arduino_Get with lastError tells why.\\n\\nVersion 1.0"

#define PINWRIGHT_TEXT_PROTOTYPE_1 "Arduino_Version( { versionFormat } )"
#define PINWRIGHT_TEXT_PROTOTYPE_3 "Arduino_Get( what { ; connectionID ; more ; index } )"
#define PINWRIGHT_TEXT_PROTOTYPE_4 "Arduino_Set( what ; value { ; connectionID  { ; index } )"
#define PINWRIGHT_TEXT_PROTOTYPE_5 "Arduino_Read( connectionID ; valueID { ; param1 ... } )"
#define PINWRIGHT_TEXT_PROTOTYPE_6 "Arduino_Write( connectionID ; valueID { ; param1 ... } )"
#define PINWRIGHT_TEXT_PROTOTYPE_7 "Arduino_Connect( connectionID )"
#define PINWRIGHT_TEXT_PROTOTYPE_8 "Arduino_Disconnect( connectionID )"
#define PINWRIGHT_TEXT_PROTOTYPE_9                                                \
  "Arduino_SetScriptEvent( connectionID ; event/time ; scriptName { ; index { ; " \
  "changeAmount { ; threshold } } } )"
#define PINWRIGHT_TEXT_PROTOTYPE_10 "Arduino_Reboot( connectionID )"

#endif
