#pragma once
// The texts the device layer shows or writes into the windows. Each is the
// caption of one hidden label of a window, so that a language file
// translates it there; the windows answer for their labels through the
// device layer's interface (device/events/LinkEvents.h). In a run without windows
// the designed text is used.
#include <QString>

// name (the label's object name and member name), designed text; "%1" and
// the like stand for the values the text is shown with.
#define ZOLT_DEVICE_TEXTS(X) \
  X(CommText1, "Packet No.") \
  X(CommText2, "File not available") \
  X(CommText3, "Time:") \
  X(CommText4, "Started") \
  X(CommText5, "QDV Call released") \
  X(CommText6, "Normally") \
  X(CommText7, "PP No answer") \
  X(CommText8, "PP Out of Range") \
  X(CommText9, "PP Busy") \
  X(CommText10, "PP User unknown") \
  X(CommText11, "PP unknown release reason") \
  X(CommText12, "Reason unknown ZOLT failure") \
  X(CommText13, "The Diagnostic log is finished") \
  X(CommText14, "This function is not available in this Flash Software") \
  X(CommText15, "No Connection to the ZOLT.") \
  X(CommText16, "Please Check the cable between ZOLT and PC") \
  X(CommText17, "Communication Error") \
  X(CommText18, "Data not present") \
  X(CommText19, "User:") \
  X(CommText20, "Local No.:") \
  X(CommText21, "State: Initializing Call") \
  X(CommText22, "PP No.") \
  X(CommText23, "is all ready occupied.") \
  X(CommText24, "PP released:") \
  X(CommText25, "Sender") \
  X(CommText26, "Destination") \
  X(CommText27, "Text") \
  X(CommText28, "Callback No.") \
  X(CommText29, "Outgoing Mesg:") \
  X(CommText30, "PP not connected") \
  X(CommText31, "PP load of Menu released, ") \
  X(FuncText1, "Setting DefaultMode") \
  X(FuncText2, "There is no communication with the ZOLT") \
  X(FuncText3, "Try changing the Comport or Close the program") \
  X(FuncText4, "A critical error, program shutting down ") \
  X(FuncText5, "The PC is attached to the slave ZOLT") \
  X(FuncText6, "Please change the cable to the Master ZOLT") \
  X(FuncText7, "The program will now shutdown") \
  X(FuncText8, "Brimette system detected") \
  X(FuncText9, "Solo System detected") \
  X(FuncText10, "Master/Slave system detected") \
  X(FuncText11, "Reading") \
  X(FuncText12, "ZOLT") \
  X(FuncText13, "Exchangecode") \
  X(FuncText14, "Ringingmode") \
  X(FuncText15, "Systeminformation") \
  X(FuncText16, "Error") \
  X(FuncText17, "User Data") \
  X(Form9Text2, "The settings for IWU card No.") \
  X(Form2Text2, "Subscription") \
  X(Form2Text3, "Allowed") \
  X(Form2Text4, "Disallowed") \
  X(Form2Text16, "Connection Established to ZOLT") \
  X(Form2Text17, "Awaiting Restart Command !") \
  X(Form1Iwu21, "Status message level set to :") \
  X(Form1Label41, "Number:") \
  X(Form1Label50, "changed to:") \
  X(Form1Label51, "with success.") \
  X(Form1Label52, "Local number:") \
  X(Form1Label53, "is deleted!") \
  X(Form1lblError, "Error!!") \
  X(Form1lbl_ISDN_IWU_Error_01, "Local number not found (Error 0x01)") \
  X(Form1lbl_ISDN_IWU_Error_02, "IPEI not found (Error 0x02)") \
  X(Form1lbl_ISDN_IWU_Error_04, "Internal use (Error 0x04)") \
  X(Form1lbl_ISDN_IWU_Error_08, "No more users allowed (Error 0x08)") \
  X(Form1lbl_ISDN_IWU_Error_10, "No card present (Error 0x10)") \
  X(Form1lbl_ISDN_IWU_Error_20, "Internal Use (Error 0x20)") \
  X(Form1lbl_ISDN_IWU_Error_40, "Local number not valid (Error 0x40)") \
  X(Form1lbl_ISDN_IWU_Error_80, "IPEI not valid (Error 0x80)") \
  X(lblQdvQueueFull, "The QDV queue is full, the message was not queued for PP No.") \
  X(lblQdvCallNotAccepted, "The ZOLT did not accept the page call to PP No.") \
  X(lblUserNotWrittenBack, "The user could not be written back and is no longer on the ZOLT. Serial No.:") \
  X(lblFileNoText, "This file holds no text and was left as it is:") \
  X(lblFrameTooLong, "The request is too long for one frame; shorten the texts.") \
  X(lblRestartTimedOut, "The controller did not announce its restart within 60 seconds; the link resumes.") \
  X(lblPortLost, "The connection to the controller on %1 was lost: %2.") \
  X(lblZoltSilent, "The ZOLT does not answer. Switch the ZOLT off and on again.") \
  X(lblCaptureWriteFailed, "The capture file \"%1\" could not be written: %2") \
  X(lblPortOpenFailed, "Cannot open serial port %1: %2") \
  X(lblPortNotFound, "Cannot open serial port %1: the device does not exist.") \
  X(lblPortInUse, "Cannot open serial port %1: it is in use by another program. Close that program, then try again.") \
  X(lblPortJoinGroup, "Cannot open serial port %1: permission denied. Add your user to the group \"%2\" that owns " \
                      "the device (sudo usermod -aG %2 $USER), then log in again.") \
  X(lblPortNoRight, "Cannot open serial port %1: you have no right to open the device. Serial devices are usually " \
                    "opened through membership of the group \"dialout\" (sudo usermod -aG dialout $USER, then log " \
                    "in again); a udev rule can give this device to that group.") \
  X(lblQzmCannotRead, "Cannot read %1.") \
  X(lblQzmNoRecords, "%1 holds no records.") \
  X(lblQzmTruncated, "%1 ends inside record %2; nothing was sent.") \
  X(lblQzmWrongChecksum, "Record %2 of %1 has a wrong checksum; nothing was sent.") \
  X(lblQzmTooLarge, "Record %2 of %1 is larger than %3 bytes framed; nothing was sent.")

enum class TDeviceText : int {
#define ZOLT_DEVICE_TEXT_ID(name, text) name,
  ZOLT_DEVICE_TEXTS(ZOLT_DEVICE_TEXT_ID)
#undef ZOLT_DEVICE_TEXT_ID
  Count
};

inline constexpr int DeviceTextCount = static_cast<int>(TDeviceText::Count);

// The text as the windows show it now (its label's caption), else the designed text.
QString DeviceText(TDeviceText Id);
// The text as designed (the label's caption before any translation).
QString DesignedDeviceText(TDeviceText Id);
// The object name of the label the text comes from.
QString DeviceTextLabelName(TDeviceText Id);
