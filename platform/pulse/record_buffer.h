#pragma once

#include <pulse/def.h>
#include <pulse/sample.h>

#include <cstdint>

namespace quillory::pulse {

// What a recording asks of the sound server. The server sends a recording its audio as often
// as the source renders, and a source renders as often as the most demanding of its clients
// asks: a recording that asks for 10 ms fragments holds the whole sink (and every other
// recording of it) to 10 ms blocks, and wakes this process a hundred times a second.
namespace RecordBuffer {

// The app's audio goes on in blocks of this length. Every block wakes the capture's queue,
// the transcriber's and the decoder's; 50 ms adds at most that much to a caption's delay, and
// the decoder takes 0.1 s pieces anyway.
inline constexpr double appAudioBlockSeconds = 0.05;

// Whole frames in `seconds` at `rate`, rounded down; at least one.
uint32_t framesIn(double seconds, uint32_t rate);

// A recording in fragments of `fragmentFrames` frames: the server's own maximum length, and
// the fragment in bytes. Without a fragment (0 frames, or one beyond 32 bits, or an invalid
// spec) the server chooses. The other fields are for playback and stay unset.
pa_buffer_attr attributes(const pa_sample_spec& spec, uint32_t fragmentFrames);

}  // namespace RecordBuffer
}  // namespace quillory::pulse
