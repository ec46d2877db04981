#pragma once
// The facts of the controller's serial protocol that the request builders,
// the link, the receive engine and the command API share: the control bytes,
// the frame's overhead and size limits and the reply deadline.
#include <cstdint>

namespace proto {

// Control bytes.
inline constexpr std::uint8_t NUL = 0x00;
inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t LF = 0x0A;
inline constexpr std::uint8_t CR = 0x0D;
inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t ETB = 0x17;
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t RS = 0x1E;
inline constexpr std::uint8_t BLANK = 0x20;

// The ENQ sequences' second byte: '1' polls, '2' announces a request.
inline constexpr std::uint8_t PollCode = 0x31;
inline constexpr std::uint8_t RequestCode = 0x32;

// Frame bytes around the data: sequence, class, command, L before it; DLE,
// RS, sum after it.
inline constexpr int FrameOverhead = 7;
// The bytes of a frame before its data (sequence, class, command, L).
inline constexpr int FrameHeader = 4;
// A request frame as it goes on the wire, after DLE doubling.
inline constexpr int FrameSize = 256;
// The largest L (data bytes of one frame).
inline constexpr int MaxFrameDataLength = 255;
// The longest frame the controller sends, before DLE doubling.
inline constexpr int MaxFrameLength = MaxFrameDataLength + FrameOverhead;

// How long a wait gives the controller to answer a request (ms).
inline constexpr int ReplyDeadline = 10000;

}  // namespace proto
