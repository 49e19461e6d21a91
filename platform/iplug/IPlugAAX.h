#pragma once
// The AAX API class: the kit core presented to an AAX host as the instance's parameters object,
// with the render routine every component of the description names.
//
// Threads. The host makes, initialises and deletes the object on its user-interface thread and
// calls the render routine on its audio thread; the worker reads the transport through GetTime.
#include <atomic>
#include <mutex>
#include <vector>

#include "IPlugBase.h"
#include "aax_effect.h"
#include "block_render.h"
#include "latest_transport.h"
#include "iplug_aax_component.h"

// The kit's parameters face of an instance: what the parameters creator hands the host.
class AAX_CIPlugParameters : public AAX_IEffectParameters {};

// The kit's editor object, made by the editor creator. It holds nothing: this build opens no
// editor of its own in a host.
class AAX_CEffectGUI_IPLUG : public AAX_IEffectGUI {
 public:
  AAX_CEffectGUI_IPLUG();
  ~AAX_CEffectGUI_IPLUG() override;
};

class IPlugAAX : public IPlugBase, public AAX_CIPlugParameters {
 public:
  explicit IPlugAAX(const plug_identity& id);
  ~IPlugAAX() override;

  // ---- AAX_IEffectParameters (host's user-interface thread) ----
  // A rate, block limit or layout the instance cannot take is refused and changes nothing.
  AAX_Result Initialize(const AAX_CHostSetup& setup) override;
  AAX_Result GetNumberOfParameters(int32_t* count) override;
  AAX_Result GetParameterNormalizedValue(int32_t index, double* value) override;

  // ---- audio thread ----
  // The components' render routine: each context's private data names its instance.
  static void RenderInstances(void* const instances[], const void* instances_end);
  void RenderAudio(const IPlugAAXRenderContext& context) noexcept;

  // ---- kit operations (worker thread) ----
  void GetTime(ITimeInfo* timeInfo) override;

  // Objects of this module (instances and editor objects) still alive.
  static int LiveObjects();

 private:
  void HandleMidi(const AAX_CMidiStream& midi, int frames);

  // Under the plug-in lock: the output channels of the layout, and the render's scratch.
  int mOutputChannels = 0;
  block_render::scratch mScratch;
  latest_transport<AAX_CTransportState> mTransport;
};
