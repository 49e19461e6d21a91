// The VST3 module: its exports, the plug-in factory with its one class, and instance creation.
#include <atomic>
#include <cstring>
#include <mutex>

#include "identity.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "varnix.h"

using namespace Steinberg;

namespace {

// 0D E7 AE F2 DE 00 4E 4F, then "ZoTaVaRn".
const TUID kClassId = {0x0D, static_cast<char>(0xE7), static_cast<char>(0xAE), static_cast<char>(0xF2),
                       static_cast<char>(0xDE), 0x00, 0x4E, 0x4F, 'Z', 'o', 'T', 'a', 'V', 'a', 'R', 'n'};

// Copies at most size - 1 bytes and always puts a terminator in the last byte, so a longer src is
// cut to fit; strncpy zero-fills the rest when src is shorter. size must be at least 1.
void copy_text(char* dst, size_t size, const char* src) {
  std::strncpy(dst, src, size - 1);
  dst[size - 1] = 0;
}

// Widens each byte to one char16 of the same unsigned value and leaves one slot for the
// terminator; for example, size 4 and "abcdef" give "abc" and 0. Bytes above 0x7F are not decoded
// as multibyte text.
void copy_text16(char16* dst, size_t size, const char* src) {
  size_t i = 0;
  for (; src[i] && i + 1 < size; ++i) dst[i] = static_cast<char16>(static_cast<unsigned char>(src[i]));
  dst[i] = 0;
}

// Holds the handle the host passes to ModuleEntry.
void* module_handle = nullptr;

// Declared ahead so that the_factory can point to it before the class is defined.
class varnix_factory;
// The one factory; GetPluginFactory and the last release meet under factory_mutex, so a host
// never gets a factory that is being deleted.
varnix_factory* the_factory = nullptr;
std::mutex factory_mutex;

// A factory for the module's one class, counted by refs. The first GetPluginFactory call gets the
// starting reference, and the factory deletes itself when release brings the count to zero.
class varnix_factory final : public IPluginFactory3 {
 public:
  // factory_info is filled once here, and getFactoryInfo copies it whole. kUnicode lets the host
  // use getClassInfoUnicode.
  varnix_factory() {
    copy_text(factory_info.vendor, sizeof factory_info.vendor, varnix_identity::kMfrName);
    copy_text(factory_info.url, sizeof factory_info.url, "https://www.zorbiltanq.example");
    copy_text(factory_info.email, sizeof factory_info.email, "support@zorbiltanq.example");
    factory_info.flags = PFactoryInfo::kUnicode;
  }

  // Each QUERY_INTERFACE that matches adds a reference, stores the pointer and returns kResultOk.
  // FUnknown is answered with the IPluginFactory pointer.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
  }
  // GetPluginFactory calls this under factory_mutex, so it cannot bring back a factory whose
  // release has already reached zero and cleared the_factory.
  uint32 PLUGIN_API addRef() override { return ++refs; }
  // The decrement and the clearing of the_factory share factory_mutex, so GetPluginFactory never
  // hands out a factory whose count has reached zero. The lock ends before delete, and left is
  // kept because refs is gone after it.
  uint32 PLUGIN_API release() override {
    std::unique_lock<std::mutex> g(factory_mutex);
    const uint32 left = --refs;
    if (left == 0) {
      // The host let the factory go: the next GetPluginFactory makes a new one.
      if (the_factory == this) the_factory = nullptr;
      g.unlock();
      delete this;
    }
    return left;
  }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    if (!info) return kInvalidArgument;
    *info = factory_info;
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return 1; }

  // Only index 0 and a non-null info are accepted; copy_text cuts category and name to their
  // fields.
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    if (index != 0 || !info) return kInvalidArgument;
    std::memcpy(info->cid, kClassId, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, sizeof info->category, kVstAudioEffectClass);
    copy_text(info->name, sizeof info->name, varnix_identity::kEffectName);
    return kResultOk;
  }

  // The record is first reset to its default, so fields not set here are not left with the
  // caller's contents.
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
    if (index != 0 || !info) return kInvalidArgument;
    *info = PClassInfo2();
    std::memcpy(info->cid, kClassId, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, sizeof info->category, kVstAudioEffectClass);
    copy_text(info->name, sizeof info->name, varnix_identity::kEffectName);
    info->classFlags = 2;
    copy_text(info->subCategories, sizeof info->subCategories, "Instrument|Synth");
    copy_text(info->version, sizeof info->version, varnix_identity::kVersionText);
    copy_text(info->sdkVersion, sizeof info->sdkVersion, "VST 3.6.0");
    return kResultOk;
  }

  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    if (index != 0 || !info) return kInvalidArgument;
    *info = PClassInfoW();
    std::memcpy(info->cid, kClassId, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, sizeof info->category, kVstAudioEffectClass);
    // The wide fields are sized in char16 units, hence the division.
    copy_text16(info->name, sizeof info->name / sizeof(char16), varnix_identity::kEffectName);
    info->classFlags = 2;
    copy_text(info->subCategories, sizeof info->subCategories, "Instrument|Synth");
    copy_text16(info->version, sizeof info->version / sizeof(char16), varnix_identity::kVersionText);
    copy_text16(info->sdkVersion, sizeof info->sdkVersion / sizeof(char16), "VST 3.6.0");
    return kResultOk;
  }

  tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }

  // The class id is compared over all 16 bytes. The host's reference comes from queryInterface and
  // the creating one is then released, so an instance that answers no iid is left with no
  // reference. Any exception becomes kInternalError instead of crossing the exported interface.
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || std::memcmp(cid, kClassId, sizeof(TUID)) != 0) return kNoInterface;
    try {
      varnix_instance_info info;
      info.format_kind = varnix_identity::kFormatVST3;
      varnix* plug = MakePlug(info);
      if (!plug) return kOutOfMemory;
      Vst::IAudioProcessor* processor = plug;
      TUID wanted;
      std::memcpy(wanted, iid, sizeof(TUID));
      const tresult result = processor->queryInterface(wanted, obj);
      processor->release();  // the host holds the only reference now, or none
      return result == kResultOk ? kResultOk : kNoInterface;
    } catch (...) {
      return kInternalError;
    }
  }

 private:
  // Starts at 1, the reference handed out by the GetPluginFactory call that makes the factory.
  std::atomic<uint32> refs{1};
  PFactoryInfo factory_info{};
};

}  // namespace

extern "C" {

// Returns the living factory with one more reference, or a new one whose starting count belongs to
// the caller. A throw from locking or from new gives nullptr.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
  try {
    std::lock_guard<std::mutex> g(factory_mutex);
    if (varnix_factory* f = the_factory) {
      f->addRef();
      return f;
    }
    auto* f = new varnix_factory();
    the_factory = f;
    return f;
  } catch (...) {
    return nullptr;
  }
}

// What Linux hosts call around loading and unloading the module.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* handle) {
  module_handle = handle;
  return true;
}

// These entry points have nothing to set up or tear down, and they report success.
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }

SMTG_EXPORT_SYMBOL bool InitDll() { return true; }

SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }

}  // extern "C"
