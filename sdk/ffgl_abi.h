// The FFGL 2.x binary interface between a host and an effect plug-in (64-bit): function codes,
// result values, parameter kinds and the structs passed through plugMain. Shared by the plug-in
// side (sdk/) and the headless host (runner/).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ffgl {

// One 8-byte value passed and returned by value: an unsigned integer in the low 32 bits, or a pointer.
union FFMixed {
  // Storing this member writes four of the eight bytes, so a union that is later read through
  // PointerValue has to be cleared first.
  uint32_t UIntValue;
  void* PointerValue;
};
// The union crosses the plug-in boundary by value, so its size is part of the calling convention;
// a build with 4-byte pointers stops here.
static_assert(sizeof(FFMixed) == 8 && alignof(FFMixed) == 8);

using FFResult = uint32_t;
// FF_SUCCESS and FF_FALSE are both 0, so what a returned 0 means depends on the function code that
// was called.
inline constexpr FFResult FF_SUCCESS = 0;
inline constexpr FFResult FF_FAIL = 0xFFFFFFFFu;
inline constexpr uint32_t FF_TRUE = 1, FF_FALSE = 0;

// Function codes.
enum : uint32_t {
  // Host and plug-in are built separately and agree only on these numbers, so an existing value
  // must not change; the retired codes keep theirs occupied.
  FF_GET_INFO = 0,
  FF_INITIALISE = 1,  // retired
  FF_DEINITIALISE = 2,
  FF_PROCESS_FRAME = 3,  // retired
  FF_GET_NUM_PARAMETERS = 4,
  FF_GET_PARAMETER_NAME = 5,
  FF_GET_PARAMETER_DEFAULT = 6,
  FF_GET_PARAMETER_DISPLAY = 7,
  FF_SET_PARAMETER = 8,
  FF_GET_PARAMETER = 9,
  FF_GET_PLUGIN_CAPS = 10,
  FF_INSTANTIATE = 11,    // retired
  FF_DEINSTANTIATE = 12,  // retired
  FF_GET_EXTENDED_INFO = 13,
  FF_PROCESS_FRAME_COPY = 14,  // retired
  FF_GET_PARAMETER_TYPE = 15,
  FF_GET_INPUT_STATUS = 16,
  FF_PROCESS_OPENGL = 17,
  FF_INSTANTIATE_GL = 18,
  FF_DEINSTANTIATE_GL = 19,
  FF_SET_TIME = 20,
  FF_CONNECT = 21,
  FF_DISCONNECT = 22,
  FF_RESIZE = 23,
  // The explicit value matters: counting on from FF_RESIZE would give 24 instead of 31.
  FF_GET_NUM_PARAMETER_ELEMENTS = 31,
  FF_GET_PARAMETER_USAGE = 32,
  FF_GET_PLUGIN_SHORT_NAME = 33,
  FF_INITIALISE_V2 = 34,
  FF_GET_PARAMETER_ELEMENT_NAME = 35,
  FF_GET_PARAMETER_ELEMENT_VALUE = 36,
  FF_SET_PARAMETER_ELEMENT_VALUE = 37,
  FF_SET_BEATINFO = 38,
  FF_SET_HOSTINFO = 39,
  FF_SET_SAMPLERATE = 40,
  FF_GET_RANGE = 41,
  FF_GET_THUMBNAIL = 42,
  FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  FF_GET_FILE_PARAMETER_EXTENSION = 44,
  FF_GET_PARAMETER_VISIBILITY = 45,
  FF_GET_PARAMETER_EVENTS = 46,
  FF_GET_NUM_ELEMENT_SEPARATORS = 47,
  FF_GET_SEPARATORELEMENT_INDEX = 48,
  FF_ENABLE_PLUGIN_CAP = 49,
  FF_GET_PARAM_GROUP = 50,
  FF_GET_PARAM_DISPLAY_NAME = 51,
};

// Capability codes (FF_GET_PLUGIN_CAPS, FF_ENABLE_PLUGIN_CAP).
enum : uint32_t {
  FF_CAP_SET_TIME = 5,
  FF_CAP_MINIMUM_INPUT_FRAMES = 10,
  FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
  FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

// Parameter type codes.
enum : uint32_t {
  FF_TYPE_BOOLEAN = 0,
  FF_TYPE_EVENT = 1,
  FF_TYPE_RED = 2,
  FF_TYPE_GREEN = 3,
  FF_TYPE_BLUE = 4,
  FF_TYPE_XPOS = 5,
  FF_TYPE_YPOS = 6,
  FF_TYPE_STANDARD = 10,
  FF_TYPE_OPTION = 11,
  FF_TYPE_BUFFER = 12,
  FF_TYPE_INTEGER = 13,
  FF_TYPE_FILE = 14,
  FF_TYPE_TEXT = 100,
  FF_TYPE_HUE = 200,
  FF_TYPE_SATURATION = 201,
  FF_TYPE_BRIGHTNESS = 202,
  FF_TYPE_ALPHA = 203,
};

inline constexpr uint32_t FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2;
// Each flag is a separate bit, so one event can report several changes: a new value with new
// elements is 0x04 | 0x08 = 0x0C.
inline constexpr uint64_t FF_EVENT_FLAG_VISIBILITY = 0x01, FF_EVENT_FLAG_DISPLAY_NAME = 0x02,
                          FF_EVENT_FLAG_VALUE = 0x04, FF_EVENT_FLAG_ELEMENTS = 0x08;

// The character arrays need no alignment, so the fields follow each other without gaps: 4 + 4 + 4
// + 16 puts PluginType at 28 and the total at 32. Reading PluginName needs a bound of 16 bytes,
// not a search for NUL.
struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];  // not NUL-terminated
  char PluginName[16];     // NUL-padded, not terminated when exactly 16 characters
  uint32_t PluginType;
};

