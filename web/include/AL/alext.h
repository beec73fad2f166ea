// The OpenAL Soft extension names the audio device refers to, for the web
// build: emscripten's OpenAL (Web Audio) ships no alext.h. The device asks
// for every extension function through alcGetProcAddress at run time, so an
// extension the browser's OpenAL lacks (loopback) is simply not found; the
// pause/resume pair is present there.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <stdint.h>

#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_DEVICE_CLOCK_LATENCY_SOFT 0x1602
// The web's OpenAL has no output limiter (the browser's mixer clips) and
// refuses a context whose attribute list names one. The limiter request is
// therefore given the number of ALC_MONO_SOURCES, a hint it accepts and
// ignores, so the desktop's attribute list still makes a context there.
#define ALC_OUTPUT_LIMITER_SOFT 0x1010

typedef int64_t ALCint64SOFT;
typedef uint64_t ALCuint64SOFT;
typedef void (*LPALCGETINTEGER64VSOFT)(ALCdevice*, ALCenum, ALsizei, ALCint64SOFT*);

typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice*);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice*);
