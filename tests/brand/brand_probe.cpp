/*
 * Lets a test set gConfig, create the plug-in through ThisPlugin's factory, and then inspect the
 * new instance's overlay through LastOverlay.
 */
#include "brand_probe.h"

#include "branded.h"
#include "plugin_info.h"

namespace brandtest {

ProbeConfig gConfig;

namespace {

const brand::BrandOverlay* gLast = nullptr;

class BrandProbe : public brand::Branded<fx::FXBase> {
 public:
  // Settings are read during construction, so changing gConfig later leaves an existing probe as
  // it was.
  BrandProbe() : noLines_(gConfig.noLines) {
    SetupBrand(gConfig.textParam, gConfig.defaultText, gConfig.withFont, gConfig.place, 0);
    SetupEffect(gConfig.source, false, 0, 0);
    // Non-owning pointer, usable only while that overlay exists.
    gLast = &brandOverlay();
  }

 protected:
  void CollectBrandLines(std::vector<std::string>& lines) override {
    if (!noLines_) Branded::CollectBrandLines(lines);
  }

 private:
  bool noLines_;
};

}  // namespace

const brand::BrandOverlay* LastOverlay() { return gLast; }

}  // namespace brandtest

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'B', 'R', 'N', 'D'}, "Brand Probe", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new brandtest::BrandProbe); }};
  return id;
}
}  // namespace ffglqs
