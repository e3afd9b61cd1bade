// Answers the FFGL function codes for the plug-in defined by ThisPlugin().
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "gl_loader.h"
#include "plugin.h"
#include "plugin_info.h"

namespace ffglqs {

using namespace ffgl;

namespace {

std::mutex gMutex;                     // guards the prototype and the info structs
std::unique_ptr<Plugin> gPrototype;    // parameter definitions for global queries
PluginInfoStruct gInfo;
PluginExtendedInfoStruct gExtendedInfo;

FFMixed UInt(uint32_t v) {
  FFMixed m{};
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}
FFMixed Float(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return UInt(bits);
}
FFMixed Pointer(const void* p) {
  FFMixed m{};
  m.PointerValue = const_cast<void*>(p);
  return m;
}
FFMixed FailPointer() { return UInt(FF_FAIL); }  // zero-extended 0xFFFFFFFF
float AsFloat(FFMixed m) {
  float f;
  std::memcpy(&f, &m.UIntValue, sizeof f);
  return f;
}

// The struct a code's input points to, or null. Some hosts pass a bare index or float bits where a
// pointer belongs; such values lie in the lowest 64 KiB, which the system never maps.
template <class T>
T* Input(FFMixed m) {
  return reinterpret_cast<uintptr_t>(m.PointerValue) < 0x10000 ? nullptr : static_cast<T*>(m.PointerValue);
}

Plugin* Prototype() {
  std::lock_guard lock(gMutex);
  if (!gPrototype) {
    try {
      gPrototype.reset(ThisPlugin().create());
    } catch (...) {
      gPrototype.reset();
    }
  }
  return gPrototype.get();
}

// The instance if the host gave one, else the prototype (queries answered from definitions).
Plugin* Definitions(void* instance) { return instance ? static_cast<Plugin*>(instance) : Prototype(); }

Param* ParamAt(void* instance, uint32_t index) {
  Plugin* p = Definitions(instance);
  return p ? p->GetParam(index) : nullptr;
}

FFResult CopyString(const std::string& s, const GetStringStruct* req) {
  if (!req || !req->stringBuffer.address || req->stringBuffer.maxToWrite == 0) return FF_FAIL;
  // No terminating NUL: the host zeroes its buffer and passes its size less one.
  std::size_t n = std::min<std::size_t>(s.size(), req->stringBuffer.maxToWrite);
  std::memcpy(req->stringBuffer.address, s.data(), n);
  return FF_SUCCESS;
}

FFMixed InstantiateGL(const FFGLViewportStruct* viewport) {
  if (!viewport) return FailPointer();
  Plugin* instance = nullptr;
  try {
    instance = ThisPlugin().create();
  } catch (...) {
    return FailPointer();
  }
  // Every default goes through the setters, text and file parameters through the text setter.
  for (const auto& p : instance->GetParams()) {
    if (p->HasText()) p->SetText(p->GetDefaultText());
    else p->SetValue(p->GetDefault());
  }
  if (!ffglex::LoadGLEntryPoints() || instance->InitialiseGL(*viewport) != FF_SUCCESS) {
    delete instance;
    return FailPointer();
  }
  return Pointer(instance);
}

}  // namespace

FFMixed PlugMain(uint32_t code, FFMixed input, void* instanceID) {
  Plugin* instance = static_cast<Plugin*>(instanceID);
  switch (code) {
    case FF_GET_INFO: {
      const PluginIdentity& id = ThisPlugin();
      std::lock_guard lock(gMutex);
      gInfo = {};
      gInfo.APIMajorVersion = id.apiMajor;
      gInfo.APIMinorVersion = id.apiMinor;
      std::memcpy(gInfo.PluginUniqueID, id.uniqueId, 4);
      // 16 characters, NUL-padded when shorter, unterminated when exactly 16
      std::memcpy(gInfo.PluginName, id.name, std::min(std::strlen(id.name), sizeof gInfo.PluginName));
      gInfo.PluginType = id.type;
      return Pointer(&gInfo);
    }
    case FF_GET_EXTENDED_INFO: {
      const PluginIdentity& id = ThisPlugin();
      std::lock_guard lock(gMutex);
      gExtendedInfo = {id.versionMajor, id.versionMinor, id.description, id.about, 0, nullptr};
      return Pointer(&gExtendedInfo);
    }
    case FF_INITIALISE_V2: return UInt(Prototype() ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE: {
      std::lock_guard lock(gMutex);
      gPrototype.reset();
      return UInt(FF_SUCCESS);
    }
    case FF_GET_NUM_PARAMETERS: {
      Plugin* p = Definitions(nullptr);
      return UInt(p ? static_cast<uint32_t>(p->GetParamCount()) : 0);
    }
    case FF_GET_PARAMETER_NAME: {
      Param* p = ParamAt(nullptr, input.UIntValue);
      return Pointer(p ? p->GetName().c_str() : nullptr);
    }
    case FF_GET_PARAMETER_DEFAULT: {
      Param* p = ParamAt(nullptr, input.UIntValue);
      if (!p) return UInt(FF_FAIL);
      return p->HasText() ? Pointer(p->GetDefaultText().c_str()) : Float(p->GetDefault());
    }
    case FF_GET_PARAMETER_DISPLAY: {
      if (!instance) return FailPointer();
      Param* p = instance->GetParam(input.UIntValue);
      if (!p) return FailPointer();
      if (p->HasText()) return Pointer(p->GetText().c_str());
      static thread_local char display[64];
      std::snprintf(display, sizeof display, "%f", p->GetValue());
      return Pointer(display);
    }
    case FF_SET_PARAMETER: {
      auto* s = Input<const SetParameterStruct>(input);
      if (!instance || !s) return UInt(FF_FAIL);
      Param* p = instance->GetParam(s->ParameterNumber);
      if (!p) return UInt(FF_FAIL);
      if (p->HasText()) {
        auto* text = Input<const char>(s->NewParameterValue);
        p->SetText(text ? text : "");
      } else {
        p->SetValue(AsFloat(s->NewParameterValue));
      }
      return UInt(FF_SUCCESS);
    }
    case FF_GET_PARAMETER: {
      if (!instance) return UInt(FF_FAIL);
      Param* p = instance->GetParam(input.UIntValue);
      if (!p) return UInt(FF_FAIL);
      return p->HasText() ? Pointer(p->GetText().c_str()) : Float(p->GetValue());
    }
    case FF_GET_PLUGIN_CAPS: {
      Plugin* p = Definitions(nullptr);
      switch (input.UIntValue) {
        case FF_CAP_SET_TIME: return UInt(FF_TRUE);
        case FF_CAP_MINIMUM_INPUT_FRAMES: return UInt(p ? p->GetMinInputs() : 0);
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return UInt(p ? p->GetMaxInputs() : 0);
        default: return UInt(FF_FALSE);  // includes top-left texture orientation
      }
    }
    case FF_GET_PARAMETER_TYPE: {
      Param* p = ParamAt(nullptr, input.UIntValue);
      return UInt(p ? p->GetType() : FF_FAIL);
    }
    case FF_GET_INPUT_STATUS:
      if (!instance || input.UIntValue >= instance->GetMaxInputs()) return UInt(FF_FAIL);
      return UInt(1);  // in use
    case FF_PROCESS_OPENGL:
      if (!instance) return UInt(FF_FAIL);
      return UInt(instance->ProcessOpenGL(Input<const ProcessOpenGLStruct>(input)));
    case FF_INSTANTIATE_GL: return InstantiateGL(Input<const FFGLViewportStruct>(input));
    case FF_DEINSTANTIATE_GL:
      if (!instance) return UInt(FF_FAIL);
      instance->DeinitialiseGL();
      delete instance;
      return UInt(FF_SUCCESS);
    case FF_SET_TIME: {
      auto* t = Input<const double>(input);
      if (!instance || !t) return UInt(FF_FAIL);
      instance->SetHostTime(*t);
      return UInt(FF_SUCCESS);
    }
    case FF_CONNECT:
      if (!instance) return UInt(FF_FAIL);
      instance->Connect();
      return UInt(FF_SUCCESS);
    case FF_DISCONNECT:
      if (!instance) return UInt(FF_FAIL);
      instance->Disconnect();
      return UInt(FF_SUCCESS);
    case FF_RESIZE: {
      auto* vp = Input<const FFGLViewportStruct>(input);
      if (!instance || !vp) return UInt(FF_FAIL);
      return UInt(instance->Resize(*vp));
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      Param* p = ParamAt(instanceID, input.UIntValue);
      if (!p) return UInt(FF_FAIL);
      uint32_t type = p->GetType();
      if (type == FF_TYPE_OPTION) return UInt(static_cast<uint32_t>(p->GetElements().size()));
      return UInt(type == FF_TYPE_BOOLEAN || type == FF_TYPE_FILE ? 0 : 1);
    }
    case FF_GET_PARAMETER_USAGE: return UInt(ParamAt(nullptr, input.UIntValue) ? 0 : FF_FAIL);
    case FF_GET_PLUGIN_SHORT_NAME: return Pointer(nullptr);
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      auto* s = Input<const GetParameterElementNameStruct>(input);
      Param* p = s ? ParamAt(instanceID, s->ParameterNumber) : nullptr;
      if (!p || s->ElementNumber >= p->GetElements().size()) return Pointer(nullptr);
      return Pointer(p->GetElements()[s->ElementNumber].c_str());
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* s = Input<const GetParameterElementValueStruct>(input);
      Param* p = s ? ParamAt(instanceID, s->ParameterNumber) : nullptr;
      if (!p || s->ElementNumber >= p->GetElements().size()) return UInt(FF_FAIL);
      return Float(static_cast<float>(s->ElementNumber));  // element i has the value i
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE: return UInt(FF_FAIL);  // no buffer parameters
    case FF_SET_BEATINFO: {
      auto* b = Input<const SetBeatinfoStruct>(input);
      if (!instance || !b) return UInt(FF_FAIL);
      instance->SetBeatInfo(b->bpm, b->barPhase);
      return UInt(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
      auto* h = Input<const SetHostinfoStruct>(input);
      if (!instance || !h) return UInt(FF_FAIL);
      instance->SetHostInfo(h->name, h->version);
      return UInt(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE:
      if (!instance) return UInt(FF_FAIL);
      instance->SetSampleRate(input.UIntValue);
      return UInt(FF_SUCCESS);
    case FF_GET_RANGE: {
      auto* r = Input<GetRangeStruct>(input);
      if (!r) return UInt(FF_FAIL);
      Param* p = ParamAt(nullptr, r->parameterNumber);
      r->range = p ? p->GetRange() : RangeStruct{0.f, 1.f};
      return UInt(FF_SUCCESS);
    }
    case FF_GET_THUMBNAIL: return UInt(FF_FAIL);  // no thumbnail
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: {
      Param* p = ParamAt(nullptr, input.UIntValue);
      return UInt(p ? static_cast<uint32_t>(p->GetExtensions().size()) : 0);
    }
    case FF_GET_FILE_PARAMETER_EXTENSION: {
      auto* s = Input<const GetFileParameterExtensionStruct>(input);
      Param* p = s ? ParamAt(nullptr, s->ParameterNumber) : nullptr;
      if (!p || s->ExtensionNumber >= p->GetExtensions().size()) return Pointer(nullptr);
      return Pointer(p->GetExtensions()[s->ExtensionNumber].c_str());
    }
    case FF_GET_PARAMETER_VISIBILITY: return UInt(ParamAt(instanceID, input.UIntValue) ? FF_TRUE : FF_FALSE);
    case FF_GET_PARAMETER_EVENTS: {
      auto* e = Input<GetParamEventsStruct>(input);
      if (!instance || !e) return UInt(FF_FAIL);
      e->numEvents = 0;  // visibility, names and elements never change after construction
      return UInt(FF_SUCCESS);
    }
    case FF_GET_NUM_ELEMENT_SEPARATORS: return UInt(0);
    case FF_GET_SEPARATORELEMENT_INDEX: return UInt(FF_FAIL);
    case FF_ENABLE_PLUGIN_CAP: return UInt(FF_FAIL);  // top-left orientation is not supported
    case FF_GET_PARAM_GROUP: {
      auto* s = Input<const GetStringStruct>(input);
      Param* p = s ? ParamAt(nullptr, s->parameterNumber) : nullptr;
      return UInt(p ? CopyString(p->GetGroup(), s) : FF_FAIL);
    }
    case FF_GET_PARAM_DISPLAY_NAME: {
      auto* s = Input<const GetStringStruct>(input);
      if (!instance || !s) return UInt(FF_FAIL);
      Param* p = instance->GetParam(s->parameterNumber);
      return UInt(p ? CopyString(p->GetDisplayName(), s) : FF_FAIL);
    }
    default: return UInt(FF_FAIL);  // retired and unassigned codes
  }
}

}  // namespace ffglqs