// Two 4-byte versions put Description at 8 and About at 16; the size field at 24 is followed by 4
// bytes of padding, so the data pointer lands at 32.
struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
  uint32_t x, y, width, height;
};

// The image may cover only part of the allocated texture, so normalised coordinates reach its edge
// at MaxU and MaxV, not necessarily at 1.
struct FFGLTextureStruct {
  uint32_t Width, Height;                  // used image area
  uint32_t HardwareWidth, HardwareHeight;  // allocated texture size
  uint32_t Handle;                         // GL_TEXTURE_2D name
};

// The texture coordinates where the used image area ends (1 when the host gives no allocated size).
inline float MaxU(const FFGLTextureStruct& t) { return t.HardwareWidth ? float(t.Width) / float(t.HardwareWidth) : 1.f; }
// A Height of 768 in a HardwareHeight of 1024 gives 0.75; the zero test also keeps the division
// from running with a zero divisor.
inline float MaxV(const FFGLTextureStruct& t) { return t.HardwareHeight ? float(t.Height) / float(t.HardwareHeight) : 1.f; }

// inputTextures points to an array of pointers, not of structs, with numInputTextures as its
// length. Padding after the count puts the array pointer at 8, and padding after HostFBO brings
// the size to 24.
struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;
  uint32_t HostFBO;
};

// FFMixed is aligned to 8, so 4 bytes of padding follow the number and the value sits at 8.
struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

// ElementNumber takes the place that is padding in SetParameterStruct, so the value is again at 8
// and the size is again 16.
struct SetParameterElementValueStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

struct GetParameterElementNameStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;

struct GetFileParameterExtensionStruct {
  uint32_t ParameterNumber;
  uint32_t ExtensionNumber;
};

struct GetSeparatorElementIndexStruct {
  uint32_t ParameterNumber;
  uint32_t SeparatorIndex;
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct RangeStruct {
  float min, max;
};

// All members are 4-byte aligned, so range follows directly at 4 and the struct ends at 12 without
// padding.
struct GetRangeStruct {
  uint32_t parameterNumber;
  RangeStruct range;
};

// maxToWrite is the only bound that travels with the buffer, so whoever fills address must stay
// within it.
struct StringBufferStruct {
  char* address;
  uint32_t maxToWrite;
};

// The nested buffer starts with a pointer and so is aligned to 8, giving 8 + 16 = 24 bytes.
struct GetStringStruct {
  uint32_t parameterNumber;
  StringBufferStruct stringBuffer;
};

struct GetThumbnailStruct {
  uint32_t width, height;
  void* rgbaPixelBuffer;
};

struct ParamEventStruct {
  uint32_t ParameterNumber;
  uint64_t eventFlags;
};

// events has no end marker; numEvents alone says how many entries may be read.
struct GetParamEventsStruct {
  uint32_t numEvents;
  ParamEventStruct* events;
};

// Layouts are the host's contract: natural alignment, no packing.
static_assert(sizeof(PluginInfoStruct) == 32 && offsetof(PluginInfoStruct, PluginType) == 28);
static_assert(sizeof(PluginExtendedInfoStruct) == 40 && offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32);
static_assert(sizeof(FFGLViewportStruct) == 16);
static_assert(sizeof(FFGLTextureStruct) == 20 && offsetof(FFGLTextureStruct, Handle) == 16);
static_assert(sizeof(ProcessOpenGLStruct) == 24 && offsetof(ProcessOpenGLStruct, inputTextures) == 8 &&
              offsetof(ProcessOpenGLStruct, HostFBO) == 16);
static_assert(sizeof(SetParameterStruct) == 16 && offsetof(SetParameterStruct, NewParameterValue) == 8);
static_assert(sizeof(SetParameterElementValueStruct) == 16 && offsetof(SetParameterElementValueStruct, NewParameterValue) == 8);
static_assert(sizeof(GetParameterElementNameStruct) == 8 && sizeof(GetFileParameterExtensionStruct) == 8 &&
              sizeof(GetSeparatorElementIndexStruct) == 8);
static_assert(sizeof(SetBeatinfoStruct) == 8 && sizeof(SetHostinfoStruct) == 16);
static_assert(sizeof(RangeStruct) == 8 && sizeof(GetRangeStruct) == 12 && offsetof(GetRangeStruct, range) == 4);
static_assert(sizeof(StringBufferStruct) == 16 && sizeof(GetStringStruct) == 24 && offsetof(GetStringStruct, stringBuffer) == 8);
static_assert(sizeof(GetThumbnailStruct) == 16 && offsetof(GetThumbnailStruct, rgbaPixelBuffer) == 8);
static_assert(sizeof(ParamEventStruct) == 16 && offsetof(ParamEventStruct, eventFlags) == 8);
static_assert(sizeof(GetParamEventsStruct) == 16 && offsetof(GetParamEventsStruct, events) == 8);

// plugMain as a host sees it.
using PlugMainFn = FFMixed (*)(uint32_t functionCode, FFMixed inputValue, void* instanceID);
using LogCallbackFn = void (*)(const char* message);
using SetLogCallbackFn = void (*)(LogCallbackFn);

// A pointer result means failure when it is null or FF_FAIL zero-extended to 64 bits.
inline bool is_fail_pointer(const void* p) {
  // The unsigned constant widens to 0x00000000FFFFFFFF without sign extension, so a pointer with
  // all 64 bits set is not treated as a failure.
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == uintptr_t{FF_FAIL};
}

}  // namespace ffgl
